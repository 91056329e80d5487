// The page on its own keeps the drill's Answers in the browser's storage: ANNA
// drills her 10 Addition problems (one wrong answer) in drill.html served by
// a plain web server; the answers the page stored, and those Export gives
// after the tab was closed, are the lines of numbo-headless's run of the
// same keys, field for field but for DATE, TIME and MS (the headless run's
// clock is virtual), with the page's DATE today's.
//
// NUMBO_WEB_DIR: the built pages (scripts/build-web.sh); NUMBO_HEADLESS: the
// numbo-headless program.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { SOURCE, startServer, launch, watchPage, tempDir, runHeadless } from './support.js';
import { play } from './play.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
const KEYS = path.join(SOURCE, 'tests/acceptance');

// Each line's fields; the clock's (DATE, TIME, MS) apart.
function answerLines(bytes) {
  const text = Buffer.from(bytes).toString('latin1');
  assert.ok(text.endsWith('\r\n'), 'Answers does not end in CR LF');
  return text.slice(0, -2).split('\r\n').map((line) => {
    const fields = line.split('\t');
    assert.equal(fields.length, 10, 'not ten fields: ' + JSON.stringify(line));
    const [date, time, name, drill, problem, answer, typed, verdict, ms, ask] = fields;
    assert.match(time, /^\d{2}:\d{2}:\d{2}$/);
    assert.match(ms, /^\d+$/);
    return { date, fields: [name, drill, problem, answer, typed, verdict, ask] };
  });
}

// Clicks Export and collects its downloads until `name` has come: { name: Buffer }.
async function exportUntil(page, name) {
  const files = {};
  const got = new Promise((resolve) => {
    page.on('download', async (download) => {
      files[download.suggestedFilename()] = fs.readFileSync(await download.path());
      if (files[name]) resolve();
    });
  });
  await page.click('#export');
  await Promise.race([got, new Promise((_, reject) => setTimeout(() => reject(new Error('Export gave no ' + name)), 10000))]);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Exported'));
  return { files, status: await page.textContent('#status') };
}

test('the page alone keeps every answer of a drill in its storage, and Export gives them', { timeout: 180000 }, async (t) => {
  assert.ok(WEB && fs.existsSync(path.join(WEB, 'drill.html')), 'NUMBO_WEB_DIR holds no built pages');
  assert.ok(HEADLESS && fs.existsSync(HEADLESS), 'NUMBO_HEADLESS names no numbo-headless');
  const work = tempDir('numbo-answers-');
  const room = path.join(work, 'room');
  fs.mkdirSync(room);
  fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(room, 'numbo.hlp'));
  const headless = (name, program, keys, extra = []) => {
    const out = path.join(work, 'headless-' + name);
    const run = runHeadless(HEADLESS, program, room, keys, out, extra);
    assert.equal(run.code, 0, `numbo-headless ${program} ${name}: ${run.stderr}`);
    fs.rmSync(path.join(room, 'numbo.lck'), { force: true });
    return out;
  };
  headless('prep', 'setup', path.join(KEYS, 'prep.keys'));
  const prepared = fs.readFileSync(path.join(room, 'numbo.cfg'));
  const out = headless('anna', 'drill', path.join(KEYS, 'anna.keys'), ['--snap-waits', '2000']);
  const expected = answerLines(fs.readFileSync(path.join(room, 'Answers')));
  // The run this test compares with: right, wrong and a second ask.
  assert.deepEqual(expected.slice(0, 3).map((l) => l.fields), [['ANNA', '1', '0+0', '0', '0', 'right', '1'],
    ['ANNA', '1', '1+0', '1', '5', 'wrong', '1'], ['ANNA', '1', '1+0', '1', '1', 'right', '2']]);
  assert.equal(expected.length, 11);

  const server = await startServer(WEB);
  const browser = await launch();
  const context = await browser.newContext({ acceptDownloads: true });
  const problems = [];
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const open = async () => {
    const page = await context.newPage();
    watchPage(page, problems);
    await page.goto(server.url + 'drill.html');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    return page;
  };

  const page = await open();
  await page.setInputFiles('#import-file', { name: 'numbo.cfg', mimeType: 'application/octet-stream', buffer: prepared });
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Imported'));
  await play(page, path.join(KEYS, 'anna.keys'), out, 'anna', { until: 'menu-again', failures: path.join(work, 'failures') });
  // Every verdict is stored by the time the menu is back.
  const stored = await page.evaluate(() => numbo.storage.read('Answers').then((b) => b && Array.from(b)));
  assert.ok(stored, 'the page stored no Answers');
  const lines = answerLines(stored);
  assert.deepEqual(lines.map((l) => l.fields), expected.map((l) => l.fields));
  const d = new Date();
  const today = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  assert.ok(lines.every((l) => l.date === today), 'a line is not dated today: ' + lines.map((l) => l.date).join(' '));
  assert.equal(await page.textContent('#status').then((s) => /not stored|cannot be kept/.test(s)), false);
  await page.close();

  // The tab went; a new one exports what the first stored.
  const again = await open();
  const { files, status } = await exportUntil(again, 'Answers');
  assert.deepEqual(files.Answers, Buffer.from(stored), 'Export gave other Answers than the page stored');
  assert.match(status, /^Exported numbo\.cfg, Progress and Answers\./);
  assert.deepEqual(problems, []);
});
