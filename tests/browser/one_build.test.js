// One page load runs one build, from a plain web server that sends no cache
// headers (only Last-Modified, so the browser keeps the files for as long as
// it guesses they stay fresh): the pages are put on the server, opened, and
// replaced by a new build; a reload runs the new drill.html, and with it the
// new script, style, program and code, never the old ones the browser kept.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { CSP, launch, tempDir, watchPage, EXPECTED_ANSWERS } from './support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
const A_YEAR_AGO = new Date(Date.now() - 365 * 24 * 3600 * 1000).toUTCString();

// Serves `root` as a plain web server does: no Cache-Control, an old
// Last-Modified. Counts the requests of each name.
function startPlainServer(root) {
  const asked = {};
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname.slice(1) || 'index.html';
    asked[name] = (asked[name] || 0) + 1;
    const file = path.join(root, name);
    if (name.includes('/') || !fs.existsSync(file)) {
      res.writeHead(404, { 'Content-Security-Policy': CSP });
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Security-Policy': CSP, 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Last-Modified': A_YEAR_AGO });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`, asked,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

test('a reload after an update runs the new build whole, not the files the browser kept', { timeout: 120000 }, async (t) => {
  const work = tempDir('numbo-one-build-');
  const site = path.join(work, 'site');
  fs.cpSync(WEB, site, { recursive: true });
  const server = await startPlainServer(site);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.close();
    fs.rmSync(work, { recursive: true, force: true });
  });
  const old = /<meta name="numbo-build" content="([0-9a-f]+)">/.exec(fs.readFileSync(path.join(site, 'drill.html'), 'utf8'))[1];
  // (No service worker: the browser's own cache is the one that mixes.)
  const context = await browser.newContext({ serviceWorkers: 'block' });
  const page = await context.newPage();
  const problems = [];
  watchPage(page, problems, EXPECTED_ANSWERS);
  await page.goto(server.url + 'drill.html');
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  assert.deepEqual(await page.evaluate(() => numbo.builds), { page: old, script: old, style: old, program: old, code: old });

  // The new build: every file of the page names another build (its code
  // too: the name in its custom section, of the same length).
  const renamed = old.split('').reverse().join('');
  for (const name of ['drill.html', 'drill_page.js', 'numbo.css', 'numbo-drill.js', 'numbo-drill.wasm']) {
    const file = path.join(site, name);
    const bytes = fs.readFileSync(file);
    const at = bytes.indexOf(old);
    assert.ok(at >= 0, `${name} does not name its build`);
    fs.writeFileSync(file, Buffer.from(bytes.toString('latin1').replaceAll(old, renamed), 'latin1'));
  }
  await page.reload();
  await page.waitForFunction((build) => window.numbo !== undefined && numbo.host.isRunning() &&
    document.querySelector('meta[name="numbo-build"]').content === build, renamed);
  assert.deepEqual(await page.evaluate(() => numbo.builds),
    { page: renamed, script: renamed, style: renamed, program: renamed, code: renamed });
  assert.deepEqual(problems, [], 'errors or policy violations on the page');
});
