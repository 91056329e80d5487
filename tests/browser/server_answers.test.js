// Every answer of a pupil drilling on a page of numbo-server reaches the
// class folder's Answers, through the outbox and POST api/answers: ANNA's
// drill (ten sorted Addition problems, 1+0 answered wrong once) leaves the
// lines numbo-headless leaves for the same keys, DATE, TIME and MS aside
// (the browser's clock is a real one), in a classroom folder of its own
// (--dir) and in a class of a school (--school), where the school's other
// class gets none of them.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { launch, watchPage, tempDir } from './support.js';
import { play } from './play.js';
import { prepareClassroom, drillPictures } from './classroom.js';
import { startNumboServer, eventually, readOrEmpty } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const SERVER = process.env.NUMBO_SERVER;

const KEYS = ['snap signon', 'type anna', 'key Enter', 'snap menu', 'type 1', 'snap problem1', 'type 0', 'type 5',
  'snap hint', 'type 1', 'type 2', 'type 3', 'type 4', 'type 5', 'type 6', 'type 7', 'type 8', 'type 9',
  'snap menu-again', ''].join('\n');

// The lines' fields the clock does not make: NAME DRILL PROBLEM ANSWER TYPED VERDICT TRY.
const EXPECTED = [
  'ANNA\t1\t0+0\t0\t0\tright\t1',
  'ANNA\t1\t1+0\t1\t5\twrong\t1',
  'ANNA\t1\t1+0\t1\t1\tright\t2',
  ...[2, 3, 4, 5, 6, 7, 8, 9].map((k) => `ANNA\t1\t${k}+0\t${k}\t${k}\tright\t1`),
];

function lines(bytes) {
  const text = bytes.toString('latin1');
  assert.ok(text === '' || text.endsWith('\r\n'), 'Answers ends in a cut line');
  return text.split('\r\n').slice(0, -1);
}

// A line without DATE, TIME and MS, once those are checked for their form.
function withoutClock(line) {
  const fields = line.split('\t');
  assert.equal(fields.length, 10, line);
  assert.match(fields[0], /^\d{4}-\d\d-\d\d$/, line);
  assert.match(fields[1], /^\d\d:\d\d:\d\d$/, line);
  assert.match(fields[8], /^(0|[1-9]\d*)$/, line);
  return [...fields.slice(2, 8), fields[9]].join('\t');
}

// numbo-server --school on `school`; resolves with { url, stop() } once it listens.
function startSchool(school) {
  return new Promise((resolve, reject) => {
    const child = spawn(SERVER, ['--school', school, '--web', WEB, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stderr.on('data', (chunk) => {
      out += chunk;
    });
    child.on('exit', (code, signal) => reject(new Error(`numbo-server ended with ${code ?? signal}: ${out}`)));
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

function addClass(school, name, roster) {
  const run = spawnSync(SERVER, ['--school', school, '--add-class', name, '--web', WEB], {
    input: 'password-of-' + name + '\n',
    encoding: 'utf8',
  });
  assert.equal(run.status, 0, 'numbo-server --add-class failed: ' + run.stderr);
  fs.writeFileSync(path.join(school, name, 'numbo.cfg'), roster);
}

// The class folder the page drills in, and the page's address, for `mode`.
async function serve(mode, work, room, roster) {
  if (mode === 'dir') {
    const server = await startNumboServer(room, WEB);
    return { folder: room, others: [], url: server.url, stop: () => server.stop() };
  }
  const school = path.join(work, 'school');
  fs.mkdirSync(school);
  addClass(school, '4a', roster);
  addClass(school, '4b', roster);
  const server = await startSchool(school);
  return { folder: path.join(school, '4a'), others: [path.join(school, '4b'), school], url: server.url + '4a/',
    stop: () => server.stop() };
}

for (const mode of ['dir', 'school']) {
  test(`every answer of a drill on numbo-server reaches the class folder's Answers (--${mode})`, { timeout: 180000 }, async (t) => {
    assert.ok(WEB && fs.existsSync(path.join(WEB, 'drill.html')), 'NUMBO_WEB_DIR holds no built pages');
    assert.ok(SERVER && fs.existsSync(SERVER), 'NUMBO_SERVER names no numbo-server');
    const work = tempDir('numbo-server-answers-');
    const failures = path.join(work, 'differences');
    const { room, roster } = prepareClassroom(work);
    const out = drillPictures(work, room, 'anna', KEYS);
    const reference = lines(fs.readFileSync(path.join(work, 'anna-room', 'Answers')));
    assert.deepEqual(reference.map(withoutClock), EXPECTED, 'numbo-headless wrote other lines');
    const keys = path.join(work, 'anna-browser.keys');
    fs.writeFileSync(keys, KEYS);

    const site = await serve(mode, work, room, roster);
    const browser = await launch();
    t.after(async () => {
      await browser.close();
      await site.stop();
      fs.rmSync(work, { recursive: true, force: true });
    });
    const problems = [];
    const page = await (await browser.newContext()).newPage();
    watchPage(page, problems);
    await page.goto(site.url + 'drill.html');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    await play(page, keys, out, 'anna-' + mode, { until: 'menu-again', failures });

    const answers = path.join(site.folder, 'Answers');
    await eventually(() => lines(readOrEmpty(answers)).length >= EXPECTED.length, 'ANNA\'s answers in ' + answers);
    await eventually(async () => (await page.evaluate(() => numbo.outbox.waiting())) === 0, 'the outbox empty');
    assert.deepEqual(lines(fs.readFileSync(answers)).map(withoutClock), reference.map(withoutClock));
    for (const other of site.others) assert.ok(!fs.existsSync(path.join(other, 'Answers')), other + ' got Answers');
    // Progress is written as before, beside it.
    assert.match(fs.readFileSync(path.join(site.folder, 'Progress'), 'latin1'), /^ANNA : Addition /);
    assert.deepEqual(problems, [], 'errors or policy violations on the page');
  });
}
