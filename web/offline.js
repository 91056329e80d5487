// What the pages' service worker (service_worker.js) does, so that a page
// once opened opens again without the network, from any web server and from
// numbo-server, and starts from the browser's own copies:
//   - the pages' files (the pages, their scripts, the programs, the style,
//     the help file, icons and manifest) are kept in one cache per version,
//     a hash of the files that scripts/build-web.sh writes into the worker.
//     They are served from that cache. A new version is a new worker: the
//     browser finds it when a page is loaded (it checks the worker's script
//     on every load), fetches the new files beside the old ones, and then
//     takes it into use at once; its old files go. So a new version is
//     used from the load after the one that found it. Every worker of the
//     site (each class of a school has its own folder and worker) keeps its
//     files in the version's one cache, by URL: a worker removes only the
//     files of its own folder from other versions' caches, and a cache
//     goes once no worker's files are left in it, so that an update in one
//     class never takes another class's offline copy. A page that carries
//     its program's code (drill.html) is kept without it, and the code as
//     the file it names (numbo-drill.wasm), not fetched again: the page
//     then fetches that file, which the browser compiles once and keeps
//     compiled (web/program_loading.js).
//   - numbo-server's answers the pupils' pages need to start: api/hello (is
//     this numbo-server), the class list and the help file (api/file/...).
//     They always go to the server; the last good answer is kept, and given
//     when the server cannot be reached, marked with the COPY_HEADER header
//     so that a page knows it is a copy (the editor never saves against one).
//   - everything else (Progress lines, the teacher's login, lock, saves and
//     report) passes by, never kept.
// Where the browser can route requests itself (routesOf), a GET of a page's
// file without a query is answered by the browser straight from the
// version's cache, without starting the worker; starting it and asking it
// cost a repeat visit some 100 ms. The worker's own handler answers the rest,
// and every request where the browser cannot.

import { codeFromText } from './loader.js';

export const PAGES_PREFIX = 'numbo-pages-';
export const COPIES = 'numbo-copies';
export const COPY_HEADER = 'Numbo-Copy';
const HELLO = 'api/hello';
const COPIED = [HELLO, 'api/file/numbo.cfg', 'api/file/numbo.hlp'];

// What to do with a GET of `url` (a URL) in the worker's `scope` (the URL of
// its folder, ending in '/'): { kind: 'file', name } for a page's file,
// { kind: 'copy', name } for an answer of numbo-server kept for offline
// use, or { kind: 'pass' }.
export function routeOf(url, scope, files) {
  if (url.origin !== new URL(scope).origin) return { kind: 'pass' };
  const path = url.href.slice(0, url.href.length - url.search.length - url.hash.length);
  if (!path.startsWith(scope)) return { kind: 'pass' };
  const name = path.slice(scope.length) || 'index.html';
  if (files.includes(name)) return { kind: 'file', name };
  if (COPIED.includes(name) && url.search === '') return { kind: 'copy', name };
  return { kind: 'pass' };
}

// The program's code a page carries (the data block scripts/build-web.sh
// writes, naming the code's file; its text has no '<'): { file, code, page }
// with the code's bytes and the page's text without the block, or null.
export function carriedCodeOf(html) {
  const block = /<script type="application\/x-numbo-code" id="program-code" data-file="([\w.-]+)">([^<]*)<\/script>\n?/.exec(html);
  if (!block) return null;
  const code = codeFromText(block[2]);
  if (!code) return null;
  return { file: block[1], code, page: html.slice(0, block.index) + html.slice(block.index + block[0].length) };
}

// Whether `url` is a file of the worker's own folder `scope` (the pages'
// files are plain names in it; a school's class is a folder below the
// site's, with a worker of its own).
export function isOwnFile(url, scope) {
  return url.startsWith(scope) && !url.slice(scope.length).includes('/');
}

// URLPattern syntax escaped in a literal part of a pattern.
const escapePattern = (text) => text.replace(/[\\:*?+(){}]/g, (c) => '\\' + c);

// The browser's own routes for the pages' files (the worker's install hands
// them to InstallEvent.addRoutes): a GET of each file of `files` in `scope`,
// with no query, is answered from the cache `cacheName`, or by the network
// when it holds no such file. The worker's folder itself (index.html) and
// URLs with a query are left to the worker's handler.
export function routesOf(scope, files, cacheName) {
  const base = new URL(scope);
  return files.map((name) => ({
    condition: {
      urlPattern: {
        protocol: base.protocol.slice(0, -1),
        hostname: escapePattern(base.hostname),
        port: base.port,
        pathname: escapePattern(new URL(name, base).pathname),
        search: '',
      },
      requestMethod: 'GET',
    },
    source: { cacheName },
  }));
}

// The worker's handlers. `caches`, `fetch`: the worker's; `version`: the
// pages' hash; `files`: their names; `scope`: the worker's folder's URL.
export function createOffline({ caches, fetch, version, files, scope }) {
  const pagesCache = PAGES_PREFIX + version;
  const urlOf = (name) => new URL(name, scope).href;

  // Keeps numbo-server's answer to `name` when it is one worth keeping:
  // api/hello's 200 (numbo-server) or 404 (any other web server), a file's 200.
  async function keepCopy(name, answer) {
    const worth = answer.status === 200 || (name === HELLO && answer.status === 404);
    if (!worth) return;
    const copies = await caches.open(COPIES);
    await copies.put(urlOf(name), answer);
  }

  // The server's answer (kept for later), or the copy when no answer came.
  async function withCopy(request, name) {
    let answer;
    try {
      answer = await fetch(request);
    } catch (error) {
      const copies = await caches.open(COPIES);
      const kept = await copies.match(urlOf(name));
      if (!kept) throw error;
      const headers = new Headers(kept.headers);
      headers.set(COPY_HEADER, 'yes');
      return new Response(await kept.arrayBuffer(), { status: kept.status, statusText: kept.statusText, headers });
    }
    await keepCopy(name, answer.clone()).catch(() => {});
    return answer;
  }

  async function fromPages(request, name) {
    const cache = await caches.open(pagesCache);
    const kept = await cache.match(urlOf(name));
    return kept || fetch(request);
  }

  return {
    // The browser's routes to this version's files (routesOf).
    routes: () => routesOf(scope, files, pagesCache),

    // Fetches this version's files past the browser's HTTP cache, and
    // numbo-server's answers to keep. The worker is not installed when a
    // file of the pages cannot be fetched.
    async install() {
      const cache = await caches.open(pagesCache);
      const reload = (name) => new Request(urlOf(name), { cache: 'reload' });
      // The pages first: the code a page carries is kept as its own file,
      // not fetched a second time, and the page without it.
      const kept = [];
      for (const name of files.filter((file) => file.endsWith('.html'))) {
        const answer = await fetch(reload(name));
        if (!answer.ok) throw new TypeError('install: ' + name + ' answered ' + answer.status);
        const html = await answer.clone().text();
        const carried = carriedCodeOf(html);
        if (!carried || !files.includes(carried.file) || carried.file.endsWith('.html')) {
          kept.push([name, answer]);
          continue;
        }
        // (Its body now is the text, no longer as it came over the wire.)
        const headers = new Headers(answer.headers);
        headers.delete('Content-Length');
        headers.delete('Content-Encoding');
        kept.push([name, new Response(carried.page, { status: answer.status, statusText: answer.statusText, headers })]);
        kept.push([carried.file, new Response(carried.code, { status: 200, headers: { 'Content-Type': 'application/wasm' } })]);
      }
      const fetched = new Set(kept.map(([name]) => name));
      await cache.addAll(files.filter((name) => !fetched.has(name)).map(reload));
      for (const [name, answer] of kept) await cache.put(urlOf(name), answer);
      try {
        const hello = await fetch(urlOf(HELLO), { cache: 'no-store' });
        await keepCopy(HELLO, hello.clone());
        if (hello.status !== 200) return;
        for (const name of COPIED.slice(1)) await keepCopy(name, await fetch(urlOf(name), { cache: 'no-store' }));
      } catch (error) {
        // no server to ask now: the pages keep their answers as they ask
      }
    },

    // Drops this folder's files from the caches of other versions, and a
    // cache with no files left.
    async activate() {
      for (const name of await caches.keys()) {
        if (!name.startsWith(PAGES_PREFIX) || name === pagesCache) continue;
        const cache = await caches.open(name);
        for (const request of await cache.keys()) {
          if (isOwnFile(request.url, scope)) await cache.delete(request);
        }
        if ((await cache.keys()).length === 0) await caches.delete(name);
      }
    },

    // The answer to `request`, or null to let it pass to the network.
    respond(request) {
      if (request.method !== 'GET') return null;
      const route = routeOf(new URL(request.url), scope, files);
      if (route.kind === 'file') return fromPages(request, route.name);
      if (route.kind === 'copy') return withCopy(request, route.name);
      return null;
    },
  };
}
