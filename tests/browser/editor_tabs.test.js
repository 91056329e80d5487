// The teacher's editor on numbo-server, in tabs of one browser (one
// session):
//   1. the editor's lock belongs to one page: a second tab shows the
//      program's own "already open" warning, as a second desktop editor
//      would; closing it leaves the first tab's lock, a reload of the first
//      tab keeps it, and the first tab's save goes through;
//   2. the session ends while the editor is open (logged out in another
//      tab): the page says so and keeps the list, the password field has
//      the keys and none of them reaches the program; after the password
//      the editor goes on and its save goes through.
// Pictures are numbo-headless's, as in server.test.js.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { SOURCE, EXPECTED_ANSWERS, launch, watchPage, tempDir, runHeadless } from './support.js';
import { play, see, whenWaitingForKey } from './play.js';
import { PASSWORD, setPassword, startNumboServer, holdDesktopLock, eventually } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
const TEACHER_KEYS = path.join(SOURCE, 'tests/acceptance/teacher.keys');

const ANSWERS = [
  ...EXPECTED_ANSWERS,
  { path: '/api/lock', status: 401 },
  { path: '/api/lock', status: 409 },
  { path: '/api/file/numbo.cfg', status: 404 },
];

function headlessRoom(work, name) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(dir, 'numbo.hlp'));
  return dir;
}

function headless(dir, out, keys) {
  const run = runHeadless(HEADLESS, 'setup', dir, keys, out);
  assert.equal(run.code, 0, `numbo-headless setup: ${run.stderr}`);
  fs.rmSync(path.join(dir, 'numbo.lck'), { force: true });
  return out;
}

async function logIn(page) {
  await page.waitForSelector('#login:not([hidden])');
  await page.fill('#password', PASSWORD);
  await page.press('#password', 'Enter');
}

async function setUp(t, prefix) {
  assert.ok(WEB && fs.existsSync(path.join(WEB, 'setup.html')), 'NUMBO_WEB_DIR holds no built pages');
  const work = tempDir(prefix);
  const room = path.join(work, 'room');
  fs.mkdirSync(room);
  setPassword(room);
  const ref = headlessRoom(work, 'ref');
  const teacherOut = headless(ref, path.join(work, 'teacher'), TEACHER_KEYS);
  const server = await startNumboServer(room, WEB);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const context = await browser.newContext({ viewport: { width: 1000, height: 820 } });
  return { work, room, ref, teacherOut, server, context, failures: path.join(work, 'differences') };
}

test('a second tab of the same teacher finds the list open; the first keeps it and saves', { timeout: 180000 }, async (t) => {
  const { work, room, ref, teacherOut, server, context, failures } = await setUp(t, 'numbo-tabs-');
  // The program's warning, as a second desktop editor sees it.
  const busyRoom = headlessRoom(work, 'busy');
  const busyKeys = path.join(work, 'busy.keys');
  fs.writeFileSync(busyKeys, 'snap busy\nkey Esc\n');
  const lock = await holdDesktopLock(busyRoom);
  const busyOut = headless(busyRoom, path.join(work, 'busy-out'), busyKeys);
  await lock.release();
  const problems = [];

  const first = await context.newPage();
  watchPage(first, problems, ANSWERS);
  await first.goto(server.url + 'setup.html');
  await logIn(first);
  await see(first, teacherOut, 'intro', 'first-tab', failures);

  const second = await context.newPage();
  watchPage(second, problems, ANSWERS);
  await second.goto(server.url + 'setup.html');
  await see(second, busyOut, 'busy', 'second-tab', failures);
  assert.equal(await second.isVisible('#login'), false, 'the same session asked for the password again');
  await second.close({ runBeforeUnload: true });

  // A reload of the first tab: the editor opens again, not the warning.
  await first.reload();
  await first.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  await see(first, teacherOut, 'intro', 'first-tab-reloaded', failures);
  await play(first, TEACHER_KEYS, teacherOut, 'first-tab', { failures, from: 'intro' });
  await first.waitForSelector('#message:not([hidden])');
  assert.deepEqual(fs.readFileSync(path.join(room, 'numbo.cfg')), fs.readFileSync(path.join(ref, 'numbo.cfg')));
  await first.close({ runBeforeUnload: true });
  assert.deepEqual(problems, [], 'errors or policy violations on the pages');
  fs.rmSync(work, { recursive: true, force: true });
});

test('the session ends in the editor: the keys go to the password form, not to the program', { timeout: 180000 }, async (t) => {
  const { work, room, ref, teacherOut, server, context, failures } = await setUp(t, 'numbo-session-end-');
  const problems = [];
  const page = await context.newPage();
  watchPage(page, problems, ANSWERS);
  const logins = [];
  const marks = [];
  page.on('request', (r) => {
    if (r.url().endsWith('/api/login')) logins.push(r.postData());
    if (r.url().includes('/api/hello?mark=')) marks.push(r.url());
  });
  await page.goto(server.url + 'setup.html');
  const loginSent = page.waitForRequest((r) => r.url().endsWith('/api/login'));
  await logIn(page);
  await loginSent;
  assert.equal(logins.length, 1);
  await play(page, TEACHER_KEYS, teacherOut, 'editor', { until: 'list', failures });

  // Log out in another tab of the browser (it finds the list open).
  const other = await context.newPage();
  watchPage(other, problems, ANSWERS);
  await other.goto(server.url + 'setup.html');
  await other.waitForSelector('#logout:not([hidden])');
  await other.click('#logout');
  await other.waitForURL(/index\.html$/);
  await other.close();

  // The editor's next renewal finds the session over.
  await page.waitForSelector('#login:not([hidden])', { timeout: 30000 });
  assert.match(await page.textContent('#login-text'), /session has ended\. The list on show is kept/);
  assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.id), 'password');
  // Keys typed now stay with the form, never reach the program.
  for (const key of ['ArrowDown', 'Escape']) await page.keyboard.press(key);
  // A request of the page's own after the keys: a login they had sent
  // would have gone before it.
  await page.evaluate(() => fetch('api/hello?mark=after-keys').then(() => {}));
  await eventually(() => marks.length === 1, 'the page\'s request after the keys');
  assert.equal(logins.length, 1);
  // (The list on show as it was, once its blinking highlight is in phase.)
  await see(page, teacherOut, 'list', 'keys-kept-from-the-program', failures);

  // The password, Enter: logged in again.
  await page.keyboard.type(PASSWORD);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#login', { state: 'hidden' });
  await eventually(() => logins.length > 1, 'the password sent');
  assert.deepEqual(logins.slice(1), [PASSWORD]);
  await eventually(() => spawnSync('flock', ['--nonblock', path.join(room, 'numbo.lck'), 'true']).status !== 0,
    'the editor\'s lock taken again');
  // The editor goes on where it was; its save goes through.
  await whenWaitingForKey(page);
  await play(page, TEACHER_KEYS, teacherOut, 'editor', { failures, from: 'list' });
  await page.waitForSelector('#message:not([hidden])');
  assert.deepEqual(fs.readFileSync(path.join(room, 'numbo.cfg')), fs.readFileSync(path.join(ref, 'numbo.cfg')));
  await page.close({ runBeforeUnload: true });
  assert.deepEqual(problems, [], 'errors or policy violations on the pages');
  fs.rmSync(work, { recursive: true, force: true });
});
