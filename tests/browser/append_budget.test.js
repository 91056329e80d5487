// numbo-server gives every client a budget for appends to Progress (here
// the least it takes, --append-budget 4: 4 KB a minute). A class behind one
// address keeps it used up (lines posted by the test from the same machine,
// which counts as the same client) while ANNA drills twice in drill.html.
// The server answers her lines 429 with Retry-After; the page keeps them in
// its outbox and sends them when the budget allows: all of them arrive, in
// order, none lost and none twice.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { SOURCE, EXPECTED_ANSWERS, launch, watchPage, tempDir, runHeadless } from './support.js';
import { play } from './play.js';
import { setPassword, startNumboServer, eventually, readOrEmpty } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
const KEYS = path.join(SOURCE, 'tests/acceptance');

function progressShape(text) {
  return text
    .replace(/ at \d{1,2}:\d{2}:\d{2}/g, ' at H:MM:SS')
    .replace(/ on \d{4}\/\d{2}\/\d{2}/g, ' on YYYY/MM/DD')
    .replace(/ELAPSED TIME= [^\r\n]*/g, 'ELAPSED TIME= T');
}

test('lines past the append budget wait in the outbox and all arrive, in order', { timeout: 240000 }, async (t) => {
  assert.ok(WEB && fs.existsSync(path.join(WEB, 'drill.html')), 'NUMBO_WEB_DIR holds no built pages');
  const work = tempDir('numbo-budget-');
  const failures = path.join(work, 'differences');
  // ANNA's list and her drill, twice, through numbo-headless.
  const ref = path.join(work, 'ref');
  fs.mkdirSync(ref);
  fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(ref, 'numbo.hlp'));
  assert.equal(runHeadless(HEADLESS, 'setup', ref, path.join(KEYS, 'prep.keys'), path.join(work, 'prep')).code, 0);
  fs.rmSync(path.join(ref, 'numbo.lck'), { force: true });
  const drillKeys = path.join(work, 'anna-twice.keys');
  const anna = fs.readFileSync(path.join(KEYS, 'anna.keys'), 'utf8').replace(/key Esc\s*$/, '');
  const again = anna.replace(/^snap signon\ntype anna\nkey Enter\nsnap menu\n/m, '')
    .replace(/^snap (\S+)$/gm, 'snap again-$1').replace(/^# see \S+\n/gm, '');
  fs.writeFileSync(drillKeys, anna + again + 'key Esc\n');
  const out = path.join(work, 'anna');
  const run = runHeadless(HEADLESS, 'drill', ref, drillKeys, out, ['--snap-waits', '2000']);
  assert.equal(run.code, 0, run.stderr);
  const twoDrills = progressShape(fs.readFileSync(path.join(ref, 'Progress'), 'latin1'));

  const room = path.join(work, 'room');
  fs.mkdirSync(room);
  setPassword(room);
  fs.copyFileSync(path.join(ref, 'numbo.cfg'), path.join(room, 'numbo.cfg'));
  const server = await startNumboServer(room, WEB, 0, ['--append-budget', '4']);
  const browser = await launch();
  const problems = [];
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const page = await (await browser.newContext()).newPage();
  watchPage(page, problems, [...EXPECTED_ANSWERS, { path: '/api/progress', status: 429 }]);
  const refused = [];
  page.on('response', (r) => {
    if (r.url().endsWith('/api/progress') && r.status() === 429) refused.push(r.headers()['retry-after']);
  });
  await page.goto(server.url + 'drill.html');
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  await play(page, drillKeys, out, 'anna', { until: 'menu', failures });

  // Meanwhile the class's lines keep the budget used up: a line whenever
  // it fits, until ANNA is done.
  const classLines = [];
  let drilling = true;
  const classPosts = (async () => {
    for (let n = 0; drilling; n++) {
      const line = `PUPIL ${String(n).padStart(5, '0')} : Addition\r\n`;
      const answer = await fetch(server.url + 'api/progress', { method: 'POST', body: line });
      if (answer.status === 204) classLines.push(line);
      else await new Promise((r) => setTimeout(r, 50));
    }
  })();
  await eventually(() => refused.length === 0 && classLines.length > 100, 'the class\'s lines');
  await play(page, drillKeys, out, 'anna', { from: 'menu', failures });
  drilling = false;
  await classPosts;
  assert.ok(refused.length > 0, 'the server never refused a line of ANNA\'s');
  assert.ok(refused.every((after) => Number(after) > 0), 'a 429 without Retry-After');
  const progress = () => progressShape(readOrEmpty(path.join(room, 'Progress')).toString('latin1'));
  const annas = () => progress().split(/(?<=\r\n)/).filter((line) => !line.startsWith('PUPIL ')).join('');
  await eventually(() => annas() === twoDrills, 'every line of ANNA\'s in Progress, in order', 120000);
  assert.equal(progress().split(/(?<=\r\n)/).filter((line) => line.startsWith('PUPIL ')).join(''), classLines.join(''));
  await eventually(async () => (await page.evaluate(() => numbo.outbox.waiting())) === 0, 'the outbox empty');
  assert.deepEqual(problems, [], 'errors or policy violations on the page');
  fs.rmSync(work, { recursive: true, force: true });
});
