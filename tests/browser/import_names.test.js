// A class list brought in at once on the teacher's page, in Debian's
// chromium: Import of a CSV file of names while the student list is on show
// adds each name as a new pupil to the list in the editor, unsaved, and the
// status line (a live region) says what it added and what it refused and
// why; a save then writes them. From a plain web server and from
// numbo-server.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { EXPECTED_ANSWERS, startServer, launch, watchPage, tempDir } from './support.js';
import { PASSWORD, eventually, setPassword, startNumboServer } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;

// The names of a numbo.cfg's records.
function listNames(bytes) {
  const names = [];
  for (let at = 0; at + 117 <= bytes.length; at += 117) names.push(bytes.subarray(at + 1, at + 1 + bytes[at]).toString('latin1'));
  return names;
}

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
        stored: (page) => page.evaluate(() => numbo.storage.read('numbo.cfg').then((b) => b && Array.from(b)))
          .then((b) => b && Buffer.from(b)),
      };
    },
  },
  {
    name: 'numbo-server',
    async start(work) {
      const room = path.join(work, 'room');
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
        stored: async () => {
          const file = path.join(room, 'numbo.cfg');
          return fs.existsSync(file) ? fs.readFileSync(file) : null;
        },
      };
    },
  },
];

const CLASS_LIST = 'Class;Name;Born\r\n4a;anna;2017\r\n4a;  Ben ;2017\r\n4a;Maximilian Alexander Schmidt;2016\r\n' +
  '4a;Jörg;2017\r\n4a;ANNA;2017\r\n4a;;2017\r\n';

for (const mode of MODES) {
  test(`a names file from ${mode.name} goes into the editor's list, unsaved, with what was refused and why`, { timeout: 120000 }, async (t) => {
    assert.ok(WEB && fs.existsSync(path.join(WEB, 'setup.html')), 'NUMBO_WEB_DIR holds no built pages');
    const work = tempDir('numbo-import-names-');
    const site = await mode.start(work);
    const browser = await launch();
    t.after(async () => {
      await browser.close();
      await site.stop();
      fs.rmSync(work, { recursive: true, force: true });
    });
    const page = await browser.newPage();
    const problems = [];
    watchPage(page, problems, site.answers);
    await page.goto(site.url + 'setup.html');
    await site.logIn(page);
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning() && numbo.host.waitingForKey());
    const status = () => page.textContent('#status');
    const importNames = (buffer) => page.setInputFiles('#import-file', { name: 'class.csv', mimeType: 'text/csv', buffer });
    const words = () => page.textContent('#screen-text');
    const before = await site.stored(page);

    // On the welcome help the editor is not at its list: nothing goes in.
    await importNames(Buffer.from(CLASS_LIST));
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('class.csv'));
    assert.match(await status(), /^class\.csv is a list of names: go back to the student list first/);
    assert.equal(await page.evaluate(() => numbo.host.unsaved()), false);

    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /A-Add Student/.test(document.getElementById('screen-text').textContent) &&
      numbo.host.waitingForKey());
    await importNames(Buffer.from(CLASS_LIST));
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('Added'));
    assert.equal(await status(), 'class.csv: Added 2 pupils: ANNA, BEN. Refused 3 names: ' +
      '"Maximilian Alexander Schmidt" (line 4): it has 28 characters; a name has at most 20; ' +
      '"Jörg" (line 5): it holds "ö", which a name cannot hold (only the letters A-Z, digits, blanks and the signs ' +
      'of a US keyboard but ~ can be typed at sign-on); "ANNA" (line 6): an earlier line has that name. ' +
      'The list on show is not saved yet: S saves it.');
    assert.equal(await page.getAttribute('#status', 'role'), 'status', 'the report is not read out');
    // The list on show has them, in name order; nothing is stored yet.
    await page.waitForFunction(() => /ANNA\s+BEN/.test(document.getElementById('screen-text').textContent));
    assert.match(await words(), /\*\*\* DEFAULT PROFILE\s+ANNA\s+BEN/);
    assert.equal(await page.evaluate(() => numbo.host.unsaved()), true);
    assert.deepEqual(await site.stored(page), before);

    // A file that is no names file at all is still refused as a list.
    await importNames(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d]));
    await page.waitForFunction(() => /is not a list of pupils/.test(document.getElementById('status').textContent));

    // S saves the list with the new pupils, as after Add.
    await page.waitForFunction(() => numbo.host.waitingForKey());
    await page.keyboard.press('s');
    await eventually(async () => {
      const saved = await site.stored(page);
      return saved && listNames(saved).join(',') === '*** DEFAULT PROFILE,ANNA,BEN';
    }, 'the saved list with ANNA and BEN');
    await page.waitForFunction(() => numbo.host.unsaved() === false);
    assert.deepEqual(problems, [], 'errors or policy violations on the page');
  });
}
