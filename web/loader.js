// Loading the page's program: its module (numbo-drill.js, made by
// emscripten) and its code (numbo-drill.wasm, or the copy drill.html
// carries), fetched and compiled here rather than by emscripten's own
// loader, so that a file that is missing, cut short or from another version
// is told in plain words: which file, what is wrong with it, and that
// reloading or the school's IT may help.

// What went wrong with one of the program's files.
export class LoadProblem extends Error {
  // `kind`: 'missing' (the server answered `status`), 'damaged' (there, but
  // not a whole program), 'mismatch' (the two files are of different
  // versions), 'unreachable' (no answer: the network or the server is down).
  constructor(file, kind, status = 0) {
    super(file + ': ' + kind + (status ? ' (' + status + ')' : ''));
    this.file = file;
    this.kind = kind;
    this.status = status;
  }
}

const STATUS_NAMES = { 401: 'Unauthorized', 403: 'Forbidden', 404: 'Not Found', 410: 'Gone' };

function answered(status) {
  const name = STATUS_NAMES[status] || (status >= 500 ? 'a server error' : '');
  return 'it answered ' + status + (name ? ' ' + name : '');
}

// The page's message for a LoadProblem: { title, text }.
export function problemWords(problem, otherFile) {
  const title = 'Numbo could not start';
  const again = ' Reload the page to try again. If that does not help, ask the school\'s IT to ';
  switch (problem.kind) {
    case 'missing':
      return {
        title,
        text: 'The file ' + problem.file + ' is missing on the web server (' + answered(problem.status) + ').' +
          again + 'put all of Numbo\'s files on the web server.',
      };
    case 'damaged':
      return {
        title,
        text: 'The file ' + problem.file + ' arrived damaged or incomplete, so the program cannot run.' +
          again + 'copy Numbo\'s files to the web server again.',
      };
    case 'mismatch':
      return {
        title,
        text: 'The files ' + problem.file + ' and ' + otherFile + ' do not belong together: they come from ' +
          'different versions of Numbo.' + again + 'copy all of Numbo\'s files of one version to the web server.',
      };
    default:
      return {
        title,
        text: 'The file ' + problem.file + ' could not be fetched: the network or the web server did not answer.' +
          ' Reload the page when the network is back. If that does not help, ask the school\'s IT.',
      };
  }
}

// The words for a program that stopped of itself after it had started (an
// abort of the WebAssembly runtime): nothing meant for developers.
export function stoppedWords() {
  return {
    title: 'Numbo has stopped',
    text: 'Numbo stopped because of an error inside the program. Reload the page to start again. ' +
      'If it happens again, ask the school\'s IT.',
  };
}

// Fetches and compiles the program's code `file`: a WebAssembly.Module, or
// a LoadProblem. `env`: the page's window (fetch, WebAssembly).
export async function compileProgram(env, file) {
  const wasm = env.WebAssembly;
  let response;
  try {
    response = await env.fetch(file, { credentials: 'same-origin' });
  } catch (e) {
    throw new LoadProblem(file, 'unreachable');
  }
  if (!response.ok) throw new LoadProblem(file, 'missing', response.status);
  const type = (response.headers && response.headers.get('Content-Type')) || '';
  try {
    // Compiled while it downloads, when the server names it as WebAssembly.
    if (typeof wasm.compileStreaming === 'function' && type.split(';')[0].trim() === 'application/wasm') {
      return await wasm.compileStreaming(response);
    }
    return await wasm.compile(await response.arrayBuffer());
  } catch (e) {
    if (e instanceof wasm.CompileError) throw new LoadProblem(file, 'damaged');
    throw new LoadProblem(file, 'unreachable'); // the download broke off
  }
}

// The program's code as a page carries it (scripts/build-web.sh): the text
// of a <script type="application/x-numbo-code"> data block, one character a
// byte. A byte is its own character, except those the HTML parser would
// change or end the block on (NUL, CR, and '<' of "</script"), which are
// U+0100 plus the byte. The bytes, or null when a character is neither (not
// such a text, or one whose UTF-8 arrived broken).
export function codeFromText(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0x200) return null;
    bytes[i] = c & 0xff;
  }
  return bytes;
}

const ESCAPED = new Set([0x00, 0x0d, 0x3c]);

// The text that carries `bytes` in a page, as codeFromText reads it.
export function codeAsText(bytes) {
  const chars = Array.from(bytes, (b) => (ESCAPED.has(b) ? b + 0x100 : b));
  let text = '';
  for (let i = 0; i < chars.length; i += 8192) text += String.fromCharCode(...chars.slice(i, i + 8192));
  return text;
}

// Compiles the program's code that the page carries as `text` (see
// codeFromText); `file` names the page in a LoadProblem: a page cut short
// on its way brings only part of the code.
export async function compileCarried(env, file, text) {
  const bytes = codeFromText(text);
  if (!bytes) throw new LoadProblem(file, 'damaged');
  try {
    return await env.WebAssembly.compile(bytes);
  } catch (e) {
    throw new LoadProblem(file, 'damaged');
  }
}

// The program's compiled code `module` made an instance with emscripten's
// `imports`: { instance, module }, or a LoadProblem ('mismatch' when the
// code does not fit its module, the two files being of different versions).
export async function instantiateProgram(env, file, module, imports) {
  try {
    return { instance: await env.WebAssembly.instantiate(module, imports), module };
  } catch (e) {
    const wasm = env.WebAssembly;
    throw new LoadProblem(file, e instanceof wasm.LinkError || e instanceof TypeError ? 'mismatch' : 'damaged');
  }
}

// Why the program's module `file` could not be imported: asks the server
// for it again. A LoadProblem.
export async function importProblem(env, file) {
  let response;
  try {
    response = await env.fetch(file, { method: 'HEAD', cache: 'no-store' });
  } catch (e) {
    return new LoadProblem(file, 'unreachable');
  }
  if (!response.ok) return new LoadProblem(file, 'missing', response.status);
  return new LoadProblem(file, 'damaged');
}
