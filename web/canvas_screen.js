// The program's picture on the page's 640 x 480 canvas: each change the
// program shows is copied in (only the part that changed), and the first
// picture that is not black is marked for the start-up time.

const WIDTH = 640;
const HEIGHT = 480;

// Whether a part of the picture (RGBA `pixels` of the whole screen) is all
// black (the screen of a PC just switched on).
export function isBlack(pixels, x, y, w, h) {
  for (let row = y; row < y + h; row++) {
    for (let at = (row * WIDTH + x) * 4, end = at + w * 4; at < end; at += 4) {
      if (pixels[at] | pixels[at + 1] | pixels[at + 2]) return false;
    }
  }
  return true;
}

// `env`: the page's window (performance, requestAnimationFrame, ImageData);
// `onFirstPicture()`: the first picture that is not black is on the canvas.
export function createCanvasScreen(env, canvas, onFirstPicture) {
  // desynchronized: updates need not wait for the page's own frames, which
  // halves what a blink costs the browser.
  const picture = canvas.getContext('2d', { alpha: false, desynchronized: true });
  let firstPicture = null;
  return {
    // The program's call: the part (x, y, w, h) of its RGBA screen at
    // `pointer` in `heap` changed.
    present(heap, pointer, x, y, w, h) {
      const pixels = new Uint8ClampedArray(heap.buffer, pointer, WIDTH * HEIGHT * 4);
      picture.putImageData(new env.ImageData(pixels, WIDTH, HEIGHT), 0, 0, x, y, w, h);
      if (firstPicture === null && !isBlack(pixels, x, y, w, h)) {
        firstPicture = 0; // the frame that shows it, by the page's own clock
        env.performance.mark('numbo-first-picture-drawn');
        onFirstPicture();
        env.requestAnimationFrame(() => {
          firstPicture = env.performance.now();
        });
      }
    },
    // When the first picture that is not black was on show (performance.now()).
    firstPictureAt: () => firstPicture || null,
  };
}
