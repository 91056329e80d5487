// When the browser's storage refuses a write (full), no program ends with
// the work in it:
//   - the drill goes on; the status line says that the browser's storage is
//     full; the lines are stored with the next that the browser takes;
//   - the teacher's save waits and says why, with "Download the list" (the
//     list on show) and "Try again", and is stored once there is room.
// Every picture is compared with numbo-headless's, as in acceptance.test.js.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { SOURCE, startServer, launch, watchPage, tempDir, runHeadless } from './support.js';
import { play, see, whenWaitingForKey } from './play.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
const KEYS = path.join(SOURCE, 'tests/acceptance');

// Makes the page's storage full, as the browser shows it: a write's
// requests are taken, then its transaction aborts with QuotaExceededError.
// (Chromium's own quota, set lower through the DevTools protocol, is not
// checked again for small writes once a page has written: it would not
// take effect in the middle of a page's life.) free() gives the room back;
// refused() answers how many writes were refused so far.
async function fillStorage(page) {
  await page.evaluate(() => {
    window.__numboFull = true;
    window.__numboRefused = window.__numboRefused || 0;
    if (window.__numboFullPatched) return;
    window.__numboFullPatched = true;
    const quota = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    const error = Object.getOwnPropertyDescriptor(IDBTransaction.prototype, 'error').get;
    Object.defineProperty(IDBTransaction.prototype, 'error', {
      get() {
        return this.__numboQuota ? quota : error.call(this);
      },
    });
    for (const method of ['put', 'add', 'delete']) {
      const original = IDBObjectStore.prototype[method];
      IDBObjectStore.prototype[method] = function (...args) {
        const request = original.apply(this, args);
        if (window.__numboFull && !this.transaction.__numboQuota) {
          this.transaction.__numboQuota = true;
          window.__numboRefused++;
          this.transaction.abort();
        }
        return request;
      };
    }
  });
  return {
    free: () => page.evaluate(() => (window.__numboFull = false)),
    refused: () => page.evaluate(() => window.__numboRefused),
  };
}

const stored = (page, name) => page.evaluate((n) => numbo.storage.read(n).then((b) => b && Array.from(b)), name)
  .then((b) => b && Buffer.from(b));

function progressShape(bytes) {
  return bytes.toString('latin1')
    .replace(/ at \d{1,2}:\d{2}:\d{2}/g, ' at H:MM:SS')
    .replace(/ on \d{4}\/\d{2}\/\d{2}/g, ' on YYYY/MM/DD')
    .replace(/ELAPSED TIME= [^\r\n]*/g, 'ELAPSED TIME= T');
}

test('the browser\'s storage full: the drill goes on, the teacher\'s save waits, nothing is lost', { timeout: 180000 }, async (t) => {
  assert.ok(WEB && fs.existsSync(path.join(WEB, 'drill.html')), 'NUMBO_WEB_DIR holds no built pages');
  const work = tempDir('numbo-storage-full-');
  const failures = path.join(work, 'differences');
  const room = (name) => {
    const dir = path.join(work, name);
    fs.mkdirSync(dir);
    fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(dir, 'numbo.hlp'));
    return dir;
  };
  const headless = (dir, name, program, keys, extra = []) => {
    const out = path.join(work, 'headless-' + name);
    const run = runHeadless(HEADLESS, program, dir, keys, out, extra);
    assert.equal(run.code, 0, `numbo-headless ${program} ${name}: ${run.stderr}`);
    fs.rmSync(path.join(dir, 'numbo.lck'), { force: true });
    return out;
  };
  const server = await startServer(WEB);
  const browser = await launch();
  const problems = [];
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  // The page warns of each write it could not store; those are expected.
  const watch = (page) => {
    watchPage(page, problems);
    page.on('console', (m) => {
      if (m.type() === 'warning' && /not stored/.test(m.text())) page.__warned = true;
    });
  };

  await t.test('drill.html: ANNA\'s drill goes on, the page says the storage is full, her lines are kept later', async () => {
    const drillRoom = room('drill-room');
    assert.equal(runHeadless(HEADLESS, 'setup', drillRoom, path.join(KEYS, 'prep.keys'), path.join(work, 'prep')).code, 0);
    fs.rmSync(path.join(drillRoom, 'numbo.lck'), { force: true });
    const prepared = fs.readFileSync(path.join(drillRoom, 'numbo.cfg'));
    const out = headless(drillRoom, 'anna', 'drill', path.join(KEYS, 'anna.keys'), ['--snap-waits', '2000']);
    const oneDrill = progressShape(fs.readFileSync(path.join(drillRoom, 'Progress')));

    const context = await browser.newContext({ viewport: { width: 1000, height: 820 } });
    const page = await context.newPage();
    watch(page);
    await page.goto(server.url + 'drill.html');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    await page.setInputFiles('#import-file', { name: 'numbo.cfg', mimeType: 'application/octet-stream', buffer: prepared });
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Imported'));
    const full = await fillStorage(page);
    await play(page, path.join(KEYS, 'anna.keys'), out, 'anna-full', { until: 'menu-again', failures });
    assert.match(await page.textContent('#status'), /^The browser's storage is full: the drill's lines cannot be kept in Progress\. The drill goes on/);
    assert.equal(await page.isVisible('#message'), false, 'the program ended');
    assert.equal(await stored(page, 'Progress'), null);
    assert.equal(await stored(page, 'Answers'), null);
    assert.ok(page.__warned, 'the page did not log what it could not store');
    // Room again: the next line the drill writes is stored with every line before it.
    await full.free();
    await whenWaitingForKey(page);
    await page.keyboard.press('1');
    await page.waitForFunction(() => document.getElementById('status').textContent === '');
    const progress = progressShape(await stored(page, 'Progress'));
    assert.ok(progress.startsWith(oneDrill), 'the lines of the drill done while storage was full are lost');
    assert.match(progress.slice(oneDrill.length), /^ANNA : Addition \[/);
    await context.close();
  });

  await t.test('setup.html: the save waits with the list on show to download, and is stored on "Try again"', async () => {
    const setupRoom = room('setup-room');
    const out = headless(setupRoom, 'teacher', 'setup', path.join(KEYS, 'teacher.keys'));
    const context = await browser.newContext({ viewport: { width: 1000, height: 820 }, acceptDownloads: true });
    const page = await context.newPage();
    watch(page);
    await page.goto(server.url + 'setup.html');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    await play(page, path.join(KEYS, 'teacher.keys'), out, 'teacher-full', { until: 'list-ben', failures });
    const firstList = await stored(page, 'numbo.cfg');
    const full = await fillStorage(page);
    await whenWaitingForKey(page);
    await page.keyboard.press('s');
    const panel = () => page.waitForFunction(() => !document.getElementById('trouble').hidden &&
      document.getElementById('trouble-title').textContent === 'The list is not saved yet' &&
      /storage is full/.test(document.getElementById('trouble-text').textContent));
    await panel();
    // Keys meanwhile stay out of the program.
    await page.keyboard.press('Escape');
    const download = page.waitForEvent('download');
    await page.click('#trouble-download');
    assert.equal((await download).suggestedFilename(), 'numbo.cfg');
    assert.deepEqual(fs.readFileSync(await (await download).path()), fs.readFileSync(path.join(setupRoom, 'numbo.cfg')),
      'Download does not give the list on show');
    // Still full: it tries, and waits again.
    const refusedBefore = await full.refused();
    await page.click('#trouble-retry');
    await page.waitForFunction((before) => window.__numboRefused > before, refusedBefore);
    await panel();
    assert.deepEqual(await stored(page, 'numbo.cfg'), firstList);
    assert.equal(await stored(page, 'numbo.cfx'), null);
    await full.free();
    await page.click('#trouble-retry');
    await see(page, out, 'saved', 'teacher-full', failures);
    assert.equal(await page.isVisible('#trouble'), false);
    assert.deepEqual(await stored(page, 'numbo.cfg'), fs.readFileSync(path.join(setupRoom, 'numbo.cfg')));
    assert.deepEqual(await stored(page, 'numbo.cfx'), fs.readFileSync(path.join(setupRoom, 'numbo.cfx')));
    await play(page, path.join(KEYS, 'teacher.keys'), out, 'teacher-full', { from: 'saved', failures });
    await page.waitForSelector('#message:not([hidden])');
    assert.match(await page.textContent('#message'), /Numbo has ended/);
    await context.close();
  });

  assert.deepEqual(problems, [], 'errors or policy violations on the pages');
  fs.rmSync(work, { recursive: true, force: true });
});
