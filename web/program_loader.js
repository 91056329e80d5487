// The program's two files, loaded so that the page shows its first picture
// sooner: the WebAssembly is compiled as it arrives (streaming, which needs
// the server to send it as application/wasm; any other type is compiled
// from its bytes instead), from the moment the page's own script runs, while
// the program's script (emscripten's module) is still being read; the
// program then starts on the module compiled meanwhile.

// Compiles the WebAssembly at `url`; a Promise of the WebAssembly.Module.
export function compileProgram(env, url) {
  const fetchIt = () => env.fetch(url, { credentials: 'same-origin' });
  const whole = () => fetchIt().then((answer) => {
    if (!answer.ok) throw new Error(url + ': the server answered ' + answer.status);
    return answer.arrayBuffer();
  }).then((bytes) => env.WebAssembly.compile(bytes));
  if (typeof env.WebAssembly.compileStreaming !== 'function') return whole();
  return env.WebAssembly.compileStreaming(fetchIt()).catch(whole);
}

// A program factory for the page (page.js's startPage): `importProgram()`
// imports emscripten's module (numbo-drill.js, numbo-setup.js); its program
// is made on the module that `compileProgram` started compiling at once.
export function loadProgram(env, wasmUrl, importProgram) {
  const compiled = compileProgram(env, wasmUrl);
  compiled.catch(() => {}); // reported when the program is made
  const factory = importProgram();
  factory.catch(() => {});
  return async (options) => {
    const createProgram = (await factory).default;
    return createProgram({
      ...options,
      // emscripten's way to be handed the instance: it goes on once
      // `receive` has it.
      instantiateWasm(imports, receive) {
        compiled
          .then((module) => env.WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((error) => options.onAbort(String(error && error.message ? error.message : error)));
        return {};
      },
    });
  };
}
