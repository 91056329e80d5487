// The teacher's live view in a school served by numbo-server (--school), in
// Debian's chromium: /4a/live.html asks for 4a's password first (the stream
// is refused without a session), then ANNA of 4a drills in /4a/drill.html
// and every answer she gives shows on the teacher's page within a second:
// her drill and total, each problem done, each error with the fact missed,
// the mark and the screen reader's words when she misses one fact three
// times, and the end of her drill.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { EXPECTED_ANSWERS, launch, watchPage, tempDir } from './support.js';
import { whenWaitingForKey } from './play.js';
import { prepareClassroom } from './classroom.js';

const WEB = process.env.NUMBO_WEB_DIR;
const SERVER = process.env.NUMBO_SERVER;
const PASSWORD = 'password-of-4a';
// An answer shows on the teacher's page within this long of its key.
const WITHIN_MS = 1000;

// numbo-server --school on `school`; resolves with { url, stop() } once it listens.
function startSchool(school) {
  return new Promise((resolve, reject) => {
    const child = spawn(SERVER, ['--school', school, '--web', WEB, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stderr.on('data', (chunk) => {
      err += chunk;
    });
    child.on('exit', (code, signal) => reject(new Error(`numbo-server ended with ${code ?? signal}: ${out}${err}`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const serving = /serving (http:\/\/[^/\s]+:\d+\/)/.exec(out);
      if (!serving) return;
      child.removeAllListeners('exit');
      const ended = new Promise((done) => child.once('exit', (code) => done(code)));
      resolve({ url: serving[1], stop: () => (child.kill('SIGTERM'), ended) });
    });
  });
}

// ANNA's row on the live page, as its cells read.
function annaRow(page) {
  return page.evaluate(() => {
    for (const tr of document.querySelectorAll('#rows tr')) {
      if (tr.cells[0].textContent === 'ANNA') return [...tr.cells].map((c) => c.textContent);
    }
    return null;
  });
}

// Waits, at most WITHIN_MS from `since`, until ANNA's row has these cells
// (Drill, Done, Errors, Last missed; and the help column when given).
async function showsWithin(page, since, want, what) {
  const left = Math.max(1, since + WITHIN_MS - Date.now());
  try {
    await page.waitForFunction((w) => {
      for (const tr of document.querySelectorAll('#rows tr')) {
        if (tr.cells[0].textContent !== 'ANNA') continue;
        const cells = [...tr.cells].map((c) => c.textContent);
        return cells[1] === w[0] && cells[2] === w[1] && cells[3] === w[2] && cells[4] === w[3] &&
          (w[4] === undefined || cells[6] === w[4]);
      }
      return false;
    }, want, { timeout: left, polling: 'raf' });
  } catch {
    assert.fail(`${what}: the live page did not show ${JSON.stringify(want)} within ${WITHIN_MS} ms; ` +
      `it shows ${JSON.stringify(await annaRow(page))}`);
  }
}

test('the live view: the teacher of 4a logs in and sees each answer of ANNA within a second', { timeout: 120000 }, async (t) => {
  assert.ok(WEB && fs.existsSync(path.join(WEB, 'live.html')), 'NUMBO_WEB_DIR holds no built live.html');
  assert.ok(SERVER && fs.existsSync(SERVER), 'NUMBO_SERVER names no numbo-server');
  const work = tempDir('numbo-live-');
  const { roster } = prepareClassroom(work);
  const school = path.join(work, 'school');
  fs.mkdirSync(school);
  const made = spawnSync(SERVER, ['--school', school, '--add-class', '4a', '--web', WEB],
    { input: PASSWORD + '\n', encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  fs.writeFileSync(path.join(school, '4a', 'numbo.cfg'), roster);

  const server = await startSchool(school);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const problems = [];
  // The stream refused before the login, and asked why: no problem.
  const expected = [...EXPECTED_ANSWERS, { path: '/4a/api/live', status: 401 }];

  const teacher = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  assert.equal((await teacher.request.get(server.url + '4a/api/live')).status(), 401);
  const live = await teacher.newPage();
  watchPage(live, problems, expected);
  await live.goto(server.url + '4a/live.html');
  await live.waitForSelector('#login:not([hidden])');
  await live.fill('#password', PASSWORD);
  await live.press('#password', 'Enter');
  await live.waitForSelector('#login', { state: 'hidden' });
  await live.waitForFunction(() => document.getElementById('live-status').textContent.startsWith('Live'));
  assert.equal(await live.isVisible('#nobody'), true);

  const pupil = await browser.newContext({ viewport: { width: 1000, height: 820 } });
  const drill = await pupil.newPage();
  watchPage(drill, problems, EXPECTED_ANSWERS);
  await drill.goto(server.url + '4a/drill.html');
  await drill.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  const press = async (key) => {
    await whenWaitingForKey(drill);
    await drill.keyboard.type(key);
    return Date.now();
  };
  for (const key of 'anna') await press(key);
  await whenWaitingForKey(drill);
  await drill.keyboard.press('Enter');
  // Addition: ten problems 0+0 ... 9+0, in order.
  let at = await press('1');
  await showsWithin(live, at + 3000, ['Addition', '0 of 10', '0', '\u2014'], 'the drill\'s start');

  // 0+0 missed three times: the third miss marks her and is said.
  at = await press('5');
  await showsWithin(live, at, ['Addition', '0 of 10', '1', '0+0', ''], 'the first miss');
  at = await press('5');
  await showsWithin(live, at, ['Addition', '0 of 10', '2', '0+0', ''], 'the second miss');
  at = await press('5');
  await showsWithin(live, at, ['Addition', '0 of 10', '3', '0+0', 'Needs help: 0+0 missed 3 times'], 'the third miss');
  await live.waitForFunction(() => document.getElementById('announce').textContent.includes('ANNA needs help: 0+0'));
  assert.equal(await live.getAttribute('#announce', 'aria-live'), 'polite');

  for (let n = 0; n < 10; n++) {
    at = await press(String(n));
    await showsWithin(live, at, ['Addition', `${n + 1} of 10`, '3', '0+0', n === 9 ? 'Finished' : ''],
      `the answer to ${n}+0`);
  }
  assert.deepEqual(problems, [], 'errors or policy violations on the pages');
  fs.rmSync(work, { recursive: true, force: true });
});
