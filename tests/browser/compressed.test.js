// The pages served compressed by numbo-server, in Debian's chromium: the
// browser gets the build's Brotli copies (and with Brotli refused, the gzip
// ones) of drill.html's files, and the drill runs on them, every picture
// numbo-headless's from the same keys; the service worker keeps the pages
// it was sent compressed, and a reload without the network runs them.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { SOURCE, EXPECTED_ANSWERS, launch, watchPage, tempDir, runHeadless } from './support.js';
import { see, whenWaitingForKey } from './play.js';
import { setPassword, startNumboServer } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
// drill.html and what it asks for before its first picture (the program's
// code comes in drill.html; the offline worker keeps numbo-drill.wasm).
const PAGE_FILES = ['drill.html', 'drill_page.js', 'numbo.css', 'numbo-drill.js'];
const SERVER_ANSWERS = [...EXPECTED_ANSWERS, { path: '/api/file/numbo.cfg', status: 404 }];

// Chromium offers "gzip, deflate, br" on its own; a page that refuses
// Brotli asks for gzip only (extra headers replace the browser's own).
// (Offline runs only with the browser's own headers: a navigation with
// headers a test added does not go through the service worker.)
const MODES = [
  { encoding: 'br', headers: {}, offline: true },
  { encoding: 'gzip', headers: { 'Accept-Encoding': 'gzip' }, offline: false },
];

for (const mode of MODES) {
  test(`drill.html runs on the pages numbo-server sends as ${mode.encoding}`, { timeout: 120000 }, async (t) => {
    for (const name of PAGE_FILES) {
      assert.ok(fs.existsSync(path.join(WEB, `${name}.${mode.encoding === 'br' ? 'br' : 'gz'}`)), `the build wrote no copy of ${name}`);
    }
    const work = tempDir('numbo-compressed-');
    const ref = path.join(work, 'ref');
    fs.mkdirSync(ref);
    fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(ref, 'numbo.hlp'));
    const keys = path.join(work, 'drill.keys');
    fs.writeFileSync(keys, 'snap first\ntype ben\nkey Enter\nsnap unknown\nkey Esc\nkey Esc\n');
    const out = path.join(work, 'out');
    const run = runHeadless(HEADLESS, 'drill', ref, keys, out);
    assert.equal(run.code, 0, run.stderr);

    const room = path.join(work, 'room');
    fs.mkdirSync(room);
    setPassword(room);
    const server = await startNumboServer(room, WEB);
    const browser = await launch();
    t.after(async () => {
      await browser.close();
      await server.stop();
      fs.rmSync(work, { recursive: true, force: true });
    });
    const context = await browser.newContext({ extraHTTPHeaders: mode.headers });
    const page = await context.newPage();
    const problems = [];
    watchPage(page, problems, SERVER_ANSWERS);
    const sent = new Map();
    page.on('response', async (response) => {
      const name = new URL(response.url()).pathname.slice(1);
      if (PAGE_FILES.includes(name) && !sent.has(name)) sent.set(name, await response.allHeaders());
    });
    await page.goto(server.url + 'drill.html');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    const failures = path.join(work, 'differences');
    await see(page, out, 'first', `compressed-${mode.encoding}`, failures);
    await whenWaitingForKey(page);
    await page.keyboard.type('ben');
    await whenWaitingForKey(page);
    await page.keyboard.press('Enter');
    await see(page, out, 'unknown', `compressed-${mode.encoding}`, failures);
    for (const name of PAGE_FILES) {
      const headers = sent.get(name);
      assert.ok(headers, `no answer seen for ${name}`);
      assert.equal(headers['content-encoding'], mode.encoding, `${name}'s Content-Encoding`);
      assert.equal(headers.vary, 'Accept-Encoding', `${name}'s Vary`);
    }

    assert.deepEqual(problems, [], 'errors or policy violations on the page');
    if (!mode.offline) return;

    // The service worker's copies were sent compressed as well: the pages
    // open from them without the network, the same first picture (the
    // server's own answers fail then).
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    await see(page, out, 'first', `compressed-${mode.encoding}-offline`, failures);
    await page.close({ runBeforeUnload: true });
    const offline = problems.filter((p) => !/^console error: Failed to load resource: net::ERR_\w+ \(http:[^)]*\/api\//.test(p));
    assert.deepEqual(offline, [], 'errors or policy violations on the page offline');
  });
}
