// The pages without the network, once opened: drill.html is opened, the
// browser goes offline and the page is loaded again; the sign-on screen
// shows, ANNA (of the last list the page read) signs on and drills.
//   - from a plain web server: her lines are in the browser's folder;
//   - from numbo-server: her lines wait in the outbox and reach Progress,
//     in order, once the browser is back online.
// A new version of the pages reaches a browser that has the old one by the
// load after the one that found it. Pictures are numbo-headless's.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { SOURCE, EXPECTED_ANSWERS, startServer, launch, watchPage, tempDir, runHeadless } from './support.js';
import { play } from './play.js';
import { setPassword, startNumboServer, eventually, readOrEmpty } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
const SCREENS = process.env.NUMBO_SCREENS;
const KEYS = path.join(SOURCE, 'tests/acceptance');

function progressShape(bytes) {
  return bytes.toString('latin1')
    .replace(/ at \d{1,2}:\d{2}:\d{2}/g, ' at H:MM:SS')
    .replace(/ on \d{4}\/\d{2}\/\d{2}/g, ' on YYYY/MM/DD')
    .replace(/ELAPSED TIME= [^\r\n]*/g, 'ELAPSED TIME= T');
}

// ANNA's list and her drill through numbo-headless.
function prepare(work) {
  const room = path.join(work, 'ref');
  fs.mkdirSync(room);
  fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(room, 'numbo.hlp'));
  assert.equal(runHeadless(HEADLESS, 'setup', room, path.join(KEYS, 'prep.keys'), path.join(work, 'prep')).code, 0);
  fs.rmSync(path.join(room, 'numbo.lck'), { force: true });
  const list = fs.readFileSync(path.join(room, 'numbo.cfg'));
  const out = path.join(work, 'anna');
  const run = runHeadless(HEADLESS, 'drill', room, path.join(KEYS, 'anna.keys'), out, ['--snap-waits', '2000']);
  assert.equal(run.code, 0, run.stderr);
  return { list, out, progress: progressShape(fs.readFileSync(path.join(room, 'Progress'))) };
}

// Waits until the pages' service worker controls the page (it has kept the files).
async function whenKept(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

async function offlineStart(page, context, label) {
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  if (SCREENS) {
    fs.mkdirSync(SCREENS, { recursive: true });
    await page.screenshot({ path: path.join(SCREENS, label + '.png') });
  }
}

const MODES = [
  {
    name: 'a plain web server',
    async start(work, list) {
      const server = await startServer(WEB);
      return {
        url: server.url,
        stop: () => server.close(),
        answers: EXPECTED_ANSWERS,
        // The browser's folder gets the list through Import.
        async prepare(page) {
          await page.setInputFiles('#import-file', { name: 'numbo.cfg', mimeType: 'application/octet-stream', buffer: list });
          await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Imported'));
        },
        async drilled(page, context, expected) {
          const stored = await page.evaluate(() => numbo.storage.read('Progress').then((b) => Array.from(b)));
          assert.equal(progressShape(Buffer.from(stored)), expected);
        },
      };
    },
  },
  {
    name: 'numbo-server',
    async start(work, list) {
      const room = path.join(work, 'room');
      fs.mkdirSync(room);
      setPassword(room);
      fs.writeFileSync(path.join(room, 'numbo.cfg'), list);
      const server = await startNumboServer(room, WEB);
      const progress = () => progressShape(readOrEmpty(path.join(room, 'Progress')));
      return {
        url: server.url,
        stop: () => server.stop(),
        answers: [...EXPECTED_ANSWERS, { path: '/api/progress', status: 'none' }, { path: '/api/answers', status: 'none' }],
        async prepare() {},
        async drilled(page, context, expected) {
          await eventually(async () => (await page.evaluate(() => numbo.outbox.waiting())) > 0, 'the lines kept');
          assert.equal(progress(), '', 'lines were written while offline');
          await context.setOffline(false);
          await eventually(() => progress() === expected, 'the kept lines in Progress', 40000);
          await eventually(async () => (await page.evaluate(() => numbo.outbox.waiting())) === 0, 'the outbox empty');
        },
      };
    },
  },
];

for (const mode of MODES) {
  test(`drill.html from ${mode.name} opens again offline, and ANNA drills`, { timeout: 180000 }, async (t) => {
    assert.ok(WEB && fs.existsSync(path.join(WEB, 'drill.html')), 'NUMBO_WEB_DIR holds no built pages');
    const work = tempDir('numbo-offline-');
    const failures = path.join(work, 'differences');
    const { list, out, progress } = prepare(work);
    const site = await mode.start(work, list);
    const browser = await launch();
    const problems = [];
    t.after(async () => {
      await browser.close();
      await site.stop();
    });
    const context = await browser.newContext({ viewport: { width: 1000, height: 820 } });
    const page = await context.newPage();
    watchPage(page, problems, site.answers);
    await page.goto(site.url + 'drill.html');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    await site.prepare(page);
    await whenKept(page);

    await offlineStart(page, context, 'offline-start-' + mode.name.replace(/\W+/g, '-'));
    await play(page, path.join(KEYS, 'anna.keys'), out, 'anna-offline', { until: 'menu-again', failures });
    await site.drilled(page, context, progress);
    assert.deepEqual(problems, [], 'errors or policy violations on the page');
    fs.rmSync(work, { recursive: true, force: true });
  });
}

test('a new version of the pages is used from the load after the one that found it', { timeout: 120000 }, async (t) => {
  const work = tempDir('numbo-update-');
  const root = path.join(work, 'site');
  fs.cpSync(WEB, root, { recursive: true });
  const server = await startServer(root);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const page = await browser.newPage();
  await page.goto(server.url + 'drill.html');
  await whenKept(page);
  const version = () => page.evaluate(() => document.documentElement.dataset.trial || 'old');

  // The school puts a new build on its server: another drill.html, and a
  // worker with another version (as scripts/build-web.sh makes it).
  fs.writeFileSync(path.join(root, 'drill.html'),
    fs.readFileSync(path.join(WEB, 'drill.html'), 'utf8').replace('<html lang="en">', '<html lang="en" data-trial="new">'));
  const worker = fs.readFileSync(path.join(WEB, 'service_worker.js'), 'utf8');
  const hash = /"([0-9a-f]{20})"/.exec(worker)[1]; // the version, a literal in the worker
  const next = 'f'.repeat(20);
  fs.writeFileSync(path.join(root, 'service_worker.js'), worker.replace(hash, next));
  const versions = () => page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('numbo-pages-')));
  assert.deepEqual(await versions(), ['numbo-pages-' + hash]);

  // The load that finds the new version still shows the old one, and the
  // worker takes the new version into use by itself (the old one goes).
  await page.reload();
  const first = await version();
  await eventually(async () => (await versions()).join() === 'numbo-pages-' + next, 'the new version in use');
  await page.reload();
  assert.equal(await version(), 'new', `the second load after the update still has the old page (the first had ${first})`);
  fs.rmSync(work, { recursive: true, force: true });
});

// Once the worker has kept the pages, the browser answers their files from
// the worker's cache by itself (the worker's routes), so that a repeat visit
// does not wait for the worker to start; a URL with a query is the worker's
// own to answer, and opens offline too.
test('a repeat visit takes the pages\' files from the cache without the worker', { timeout: 120000 }, async (t) => {
  const server = await startServer(WEB);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const context = await browser.newContext();
  const first = await context.newPage();
  await first.goto(server.url + 'drill.html');
  await whenKept(first);
  await first.close();

  const sources = (page) => page.evaluate(() => Object.fromEntries(
    [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
      .filter((entry) => !entry.name.endsWith('.png'))
      .map((entry) => [new URL(entry.name).pathname.slice(1) + new URL(entry.name).search, entry.workerFinalSourceType || 'none'])));
  const page = await context.newPage();
  await page.goto(server.url + 'drill.html');
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  const files = ['drill.html', 'numbo.css', 'drill_page.js', 'numbo-drill.js', 'numbo-drill.wasm', 'numbo.hlp'];
  // The program runs before the help file is in: the page's timing entries
  // are read once every file has come.
  await page.waitForFunction((names) => {
    const loaded = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
      .map((entry) => new URL(entry.name).pathname.slice(1));
    return names.every((name) => loaded.includes(name));
  }, files, { timeout: 15000 }).catch(() => {});
  assert.deepEqual(await sources(page), Object.fromEntries(files.map((name) => [name, 'cache'])));

  await context.setOffline(true);
  await page.goto(server.url + 'drill.html?pupil=1');
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  assert.equal((await sources(page))['drill.html?pupil=1'], 'none', 'a URL with a query went past the worker\'s handler');
});
