// Loading the program's files: each way a file can be missing or broken is
// told in plain words, naming the file; a good file starts.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  LoadProblem, codeAsText, codeFromText, compileCarried, compileProgram, importProblem, instantiateProgram, problemWords,
  stoppedWords,
} from '../../web/loader.js';

const HEADER = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];
const EMPTY_MODULE = Uint8Array.from(HEADER);
// A module that needs the function env.f (type () -> ()).
const NEEDS_F = Uint8Array.from([
  ...HEADER,
  0x01, 0x04, 0x01, 0x60, 0x00, 0x00, // types: () -> ()
  0x02, 0x09, 0x01, 0x03, 0x65, 0x6e, 0x76, 0x01, 0x66, 0x00, 0x00, // import env.f
]);

// fetch answering every request with `answer()`: a Response, or a throw.
function envAnswering(answer) {
  const requests = [];
  return {
    requests,
    env: {
      WebAssembly,
      fetch: async (url, options = {}) => {
        requests.push([url, options.method || 'GET']);
        return answer();
      },
    },
  };
}

const wasmResponse = (bytes, type = 'application/wasm') =>
  new Response(bytes, { status: 200, headers: { 'Content-Type': type } });

// The code file as the page loads it: compiled, then made an instance.
async function load(env, imports) {
  const module = await compileProgram(env, 'numbo-drill.wasm');
  return instantiateProgram(env, 'numbo-drill.wasm', module, imports);
}

test('the program\'s code starts when it is whole, streamed or not', async () => {
  for (const type of ['application/wasm', 'application/octet-stream']) {
    const { env } = envAnswering(() => wasmResponse(EMPTY_MODULE, type));
    const { instance, module } = await load(env, {});
    assert.ok(instance instanceof WebAssembly.Instance, type);
    assert.ok(module instanceof WebAssembly.Module, type);
  }
  const { env } = envAnswering(() => wasmResponse(NEEDS_F));
  assert.ok(await load(env, { env: { f() {} } }));
});

test('a missing, cut, foreign or unreachable code file is a LoadProblem of its kind', async () => {
  const cases = [
    ['answered 404', () => new Response('not found', { status: 404 }), {}, 'missing', 404],
    ['answered 403', () => new Response('', { status: 403 }), {}, 'missing', 403],
    ['cut short, streamed', () => wasmResponse(EMPTY_MODULE.slice(0, 6)), {}, 'damaged', 0],
    ['cut short, as bytes', () => wasmResponse(NEEDS_F.slice(0, 15), 'application/octet-stream'), {}, 'damaged', 0],
    ['a page in its place', () => wasmResponse(new TextEncoder().encode('<!doctype html>'), 'text/html'), {}, 'damaged', 0],
    ['of another version (its imports do not fit)', () => wasmResponse(NEEDS_F), { env: {} }, 'mismatch', 0],
    ['of another version (an import missing)', () => wasmResponse(NEEDS_F), {}, 'mismatch', 0],
    ['no answer', () => { throw new TypeError('Failed to fetch'); }, {}, 'unreachable', 0],
  ];
  for (const [what, answer, imports, kind, status] of cases) {
    const { env } = envAnswering(answer);
    await assert.rejects(load(env, imports), (e) => {
      assert.ok(e instanceof LoadProblem, what + ': ' + e);
      assert.equal(e.kind, kind, what);
      assert.equal(e.status, status, what);
      assert.equal(e.file, 'numbo-drill.wasm', what);
      return true;
    });
  }
});

test('code carried in a page: every byte comes back, and nothing in its text is one HTML would change', async () => {
  const every = Uint8Array.from({ length: 512 }, (_, i) => i % 256);
  const text = codeAsText(every);
  assert.deepEqual(codeFromText(text), every);
  // NUL and CR are changed by the HTML parser, and '<' could end the block
  // ("</script"); none of them, and nothing beyond one byte a character.
  assert.doesNotMatch(text, /[\0\r<]/);
  assert.equal(text.length, every.length);
  // A long code (more than one piece of the text's making).
  const long = Uint8Array.from({ length: 100000 }, (_, i) => (i * 7919) % 251);
  assert.deepEqual(codeFromText(codeAsText(long)), long);

  const env = { WebAssembly };
  const module = await compileCarried(env, 'drill.html', codeAsText(NEEDS_F));
  assert.ok(module instanceof WebAssembly.Module);
  const cases = [
    ['cut short', codeAsText(NEEDS_F).slice(0, 15)],
    // A byte whose UTF-8 broke on the way reads as U+FFFD.
    ['a character broken on the way', codeAsText(NEEDS_F).replace('a', '\ufffd')],
    ['a page in its place', '<!doctype html>'],
  ];
  for (const [what, carried] of cases) {
    await assert.rejects(compileCarried(env, 'drill.html', carried), (e) => {
      assert.ok(e instanceof LoadProblem, what + ': ' + e);
      assert.equal(e.kind, 'damaged', what);
      assert.equal(e.file, 'drill.html', what);
      return true;
    });
  }
});

test('a module that could not be imported is asked for again to learn why', async () => {
  const cases = [
    ['answered 404', () => new Response('', { status: 404 }), 'missing', 404],
    ['there, but it would not run', () => new Response('', { status: 200 }), 'damaged', 0],
    ['no answer', () => { throw new TypeError('Failed to fetch'); }, 'unreachable', 0],
  ];
  for (const [what, answer, kind, status] of cases) {
    const { env, requests } = envAnswering(answer);
    const problem = await importProblem(env, 'numbo-drill.js');
    assert.deepEqual([problem.file, problem.kind, problem.status], ['numbo-drill.js', kind, status], what);
    assert.deepEqual(requests, [['numbo-drill.js', 'HEAD']], what);
  }
});

test('the words name the file and what may help, and nothing meant for developers', () => {
  const cases = [
    [new LoadProblem('numbo-drill.js', 'missing', 404), /The file numbo-drill\.js is missing on the web server \(it answered 404 Not Found\)/],
    [new LoadProblem('numbo-drill.wasm', 'missing', 500), /numbo-drill\.wasm is missing .*answered 500 a server error/],
    [new LoadProblem('numbo-setup.wasm', 'damaged'), /The file numbo-setup\.wasm arrived damaged or incomplete/],
    [new LoadProblem('numbo-drill.wasm', 'mismatch'), /numbo-drill\.wasm and numbo-drill\.js do not belong together/],
    [new LoadProblem('numbo-drill.wasm', 'unreachable'), /numbo-drill\.wasm could not be fetched: the network/],
  ];
  for (const [problem, says] of cases) {
    const { title, text } = problemWords(problem, 'numbo-drill.js');
    assert.equal(title, 'Numbo could not start');
    assert.match(text, says);
    assert.match(text, /Reload the page/, problem.kind);
    assert.match(text, /school's IT/, problem.kind);
    assert.doesNotMatch(text, /ASSERTIONS|Aborted|RuntimeError|wasm streaming|undefined/, problem.kind);
  }
  assert.doesNotMatch(stoppedWords().text, /ASSERTIONS|Aborted|RuntimeError/);
});
