// The least a WebAssembly page takes to show a picture: a program built by
// emscripten whose main only fills a 640 x 480 picture and puts it on the
// canvas, as the floor page's script does, and notes the frame that shows it.
#include <emscripten.h>

#include <cstdint>
#include <vector>

EM_JS(void, wasm_floor_show, (const std::uint8_t* pixels), {
  const context = document.getElementById('screen').getContext('2d', { alpha: false });
  const picture = new Uint8ClampedArray(HEAPU8.buffer, pixels, 640 * 480 * 4);
  context.putImageData(new ImageData(picture, 640, 480), 0, 0);
  requestAnimationFrame(() => { window.firstPicture = performance.now(); });
});

int main() {
  std::vector<std::uint8_t> pixels(640 * 480 * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 0xaa;
    pixels[i + 3] = 255;
  }
  wasm_floor_show(pixels.data());
}
