'use strict';
// The least a page takes to show a picture: it only paints its canvas once,
// as Numbo's first picture goes in, and notes the frame that shows it.
const context = document.getElementById('screen').getContext('2d', { alpha: false });
const pixels = new Uint8ClampedArray(640 * 480 * 4);
for (let i = 0; i < pixels.length; i += 4) {
  pixels[i] = 0xaa;
  pixels[i + 3] = 255;
}
context.putImageData(new ImageData(pixels, 640, 480), 0, 0);
window.firstPicture = null;
requestAnimationFrame(() => {
  window.firstPicture = performance.now();
});
