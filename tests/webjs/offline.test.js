// The pages' service worker: which requests it answers, the pages' files
// kept per version and served without the network, numbo-server's answers
// for a pupil's start kept as copies, and nothing of the teacher's kept.
import test from 'node:test';
import assert from 'node:assert/strict';
import { codeAsText } from '../../web/loader.js';
import { COPY_HEADER, createOffline, routeOf } from '../../web/offline.js';

const SCOPE = 'https://school.example/numbo/';
const FILES = ['index.html', 'drill.html', 'numbo-drill.js', 'numbo-drill.wasm', 'numbo.hlp'];

// The Cache API: caches by name, answers by URL.
function createCaches() {
  const all = new Map();
  const key = (r) => (typeof r === 'string' ? r : r.url);
  const open = async (name) => {
    if (!all.has(name)) {
      const entries = new Map();
      all.set(name, {
        entries,
        put: async (request, response) => {
          entries.set(key(request), response);
        },
        match: async (request) => {
          const kept = entries.get(key(request));
          return kept ? kept.clone() : undefined;
        },
        keys: async () => [...entries.keys()].map((url) => new Request(url)),
        delete: async (request) => entries.delete(key(request)),
        addAll: async (requests) => {
          const answers = [];
          for (const request of requests) {
            const answer = await web.fetch(request);
            if (!answer.ok) throw new TypeError('addAll: ' + answer.status);
            answers.push([key(request), answer]);
          }
          for (const [url, answer] of answers) entries.set(url, answer);
        },
      });
    }
    return all.get(name);
  };
  let web = null;
  return {
    open,
    keys: async () => [...all.keys()],
    delete: async (name) => all.delete(name),
    urls: (name) => (all.has(name) ? [...all.get(name).entries.keys()] : []),
    serveFrom: (server) => (web = server),
  };
}

// A web server: `files` by path under the scope; `down` refuses all.
function createWeb(files) {
  const web = { down: false, files, requests: [], scope: SCOPE };
  web.fetch = async (request, init = {}) => {
    const url = typeof request === 'string' ? request : request.url;
    web.requests.push({ url, cache: init.cache || (typeof request === 'string' ? 'default' : request.cache) });
    if (web.down) throw new TypeError('Failed to fetch');
    const name = url.slice(web.scope.length).split('?')[0];
    const file = web.files[name];
    if (file === undefined) return new Response('not found', { status: 404 });
    if (typeof file === 'number') return new Response('', { status: file });
    return new Response(file, { status: 200, headers: { 'Content-Type': 'text/plain' } });
  };
  return web;
}

function setUp(files, version = 'v1') {
  const web = createWeb(files);
  const caches = createCaches();
  caches.serveFrom(web);
  const offline = createOffline({ caches, fetch: web.fetch, version, files: FILES, scope: SCOPE });
  return { web, caches, offline };
}

const pageFiles = () => Object.fromEntries(FILES.map((name) => [name, 'v1 of ' + name]));
const get = (path, init) => new Request(SCOPE + path, init);
const text = async (answer) => (answer === null ? null : answer.text());

test('which requests the worker answers: the pages\' files, the server\'s start answers, nothing of the teacher\'s', () => {
  const cases = [
    ['', { kind: 'file', name: 'index.html' }],
    ['drill.html', { kind: 'file', name: 'drill.html' }],
    ['drill.html?pupil=1#x', { kind: 'file', name: 'drill.html' }],
    ['numbo-drill.wasm', { kind: 'file', name: 'numbo-drill.wasm' }],
    ['api/hello', { kind: 'copy', name: 'api/hello' }],
    ['api/file/numbo.cfg', { kind: 'copy', name: 'api/file/numbo.cfg' }],
    ['api/file/numbo.hlp', { kind: 'copy', name: 'api/file/numbo.hlp' }],
    ['api/file/numbo.cfx', { kind: 'pass' }],
    ['api/file/numbo.cfg?page=1', { kind: 'pass' }],
    ['api/lock?page=' + 'a'.repeat(32), { kind: 'pass' }],
    ['api/roster', { kind: 'pass' }],
    ['api/login', { kind: 'pass' }],
    ['api/progress', { kind: 'pass' }],
    ['report', { kind: 'pass' }],
    ['report.csv', { kind: 'pass' }],
    ['service_worker.js', { kind: 'pass' }],
    ['sub/drill.html', { kind: 'pass' }],
  ];
  for (const [path, route] of cases) assert.deepEqual(routeOf(new URL(SCOPE + path), SCOPE, FILES), route, path);
  assert.deepEqual(routeOf(new URL('https://school.example/drill.html'), SCOPE, FILES), { kind: 'pass' }, 'outside');
  assert.deepEqual(routeOf(new URL('https://other.example/numbo/drill.html'), SCOPE, FILES), { kind: 'pass' });
});

test('installed, the pages open without the network; a new version replaces them whole', async () => {
  const { web, caches, offline } = setUp({ ...pageFiles(), 'api/hello': '{"server":"numbo-server"}',
    'api/file/numbo.cfg': 'LIST', 'api/file/numbo.hlp': 'HELP' });
  await offline.install();
  await offline.activate();
  assert.ok(web.requests.filter((r) => FILES.some((f) => r.url === SCOPE + f)).every((r) => r.cache === 'reload'),
    'the files were taken from the browser\'s HTTP cache');
  web.down = true;
  assert.equal(await text(await offline.respond(get(''))), 'v1 of index.html');
  assert.equal(await text(await offline.respond(get('numbo-drill.wasm'))), 'v1 of numbo-drill.wasm');
  // The server's answers for a pupil's start, as copies.
  const roster = await offline.respond(get('api/file/numbo.cfg'));
  assert.equal(await roster.text(), 'LIST');
  assert.equal(roster.headers.get(COPY_HEADER), 'yes');
  assert.equal(await (await offline.respond(get('api/hello'))).text(), '{"server":"numbo-server"}');
  // Nothing else is answered or kept.
  assert.equal(offline.respond(get('report')), null);
  assert.equal(offline.respond(get('api/progress', { method: 'POST', body: 'x' })), null);

  // Version 2: the new files are fetched beside the old ones, then the old go.
  web.down = false;
  for (const name of FILES) web.files[name] = 'v2 of ' + name;
  const next = createOffline({ caches, fetch: web.fetch, version: 'v2', files: FILES, scope: SCOPE });
  await next.install();
  assert.equal(await text(await offline.respond(get('drill.html'))), 'v1 of drill.html', 'v1 changed before v2 took over');
  await next.activate();
  assert.deepEqual((await caches.keys()).sort(), ['numbo-copies', 'numbo-pages-v2']);
  assert.equal(await text(await next.respond(get('drill.html'))), 'v2 of drill.html');
  // A version whose files cannot all be fetched is not installed.
  delete web.files['numbo-drill.wasm'];
  const broken = createOffline({ caches, fetch: web.fetch, version: 'v3', files: FILES, scope: SCOPE });
  await assert.rejects(broken.install());
});

test('a page that carries its program\'s code is kept without it, and the code as the file it names', async () => {
  const code = Uint8Array.from([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x0d, 0x3c, 0xff]);
  const block = (file) => `<script type="application/x-numbo-code" id="program-code" data-file="${file}">` +
    codeAsText(code) + '</script>\n';
  const page = (carried) => '<!doctype html>\n<body>\n<nav id="tools"></nav>\n' + carried + '</body>\n</html>\n';
  const { web, offline } = setUp({ ...pageFiles(), 'drill.html': page(block('numbo-drill.wasm')),
    // A block naming a file the pages do not have is no file of theirs.
    'index.html': page(block('numbo.cfg')) });
  await offline.install();
  assert.ok(!web.requests.some((r) => r.url === SCOPE + 'numbo-drill.wasm'), 'the code was fetched again');
  web.down = true;
  const kept = await offline.respond(get('drill.html'));
  assert.equal(await kept.text(), page(''));
  assert.equal(kept.status, 200);
  const wasm = await offline.respond(get('numbo-drill.wasm'));
  assert.equal(wasm.headers.get('Content-Type'), 'application/wasm');
  assert.deepEqual(new Uint8Array(await wasm.arrayBuffer()), code);
  assert.equal(await text(await offline.respond(get('index.html'))), page(block('numbo.cfg')));
  assert.equal(offline.respond(get('numbo.cfg')), null);
});

test('the server\'s answers always come from the server; a copy only when it cannot be reached', async () => {
  const { web, offline } = setUp({ ...pageFiles(), 'api/hello': '{"server":"numbo-server"}', 'api/file/numbo.cfg': 'OLD' });
  await offline.install();
  // A new list on the server is given, and kept.
  web.files['api/file/numbo.cfg'] = 'NEW';
  const fresh = await offline.respond(get('api/file/numbo.cfg'));
  assert.equal(await fresh.text(), 'NEW');
  assert.equal(fresh.headers.get(COPY_HEADER), null);
  // An answer that is not the file is passed on, not kept.
  web.files['api/file/numbo.cfg'] = 500;
  assert.equal((await offline.respond(get('api/file/numbo.cfg'))).status, 500);
  web.down = true;
  assert.equal(await (await offline.respond(get('api/file/numbo.cfg'))).text(), 'NEW');
  // No copy at all: the request fails as it would without the worker.
  await assert.rejects(offline.respond(get('api/file/numbo.hlp')), TypeError);
});

test('on any other web server: api/hello\'s "no" is kept, nothing else is asked', async () => {
  const { web, caches, offline } = setUp(pageFiles());
  await offline.install();
  assert.deepEqual(web.requests.map((r) => r.url).filter((u) => u.includes('api/')), [SCOPE + 'api/hello']);
  assert.deepEqual(caches.urls('numbo-copies'), [SCOPE + 'api/hello']);
  web.down = true;
  const hello = await offline.respond(get('api/hello'));
  assert.equal(hello.status, 404);
});

test('an update in one class removes only that class\'s files: another class and the site\'s root still open offline', async () => {
  const scopes = ['https://school.example/4a/', 'https://school.example/4b/', 'https://school.example/'];
  const caches = createCaches();
  const workers = (version) => scopes.map((scope) => {
    const web = createWeb(Object.fromEntries(FILES.map((name) => [name, version + ' of ' + scope + name])));
    web.scope = scope;
    return { web, offline: createOffline({ caches, fetch: web.fetch, version, files: FILES, scope }) };
  });
  const open = async ({ web, offline }, name) => {
    web.down = true;
    const answer = await text(await offline.respond(new Request(web.scope + name)));
    web.down = false;
    return answer;
  };
  const v1 = workers('v1');
  for (const worker of v1) {
    caches.serveFrom(worker.web);
    await worker.offline.install();
    await worker.offline.activate();
  }
  // 4a updates to v2; 4b and the root still run v1, without the network.
  const [a2] = workers('v2');
  caches.serveFrom(a2.web);
  await a2.offline.install();
  await a2.offline.activate();
  assert.equal(await open(a2, 'drill.html'), 'v2 of https://school.example/4a/drill.html');
  assert.equal(await open(v1[1], 'drill.html'), 'v1 of https://school.example/4b/drill.html', '4b lost its offline copy');
  assert.equal(await open(v1[2], 'drill.html'), 'v1 of https://school.example/drill.html', 'the root lost its copy');
  assert.ok(caches.urls('numbo-pages-v1').every((url) => !url.startsWith(scopes[0])), '4a\'s old files were kept');
  // The last class of v1 updates: the old cache goes.
  const [, b2, root2] = workers('v2');
  for (const worker of [b2, root2]) {
    caches.serveFrom(worker.web);
    await worker.offline.install();
    await worker.offline.activate();
  }
  assert.deepEqual((await caches.keys()).sort(), ['numbo-copies', 'numbo-pages-v2']);
});
