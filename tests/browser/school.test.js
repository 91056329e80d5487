// The pages in a school served by one numbo-server (--school), in Debian's
// chromium: the teacher of 4b logs in to /4b/setup.html with 4b's password
// and saves BEN; a pupil of 4a, BEN of 4a's own list, drills in
// /4a/drill.html. Each class's files are changed only by its own pages, the
// list at "/" leads to each class's start page, and the teacher's session
// of 4b opens 4b's report but not 4a's. Every canvas picture is compared
// with numbo-headless's, as in acceptance.test.js.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { SOURCE, EXPECTED_ANSWERS, launch, watchPage, tempDir, runHeadless } from './support.js';
import { play } from './play.js';
import { eventually, readOrEmpty } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
const SERVER = process.env.NUMBO_SERVER;
const KEYS = path.join(SOURCE, 'tests/acceptance');
const TEACHER_KEYS = path.join(SOURCE, 'tests/browser/server-teacher.keys');

const password = (name) => 'password-of-' + name;

// The teacher's lock request before she logs in, and the list that 4b does
// not have yet, are answers the page expects.
const SCHOOL_ANSWERS = [
  ...EXPECTED_ANSWERS,
  { path: '/4b/api/lock', status: 401 },
  { path: '/4b/api/file/numbo.cfg', status: 404 },
];

function addClass(school, name) {
  const run = spawnSync(SERVER, ['--school', school, '--add-class', name, '--web', WEB], {
    input: password(name) + '\n',
    encoding: 'utf8',
  });
  assert.equal(run.status, 0, 'numbo-server --add-class failed: ' + run.stderr);
}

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

// Every file of a folder and its bytes.
function contents(dir) {
  const all = {};
  for (const name of fs.readdirSync(dir).sort()) all[name] = readOrEmpty(path.join(dir, name)).toString('latin1');
  return all;
}

function headless(work, dir, label, program, keys, extra = []) {
  const out = path.join(work, 'headless-' + label);
  const run = runHeadless(HEADLESS, program, dir, keys, out, extra);
  assert.equal(run.code, 0, `numbo-headless ${program} ${label}: ${run.stderr}`);
  fs.rmSync(path.join(dir, 'numbo.lck'), { force: true });
  return out;
}

// Progress without its clock readings (the headless runs keep a virtual clock).
function progressShape(bytes) {
  return bytes.toString('latin1')
    .replace(/ at \d{1,2}:\d{2}:\d{2}/g, ' at H:MM:SS')
    .replace(/ on \d{4}\/\d{2}\/\d{2}/g, ' on YYYY/MM/DD')
    .replace(/ELAPSED TIME= [^\r\n]*/g, 'ELAPSED TIME= T');
}

test('a school: 4b\'s teacher saves in /4b/setup.html, a pupil of 4a drills in /4a/drill.html, each class keeps its own files', { timeout: 240000 }, async (t) => {
  assert.ok(WEB && fs.existsSync(path.join(WEB, 'setup.html')), 'NUMBO_WEB_DIR holds no built pages');
  assert.ok(HEADLESS && fs.existsSync(HEADLESS), 'NUMBO_HEADLESS names no numbo-headless');
  assert.ok(SERVER && fs.existsSync(SERVER), 'NUMBO_SERVER names no numbo-server');
  const work = tempDir('numbo-school-');
  const failures = path.join(work, 'differences');
  const school = path.join(work, 'school');
  fs.mkdirSync(school);
  addClass(school, '4a');
  addClass(school, '4b');
  const classA = path.join(school, '4a');
  const classB = path.join(school, '4b');

  // numbo-headless: the teacher's keys on a new folder make the list with
  // BEN; 4a starts with that list, and BEN's drill runs on it.
  const ref = path.join(work, 'headless-room');
  fs.mkdirSync(ref);
  fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(ref, 'numbo.hlp'));
  const teacherOut = headless(work, ref, 'teacher', 'setup', TEACHER_KEYS);
  const listWithBen = fs.readFileSync(path.join(ref, 'numbo.cfg'));
  const backup = fs.readFileSync(path.join(ref, 'numbo.cfx'));
  fs.writeFileSync(path.join(classA, 'numbo.cfg'), listWithBen);
  const drillKeys = path.join(work, 'ben-drill.keys');
  fs.writeFileSync(drillKeys, fs.readFileSync(path.join(KEYS, 'anna.keys'), 'utf8').replace(/^type anna$/m, 'type ben'));
  const drillOut = headless(work, ref, 'ben-drill', 'drill', drillKeys, ['--snap-waits', '2000']);
  const progressAfterDrill = fs.readFileSync(path.join(ref, 'Progress'));

  const server = await startSchool(school);
  const browser = await launch();
  const problems = [];
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const viewport = { width: 1000, height: 820 };
  const beforeA = contents(classA);

  // The teacher of 4b, with 4b's password.
  const teacher = await browser.newContext({ viewport });
  const setup = await teacher.newPage();
  watchPage(setup, problems, SCHOOL_ANSWERS);
  await setup.goto(server.url + '4b/setup.html');
  await setup.waitForSelector('#login:not([hidden])');
  await setup.fill('#password', password('4b'));
  await setup.press('#password', 'Enter');
  await play(setup, TEACHER_KEYS, teacherOut, 'teacher-4b', { failures });
  await setup.waitForSelector('#message:not([hidden])');
  assert.deepEqual(fs.readFileSync(path.join(classB, 'numbo.cfg')), listWithBen, '4b\'s list is not the one saved');
  assert.deepEqual(fs.readFileSync(path.join(classB, 'numbo.cfx')), backup);
  assert.deepEqual(contents(classA), beforeA, '4b\'s save changed 4a\'s folder');
  const afterSave = contents(classB);

  // BEN of 4a drills; his lines land in 4a's Progress only.
  const pupil = await browser.newContext({ viewport });
  const drill = await pupil.newPage();
  watchPage(drill, problems, SCHOOL_ANSWERS);
  await drill.goto(server.url + '4a/drill.html');
  await drill.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  await play(drill, drillKeys, drillOut, 'ben-drill-4a', { until: 'menu-again', failures });
  await eventually(() => progressShape(readOrEmpty(path.join(classA, 'Progress'))) === progressShape(progressAfterDrill),
    'BEN\'s Progress lines in 4a\'s folder');
  assert.deepEqual(fs.readFileSync(path.join(classA, 'numbo.cfg')), listWithBen);
  const b = contents(classB);
  delete b['numbo.lck'];
  delete afterSave['numbo.lck'];
  assert.deepEqual(b, afterSave, '4a\'s drill changed 4b\'s folder');
  await drill.close();

  // The list at "/" leads to each class's start page.
  const start = await pupil.newPage();
  watchPage(start, problems, SCHOOL_ANSWERS);
  await start.goto(server.url);
  assert.deepEqual(await start.$$eval('main a', (links) => links.map((a) => a.getAttribute('href'))),
    ['4a/', '4a/drill.html', '4a/setup.html', '4b/', '4b/drill.html', '4b/setup.html']);
  await start.click('a[href="4a/"]');
  await start.waitForSelector('#report:visible');
  assert.equal(new URL(start.url()).pathname, '/4a/');

  // The teacher's session of 4b opens 4b's report, not 4a's.
  assert.equal((await teacher.request.get(server.url + '4b/report')).status(), 200);
  assert.equal((await teacher.request.get(server.url + '4a/report')).status(), 401);
  assert.equal((await teacher.request.get(server.url + '4a/report.csv')).status(), 401);

  await setup.close({ runBeforeUnload: true });
  assert.deepEqual(problems, [], 'errors or policy violations on the pages');
  fs.rmSync(work, { recursive: true, force: true });
});
