// Loading and starting the program: its module (numbo-drill.js or
// numbo-setup.js, built by emscripten) and its code (.wasm, or the copy the
// page carries) are fetched and compiled side by side as soon as the page's
// script runs (loader.js), and the program starts on the page's host once
// both are in; a file that cannot be loaded, or an abort of the running
// program, is told in plain words.
import { compileCarried, compileProgram, importProblem, instantiateProgram, problemWords, stoppedWords } from './loader.js';

// The id of the data block in which a page carries its program's code
// (drill.html: it comes with the page, so the page's first round trip over
// a slow link brings it rather than an empty wait for a second file).
export const CARRIED_CODE = 'program-code';

// Starts importing the program's module and fetching and compiling its
// code: { module, factory, code }, Promises of the module, its factory and
// the compiled code, or of a LoadProblem. `files`: { page, js, wasm }. The
// code is the page's own copy when its document has one (read once the
// document is whole), else fetched from files.wasm. A page the offline
// worker serves (a repeat visit) fetches files.wasm from the worker all the
// same: the browser keeps what it compiled of a streamed file and compiles
// it no more, which it cannot do for code the page hands it as bytes.
export function beginLoading(env, importProgram, files) {
  const module = importProgram().catch(() => importProblem(env, files.js).then((problem) => Promise.reject(problem)));
  const factory = module.then((loaded) => loaded.default);
  const fromWorker = env.navigator.serviceWorker && env.navigator.serviceWorker.controller
    ? compileProgram(env, files.wasm) : Promise.reject(new Error('no offline worker'));
  const code = fromWorker.catch(() => documentParsed(env.document).then(() => {
    const carried = env.document.getElementById(CARRIED_CODE);
    return carried ? compileCarried(env, files.page, carried.textContent) : compileProgram(env, files.wasm);
  }));
  factory.catch(() => {});
  code.catch(() => {});
  return { module, factory, code };
}

function documentParsed(document) {
  if (document.readyState !== 'loading') return Promise.resolve();
  return new Promise((resolve) => document.addEventListener('DOMContentLoaded', () => resolve(), { once: true }));
}

// Starts the program on the page's `host` once it has loaded; a file that
// cannot be loaded, or an abort of the running program, is told through
// `showError(text, title)`. `sameBuild(module, code)`: whether the program
// may start (one_build.js).
export async function runProgram(env, loading, files, host, showError, { sameBuild = async () => true } = {}) {
  // (The code's file is the page when the page carries it.)
  const codeFile = () => (env.document.getElementById(CARRIED_CODE) ? files.page : files.wasm);
  const fail = (problem) => {
    const words = problemWords(problem, problem.file === codeFile() ? files.js : codeFile());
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
      loading.code.then((code) => instantiateProgram(env, codeFile(), code, imports)).then(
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
