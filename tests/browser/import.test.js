// Import on the teacher's page, from a plain web server and from
// numbo-server: a file that cannot be a list of pupils (a picture padded to
// whole records, control bytes in a name) is refused with what is wrong and
// changes nothing; a list is taken, the page says which names it brought,
// the list it replaced is numbo.cfx and Export gives it, so that a mistaken
// import is undone by importing that file. A list from elsewhere with a
// name the editor cannot type (JÖRG) and settings out of range is taken and
// shown as numbo-headless shows it.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { SOURCE, EXPECTED_ANSWERS, startServer, launch, watchPage, tempDir, runHeadless } from './support.js';
import { see, whenWaitingForKey } from './play.js';
import { PASSWORD, setPassword, startNumboServer } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
const KEYS = path.join(SOURCE, 'tests/acceptance');

function headlessRoom(work, name) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(dir, 'numbo.hlp'));
  return dir;
}

function headless(dir, out, program, keys) {
  const run = runHeadless(HEADLESS, program, dir, keys, out);
  assert.equal(run.code, 0, `numbo-headless ${program}: ${run.stderr}`);
  fs.rmSync(path.join(dir, 'numbo.lck'), { force: true });
  return out;
}

// The two ways the pages are served. open(context) gives the teacher's
// page with the editor running; stored(page, name) a file of the classroom.
const MODES = [
  {
    name: 'a plain web server',
    async start() {
      const server = await startServer(WEB);
      return {
        url: server.url,
        stop: () => server.close(),
        answers: EXPECTED_ANSWERS,
        logIn: async () => {},
        stored: (page, name) => page.evaluate((n) => numbo.storage.read(n).then((b) => b && Array.from(b)), name)
          .then((b) => b && Buffer.from(b)),
      };
    },
  },
  {
    name: 'numbo-server',
    async start(work) {
      const room = path.join(work, 'server-room');
      fs.mkdirSync(room);
      setPassword(room);
      const server = await startNumboServer(room, WEB);
      return {
        url: server.url,
        stop: () => server.stop(),
        answers: [...EXPECTED_ANSWERS, { path: '/api/lock', status: 401 }, { path: '/api/file/numbo.cfg', status: 404 },
          { path: '/api/file/numbo.cfx', status: 404 }],
        logIn: async (page) => {
          await page.waitForSelector('#login:not([hidden])');
          await page.fill('#password', PASSWORD);
          await page.press('#password', 'Enter');
        },
        stored: async (page, name) => {
          const file = path.join(room, name);
          return fs.existsSync(file) ? fs.readFileSync(file) : null;
        },
      };
    },
  },
];

for (const mode of MODES) {
  test(`Import from ${mode.name}: only a list is taken; the page says its names; Export gives the list it replaced`, { timeout: 180000 }, async (t) => {
    assert.ok(WEB && fs.existsSync(path.join(WEB, 'setup.html')), 'NUMBO_WEB_DIR holds no built pages');
    const work = tempDir('numbo-import-');
    const failures = path.join(work, 'differences');
    // BEN's list as the editor writes it, and the first list it replaced.
    const ref = headlessRoom(work, 'ref');
    headless(ref, path.join(work, 'teacher'), 'setup', path.join(KEYS, 'teacher.keys'));
    const defaultList = fs.readFileSync(path.join(ref, 'numbo.cfx'));
    const benList = fs.readFileSync(path.join(ref, 'numbo.cfg'));
    // A list from elsewhere: JÖRG (code page 437), Addition's total 999 and timer -1.
    const joergList = Buffer.from(benList);
    joergList.set([4, 0x4a, 0x99, 0x52, 0x47], 117);
    joergList.writeInt16LE(999, 117 + 21 + 8);
    joergList.writeInt16LE(-1, 117 + 21 + 12);
    const joergRoom = headlessRoom(work, 'joerg');
    fs.writeFileSync(path.join(joergRoom, 'numbo.cfg'), joergList);
    const listKeys = path.join(work, 'list.keys');
    fs.writeFileSync(listKeys, 'snap intro\nkey Enter\nsnap list\nkey Esc\n');
    const joergOut = headless(joergRoom, path.join(work, 'joerg-out'), 'setup', listKeys);
    // Files that are not lists, though their sizes are whole records.
    const picture = Buffer.alloc(351);
    fs.readFileSync(path.join(SOURCE, 'data/numbo-192.png')).copy(picture);
    const control = Buffer.from(benList);
    control.set([3, 0x42, 0x01, 0x4e], 117);

    const site = await mode.start(work);
    const browser = await launch();
    const problems = [];
    t.after(async () => {
      await browser.close();
      await site.stop();
    });
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1000, height: 820 } });
    const page = await context.newPage();
    watchPage(page, problems, site.answers);
    const rosterPuts = [];
    page.on('request', (r) => {
      if (r.url().includes('/api/roster')) rosterPuts.push(r.url());
    });
    await page.goto(site.url + 'setup.html');
    await site.logIn(page);
    const running = () => page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    await running();
    await page.waitForFunction(() => numbo.host.waitingForKey());
    const firstList = await site.stored(page, 'numbo.cfg');
    assert.deepEqual(firstList, defaultList);
    const status = () => page.textContent('#status');
    const importFile = (name, buffer) => page.setInputFiles('#import-file', { name, mimeType: 'application/octet-stream', buffer });

    await t.test('files that are not lists are refused with what is wrong, and change nothing', async () => {
      await page.evaluate(() => (window.__sameDocument = true));
      const puts = rosterPuts.length;
      const refusals = [
        ['numbo.png', picture, /^numbo\.png is not a list of pupils \(numbo\.cfg\): record 1 gives its name a length of 137; a name has 1 to 20 characters\. Nothing was imported\.$/],
        ['numbo.cfg', control, /^numbo\.cfg is not a list of pupils \(numbo\.cfg\): character 2 of the name in record 2 is the byte 0x01, which is no printable character\. Nothing was imported\.$/],
      ];
      for (const [name, bytes, said] of refusals) {
        await importFile(name, bytes);
        await page.waitForFunction(() => /is not a list/.test(document.getElementById('status').textContent));
        assert.match(await status(), said);
        await page.evaluate(() => (document.getElementById('status').textContent = ''));
      }
      assert.ok(await page.evaluate(() => window.__sameDocument), 'the editor was started again');
      assert.deepEqual(await site.stored(page, 'numbo.cfg'), firstList);
      assert.equal(await site.stored(page, 'numbo.cfx'), null);
      assert.equal(rosterPuts.length, puts, 'a refused file went to the server');
    });

    await t.test('a list is taken and its names said; a second import keeps the first as numbo.cfx', async () => {
      const reloaded = page.waitForEvent('load');
      await importFile('ben.cfg', benList);
      await reloaded;
      await running();
      await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Imported'));
      assert.equal(await status(), 'Imported ben.cfg, 2 entries: *** DEFAULT PROFILE, BEN. The list it replaced is ' +
        'numbo.cfx (Export gives it).');
      assert.deepEqual(await site.stored(page, 'numbo.cfg'), benList);
      assert.deepEqual(await site.stored(page, 'numbo.cfx'), defaultList);

      await page.waitForFunction(() => numbo.host.waitingForKey());
      const again = page.waitForEvent('load');
      await importFile('joerg.cfg', joergList);
      await again;
      await running();
      await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Imported'));
      assert.match(await status(), /^Imported joerg\.cfg, 2 entries: \*\*\* DEFAULT PROFILE, JÖRG\. /);
      assert.deepEqual(await site.stored(page, 'numbo.cfg'), joergList);
      assert.deepEqual(await site.stored(page, 'numbo.cfx'), benList);
      // The editor shows JÖRG as the programs do.
      await see(page, joergOut, 'intro', 'joerg', failures);
      await whenWaitingForKey(page);
      await page.keyboard.press('Enter');
      await see(page, joergOut, 'list', 'joerg', failures);
    });

    await t.test('Export gives the list and the one it replaced; importing that one undoes the import', async () => {
      const files = {};
      const two = new Promise((resolve) => {
        page.on('download', async (download) => {
          files[download.suggestedFilename()] = fs.readFileSync(await download.path());
          if (Object.keys(files).length === 2) resolve();
        });
      });
      await page.click('#export');
      await two;
      assert.deepEqual(files['numbo.cfg'], joergList);
      assert.deepEqual(files['numbo.cfx'], benList);
      await page.waitForFunction(() => /^Exported numbo\.cfg and numbo\.cfx \(numbo\.cfx: the list before/.test(
        document.getElementById('status').textContent));
      const reloaded = page.waitForEvent('load');
      await importFile('numbo.cfx', files['numbo.cfx']);
      await reloaded;
      await running();
      await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Imported numbo.cfx'));
      assert.deepEqual(await site.stored(page, 'numbo.cfg'), benList);
      await page.close({ runBeforeUnload: true });
    });

    assert.deepEqual(problems, [], 'errors or policy violations on the page');
    fs.rmSync(work, { recursive: true, force: true });
  });
}

test('the drill page refuses a file that is not a list too', { timeout: 60000 }, async (t) => {
  const server = await startServer(WEB);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const page = await browser.newPage();
  const problems = [];
  watchPage(page, problems);
  await page.goto(server.url + 'drill.html');
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  const zeros = Buffer.alloc(234);
  await page.setInputFiles('#import-file', { name: 'zeros.cfg', mimeType: 'application/octet-stream', buffer: zeros });
  await page.waitForFunction(() => /is not a list/.test(document.getElementById('status').textContent));
  assert.match(await page.textContent('#status'), /record 1 gives its name a length of 0/);
  assert.equal(await page.evaluate(() => numbo.storage.read('numbo.cfg')), null);
  assert.deepEqual(problems, []);
});
