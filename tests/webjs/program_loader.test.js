// The program's WebAssembly is compiled from the moment the page's script
// runs, streaming when the server sends it as application/wasm and from its
// bytes otherwise; the program is then made on that module, and a file that
// cannot be had is reported through the page's onAbort.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadProgram } from '../../web/program_loader.js';
import { settle } from './fakes.js';

const WASM = Uint8Array.from([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]); // an empty module

// A page's window whose server answers numbo-drill.wasm with `status` and
// `type`; what happened is in `log`.
function page({ status = 200, type = 'application/wasm' } = {}) {
  const log = [];
  const env = {
    fetch: async (url) => {
      log.push('fetch ' + url);
      return new Response(status === 200 ? WASM : 'not found', { status, headers: { 'Content-Type': type } });
    },
    WebAssembly: {
      compileStreaming: async (answer) => {
        const response = await answer;
        log.push('compile streaming');
        if (response.headers.get('Content-Type') !== 'application/wasm') throw new TypeError('Incorrect response MIME type');
        if (!response.ok) throw new TypeError('HTTP status code is not ok');
        return WebAssembly.compile(await response.arrayBuffer());
      },
      compile: (bytes) => {
        log.push('compile bytes');
        return WebAssembly.compile(bytes);
      },
      instantiate: (module, imports) => {
        log.push('instantiate');
        return WebAssembly.instantiate(module, imports);
      },
    },
  };
  return { env, log };
}

// emscripten's module: its factory hands `instantiateWasm` the imports and
// waits for the instance.
function programModule(log) {
  return {
    default: (options) => new Promise((resolve) => {
      log.push('make program');
      const returned = options.instantiateWasm({ env: {} }, (instance, module) => {
        log.push('received');
        resolve({ instance, module, host: options.host });
      });
      assert.deepEqual(returned, {});
    }),
  };
}

test('the WebAssembly compiles while the program\'s module is still being imported', async () => {
  const { env, log } = page();
  let imported;
  const importing = new Promise((resolve) => (imported = resolve));
  const make = loadProgram(env, 'numbo-drill.wasm', () => {
    log.push('import');
    return importing;
  });
  await settle();
  assert.deepEqual(log, ['fetch numbo-drill.wasm', 'import', 'compile streaming']);
  imported(programModule(log));
  const program = await make({ host: 'the host', onAbort: (what) => assert.fail(what) });
  assert.equal(program.host, 'the host');
  assert.ok(program.instance instanceof WebAssembly.Instance);
  assert.deepEqual(log.slice(3), ['make program', 'instantiate', 'received']);
});

test('a server that sends another type: the WebAssembly is compiled from its bytes', async () => {
  const { env, log } = page({ type: 'application/octet-stream' });
  const make = loadProgram(env, 'numbo-drill.wasm', async () => programModule(log));
  const program = await make({ onAbort: (what) => assert.fail(what) });
  assert.ok(program.module instanceof WebAssembly.Module);
  assert.ok(log.includes('compile bytes'));
});

test('a WebAssembly file the server does not have is reported, with its name and the answer', async () => {
  const { env, log } = page({ status: 404, type: 'text/plain' });
  const aborted = [];
  const make = loadProgram(env, 'numbo-drill.wasm', async () => programModule(log));
  make({ onAbort: (what) => aborted.push(what) });
  await settle();
  assert.deepEqual(aborted, ['numbo-drill.wasm: the server answered 404']);
  assert.ok(!log.includes('received'));
});
