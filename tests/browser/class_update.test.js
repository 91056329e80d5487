// An update of the pages in one class of a school leaves every other
// class's offline copy alone, in Debian's chromium: 4a and 4b of one site
// (each a folder with its own service worker) are opened once; 4a gets a
// new version and takes it into use; 4b still opens without the network.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { CSP, launch, tempDir } from './support.js';
import { eventually } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

// Serves /CLASS/NAME from `root`/CLASS/NAME, as a school's web server with
// a folder of the pages per class; resolves with { url, close }.
function startSchoolSite(root) {
  const server = http.createServer((req, res) => {
    const [, room, name] = /^\/([a-z0-9]+)\/([^/]*)$/.exec(new URL(req.url, 'http://x').pathname) || [];
    const file = room && path.join(root, room, name || 'index.html');
    const headers = { 'Content-Security-Policy': CSP, 'Cache-Control': 'no-store' };
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, headers);
      res.end('not found');
      return;
    }
    res.writeHead(200, { ...headers, 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

async function openAndKeep(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  return page;
}

test('an update in 4a leaves 4b\'s offline copy: 4b still opens without the network', { timeout: 120000 }, async (t) => {
  assert.ok(WEB && fs.existsSync(path.join(WEB, 'drill.html')), 'NUMBO_WEB_DIR holds no built pages');
  const work = tempDir('numbo-class-update-');
  for (const room of ['4a', '4b']) fs.cpSync(WEB, path.join(work, room), { recursive: true });
  const site = await startSchoolSite(work);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await site.close();
    fs.rmSync(work, { recursive: true, force: true });
  });
  const context = await browser.newContext();
  const pageA = await openAndKeep(context, site.url + '4a/drill.html');
  const pageB = await openAndKeep(context, site.url + '4b/drill.html');
  await pageB.close();

  // 4a's folder gets a new build (a worker of another version); 4a takes it into use.
  const worker = fs.readFileSync(path.join(WEB, 'service_worker.js'), 'utf8');
  const hash = /"([0-9a-f]{20})"/.exec(worker)[1]; // the version, a literal in the worker
  const next = 'e'.repeat(20);
  fs.writeFileSync(path.join(work, '4a', 'service_worker.js'), worker.replace(hash, next));
  await pageA.reload();
  const versions = () => pageA.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('numbo-pages-')));
  await eventually(async () => (await versions()).includes('numbo-pages-' + next), '4a\'s new version kept');
  // Its activation is over once the old version holds none of 4a's files.
  await eventually(() => pageA.evaluate(async (old) => {
    if (!(await caches.has(old))) return true;
    const kept = await (await caches.open(old)).keys();
    return kept.every((request) => !new URL(request.url).pathname.startsWith('/4a/'));
  }, 'numbo-pages-' + hash), '4a\'s new version in use');

  // Without the network, 4b opens from its own copy.
  await context.setOffline(true);
  const offline = await context.newPage();
  await offline.goto(site.url + '4b/drill.html');
  await offline.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
});
