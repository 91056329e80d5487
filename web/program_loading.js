// Loading and starting the program: its module (numbo-drill.js or
// numbo-setup.js, built by emscripten) and its code (.wasm) are fetched and
// compiled side by side as soon as the page's script runs (loader.js), and
// the program starts on the page's host once both are in; a file that
// cannot be loaded, or an abort of the running program, is told in plain
// words.
import { compileProgram, importProblem, instantiateProgram, problemWords, stoppedWords } from './loader.js';

// Starts importing the program's module and fetching and compiling its
// code: { factory, code }, Promises of the module's factory and of the
// compiled code, or of a LoadProblem.
export function beginLoading(env, importProgram, files) {
  const module = importProgram().catch(() => importProblem(env, files.js).then((problem) => Promise.reject(problem)));
  const factory = module.then((loaded) => loaded.default);
  const code = compileProgram(env, files.wasm);
  factory.catch(() => {});
  code.catch(() => {});
  return { module, factory, code };
}

// Starts the program on the page's `host` once it has loaded; a file that
// cannot be loaded, or an abort of the running program, is told through
// `showError(text, title)`. `sameBuild(module, code)`: whether the program
// may start (one_build.js).
export async function runProgram(env, loading, files, host, showError, { sameBuild = async () => true } = {}) {
  const fail = (problem) => {
    const words = problemWords(problem, problem.file === files.wasm ? files.js : files.wasm);
    showError(words.text, words.title);
  };
  let createProgram;
  try {
    createProgram = await loading.factory;
  } catch (problem) {
    fail(problem);
    return;
  }
  // (A page of two builds loads again rather than start: `sameBuild` is
  // false then.)
  if (!(await sameBuild(await loading.module, await loading.code.catch(() => null)))) return;
  createProgram({
    host,
    instantiateWasm(imports, receiveInstance) {
      loading.code.then((code) => instantiateProgram(env, files.wasm, code, imports)).then(
        ({ instance, module }) => receiveInstance(instance, module),
        fail,
      );
      return {}; // the exports come later, through receiveInstance
    },
    onAbort: () => {
      const words = stoppedWords();
      showError(words.text, words.title);
    },
  }).catch(() => {
    // (onAbort has said why.)
  });
}
