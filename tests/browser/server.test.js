// The pages served by a real numbo-server (NUMBO_SERVER), on a scratch
// classroom folder with the teacher's password set, in Debian's chromium:
//   1. the full round: the teacher logs in to setup.html, adds BEN and saves;
//      numbo.cfg on the disk is the one numbo-headless makes from the same
//      keys; BEN drills in drill.html (a wrong answer, a hint picture) and
//      his Progress lines land in the folder; a desktop numbo-drill
//      (numbo-headless) on the same folder signs BEN on; the start page
//      links the report, which shows BEN's drill; Export gives the list;
//   2. the teacher's login: a wrong password, then the right one; too many
//      wrong ones; a server with no password; a desktop numbo-setup holding
//      the folder's lock makes the program show its own warning;
//   3. a save the server does not take (server down, session over, another
//      editor with the list, a list changed elsewhere) waits and asks, and
//      the teacher's list is saved in the end; Import replaces the list;
//   4. Progress lines written while the server is down (killed during a
//      drill) are kept in the browser and arrive, in order and once, when it
//      is back: with the page kept open, and with the tab closed and opened
//      again; a post the server refuses is dropped, not sent again; a list
//      the teacher saves reaches a pupil's page that stays open.
// Every canvas picture is compared with numbo-headless's, as in
// acceptance.test.js. NUMBO_SCREENS: a folder for screenshots (optional).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { SOURCE, EXPECTED_ANSWERS, launch, watchPage, tempDir, runHeadless, readPng, canvasDifference } from './support.js';
import { play, see, whenWaitingForKey } from './play.js';
import { PASSWORD, setPassword, startNumboServer, holdDesktopLock, eventually, readOrEmpty } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
const SCREENS = process.env.NUMBO_SCREENS;
const KEYS = path.join(SOURCE, 'tests/acceptance');
const TEACHER_KEYS = path.join(SOURCE, 'tests/browser/server-teacher.keys');

// Answers the pages expect from numbo-server, which chromium logs anyway:
// the teacher's first lock request before logging in, a wrong password, the
// folder without a list yet, a list open elsewhere, a server that is down.
const SERVER_ANSWERS = [
  ...EXPECTED_ANSWERS,
  { path: '/api/lock', status: 401 },
  { path: '/api/lock', status: 409 },
  { path: '/api/login', status: 401 },
  { path: '/api/login', status: 429 },
  { path: '/api/login', status: 503 },
  { path: '/api/file/numbo.cfg', status: 404 },
];
const DOWN = ['/api/progress', '/api/answers', '/api/lock', '/api/roster', '/api/file/numbo.cfg', '/api/login'].map((p) => ({
  path: p,
  status: 'none',
}));

// Progress without its clock readings (the headless runs keep a virtual clock).
function progressShape(bytes) {
  return bytes.toString('latin1')
    .replace(/ at \d{1,2}:\d{2}:\d{2}/g, ' at H:MM:SS')
    .replace(/ on \d{4}\/\d{2}\/\d{2}/g, ' on YYYY/MM/DD')
    .replace(/ELAPSED TIME= [^\r\n]*/g, 'ELAPSED TIME= T');
}

// A scratch classroom: the folder, its password, a work folder for the rest.
function classroom(prefix) {
  const work = tempDir(prefix);
  const room = path.join(work, 'room');
  fs.mkdirSync(room);
  setPassword(room);
  return { work, room };
}

// A headless classroom folder of its own, with the help file.
function headlessRoom(work, name) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(dir, 'numbo.hlp'));
  return dir;
}

function headless(work, dir, label, program, keys, extra = []) {
  const out = path.join(work, 'headless-' + label);
  const run = runHeadless(HEADLESS, program, dir, keys, out, extra);
  assert.equal(run.code, 0, `numbo-headless ${program} ${label}: ${run.stderr}`);
  fs.rmSync(path.join(dir, 'numbo.lck'), { force: true });
  return out;
}

// BEN's drill: ANNA's acceptance drill (ten sorted problems, 1+0 answered
// wrong first, then its hint picture) with his name.
function benDrillKeys(work) {
  const file = path.join(work, 'ben-drill.keys');
  fs.writeFileSync(file, fs.readFileSync(path.join(KEYS, 'anna.keys'), 'utf8').replace(/^type anna$/m, 'type ben'));
  return file;
}

async function screenshot(page, name) {
  if (!SCREENS) return;
  fs.mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: path.join(SCREENS, name + '.png') });
}

// A screenshot of the page while its canvas shows numbo-headless's picture
// NAME (not the blink phase with the highlighted line dark): the canvas must
// equal it just before and just after the shot. On a busy machine a shot may
// take longer than that phase; the last one is kept then, with a note.
async function pictureScreenshot(page, dir, picture, name) {
  if (!SCREENS) return;
  fs.mkdirSync(SCREENS, { recursive: true });
  const want = readPng(path.join(dir, picture + '.png'));
  let shot = null;
  let steady = false;
  for (let tries = 0; tries < 200 && !steady; tries++) {
    if ((await canvasDifference(page, want)).pixels !== 0) {
      await new Promise((r) => setTimeout(r, 10));
      continue;
    }
    shot = await page.screenshot();
    steady = (await canvasDifference(page, want)).pixels === 0;
  }
  if (!shot) shot = await page.screenshot();
  if (!steady) console.log(`note: the screenshot ${name} may show another blink phase than ${picture}`);
  fs.writeFileSync(path.join(SCREENS, name + '.png'), shot);
}

async function logIn(page, password = PASSWORD) {
  await page.waitForSelector('#login:not([hidden])');
  await page.fill('#password', password);
  await page.press('#password', 'Enter');
}

async function openDrill(context, url, problems, expected = SERVER_ANSWERS) {
  const page = await context.newPage();
  watchPage(page, problems, expected);
  await page.goto(url + 'drill.html');
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  return page;
}

function ensurePrograms() {
  assert.ok(WEB && fs.existsSync(path.join(WEB, 'setup.html')), 'NUMBO_WEB_DIR holds no built pages');
  assert.ok(HEADLESS && fs.existsSync(HEADLESS), 'NUMBO_HEADLESS names no numbo-headless');
  assert.ok(process.env.NUMBO_SERVER && fs.existsSync(process.env.NUMBO_SERVER), 'NUMBO_SERVER names no numbo-server');
}

test('the full round: the teacher saves BEN on numbo-server, BEN drills in the browser and on the desktop', { timeout: 240000 }, async (t) => {
  ensurePrograms();
  const { work, room } = classroom('numbo-server-round-');
  const failures = path.join(work, 'differences');
  // The same keys through numbo-headless on a folder of its own.
  const ref = headlessRoom(work, 'headless-room');
  const teacherOut = headless(work, ref, 'teacher', 'setup', TEACHER_KEYS);
  const drillKeys = benDrillKeys(work);
  const drillOut = headless(work, ref, 'ben-drill', 'drill', drillKeys, ['--snap-waits', '2000']);
  const progressAfterDrill = fs.readFileSync(path.join(ref, 'Progress'));
  const desktopOut = headless(work, ref, 'ben-desktop', 'drill', path.join(KEYS, 'ben.keys'), ['--snap-waits', '2000']);

  const server = await startNumboServer(room, WEB);
  const browser = await launch();
  const problems = [];
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const viewport = { width: 1000, height: 820 };

  // The teacher, on a machine of her own.
  const teacher = await browser.newContext({ viewport, acceptDownloads: true });
  const setup = await teacher.newPage();
  watchPage(setup, problems, SERVER_ANSWERS);
  await setup.goto(server.url + 'setup.html');
  await setup.waitForSelector('#login:not([hidden])');
  assert.equal(await setup.getAttribute('#password', 'type'), 'password');
  assert.equal(await setup.evaluate(() => numbo.host.isRunning()), false, 'the editor runs before the password');
  await screenshot(setup, 'server-login');
  await logIn(setup);
  await play(setup, TEACHER_KEYS, teacherOut, 'teacher', {
    failures,
    at: { 'list-saved': () => pictureScreenshot(setup, teacherOut, 'list-saved', 'server-student-list') },
  });
  await setup.waitForSelector('#message:not([hidden])');
  assert.deepEqual(fs.readFileSync(path.join(room, 'numbo.cfg')), fs.readFileSync(path.join(ref, 'numbo.cfg')),
    'numbo.cfg on the disk is not the one numbo-headless made');
  assert.deepEqual(fs.readFileSync(path.join(room, 'numbo.cfx')), fs.readFileSync(path.join(ref, 'numbo.cfx')),
    'numbo.cfx is not the list before the save');
  assert.ok(!fs.existsSync(path.join(room, 'Progress')));
  // Export gives the server's list.
  const exported = setup.waitForEvent('download');
  await setup.click('#export');
  assert.equal((await exported).suggestedFilename(), 'numbo.cfg');
  assert.deepEqual(fs.readFileSync(await (await exported).path()), fs.readFileSync(path.join(room, 'numbo.cfg')));

  // BEN, on a pupil's machine: no password; his lines reach the folder.
  const pupil = await browser.newContext({ viewport });
  const drill = await openDrill(pupil, server.url, problems);
  assert.equal(await drill.isVisible('#login'), false);
  assert.equal(await drill.isVisible('#export'), false, 'a pupil\'s page offers Export of the class\'s files');
  await play(drill, drillKeys, drillOut, 'ben-drill', {
    until: 'menu-again',
    failures,
    at: { hint: () => pictureScreenshot(drill, drillOut, 'hint', 'server-drill-hint') },
  });
  await eventually(() => progressShape(readOrEmpty(path.join(room, 'Progress'))) === progressShape(progressAfterDrill),
    'BEN\'s Progress lines in the folder');
  // The server answers once the lines are on its disk; the page forgets them then.
  await eventually(async () => (await drill.evaluate(() => numbo.outbox.waiting())) === 0, 'the outbox empty');
  assert.equal(await drill.evaluate(() => numbo.outbox.waiting()), 0);
  const lines = fs.readFileSync(path.join(room, 'Progress'), 'latin1');
  assert.match(lines, /^BEN : Addition \[0\/9\/0\/9\/10\/1\/0\/0\] at \d+:\d\d:\d\d on \d{4}\/\d\d\/\d\d\r\n {3}finished {2}10 problems/);
  await drill.close();

  // The start page links the report; the teacher's session opens it.
  const start = await teacher.newPage();
  watchPage(start, problems, SERVER_ANSWERS);
  await start.goto(server.url);
  await start.waitForSelector('#report:visible');
  assert.equal(await start.isVisible('.browser-only'), false);
  await screenshot(start, 'server-start');
  await Promise.all([start.waitForURL((url) => url.pathname === '/report'), start.click('#report')]);
  assert.match(new URL(start.url()).pathname, /^\/report$/);
  assert.match(await start.textContent('body'), /BEN/);
  await screenshot(start, 'server-report');
  const csv = await teacher.request.get(server.url + 'report.csv');
  assert.equal(csv.status(), 200);
  assert.match(await csv.text(), /BEN/);
  // Without the teacher's session, the report stays closed.
  const stranger = await pupil.newPage();
  const closed = await stranger.goto(server.url + 'report');
  assert.equal(closed.status(), 401);

  // A desktop numbo-drill on the server's folder knows BEN too: the same
  // pictures as on the headless folder, and its lines after the page's.
  const onDesktop = headless(work, room, 'ben-on-server-folder', 'drill', path.join(KEYS, 'ben.keys'), ['--snap-waits', '2000']);
  for (const name of ['signon', 'menu', 'wait-001', 'menu-again']) {
    assert.deepEqual(fs.readFileSync(path.join(onDesktop, name + '.png')), fs.readFileSync(path.join(desktopOut, name + '.png')),
      `the desktop drill's picture ${name} on the server's folder differs`);
  }
  assert.equal(progressShape(fs.readFileSync(path.join(room, 'Progress'))), progressShape(fs.readFileSync(path.join(ref, 'Progress'))));

  await setup.close({ runBeforeUnload: true });
  assert.deepEqual(problems, [], 'errors or policy violations on the pages');
  fs.rmSync(work, { recursive: true, force: true });
});

test('the teacher\'s login: wrong password, then right; too many; none set; a desktop editor\'s lock shows the warning', { timeout: 180000 }, async (t) => {
  ensurePrograms();
  const { work, room } = classroom('numbo-server-login-');
  const failures = path.join(work, 'differences');
  const noPassword = path.join(work, 'no-password');
  fs.mkdirSync(noPassword);
  // numbo-headless's pictures: the warning with the lock held elsewhere,
  // the editor's first picture on a folder without a list.
  const ref = headlessRoom(work, 'headless-room');
  const busyKeys = path.join(work, 'busy.keys');
  fs.writeFileSync(busyKeys, 'snap busy\nkey Esc\n');
  const refLock = await holdDesktopLock(ref);
  const busyOut = headless(work, ref, 'busy', 'setup', busyKeys);
  await refLock.release();
  const introOut = headless(work, ref, 'intro', 'setup', TEACHER_KEYS);

  const server = await startNumboServer(room, WEB);
  const bare = await startNumboServer(noPassword, WEB);
  const browser = await launch();
  const problems = [];
  let desktop = null;
  t.after(async () => {
    if (desktop) await desktop.release();
    await browser.close();
    await server.stop();
    await bare.stop();
  });
  const problem = (page) => page.waitForFunction(() => document.getElementById('login-problem').textContent !== '')
    .then(() => page.textContent('#login-problem'));

  await t.test('a wrong password is refused on the form; the right one starts the editor', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    watchPage(page, problems, SERVER_ANSWERS);
    await page.goto(server.url + 'setup.html');
    await logIn(page, 'not-the-password');
    assert.match(await problem(page), /^Wrong password/);
    assert.equal(await page.isVisible('#login'), true);
    assert.equal(await page.inputValue('#password'), '', 'the wrong password stays in the field');
    await logIn(page);
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    assert.equal(await page.isVisible('#login'), false);
    await see(page, introOut, 'intro', 'login', failures);
    // A second teacher's browser finds the list open: the program's warning.
    const other = await browser.newContext();
    const second = await other.newPage();
    watchPage(second, problems, SERVER_ANSWERS);
    await second.goto(server.url + 'setup.html');
    await logIn(second);
    await see(second, busyOut, 'busy', 'second-editor', failures);
    // (Pages closed as a person closes a tab: the editor's lock goes at once.
    // The browser stays open meanwhile, as it does for a closed tab: closing
    // the context at once would cancel the page's last request, and the lock
    // would go only when it lapses.)
    await second.close({ runBeforeUnload: true });
    await page.close({ runBeforeUnload: true });
    // (Well before the minute after which a lock that is not renewed lapses.)
    await eventually(() => spawnSync('flock', ['--nonblock', path.join(room, 'numbo.lck'), 'true']).status === 0,
      'the lock given up by the closed editor', 20000);
    await other.close();
    await context.close();
  });

  await t.test('a desktop numbo-setup holding the list shows the program\'s warning, until it is closed', async () => {
    desktop = await holdDesktopLock(room);
    const context = await browser.newContext();
    const page = await context.newPage();
    watchPage(page, problems, SERVER_ANSWERS);
    await page.goto(server.url + 'setup.html');
    await logIn(page);
    await see(page, busyOut, 'busy', 'desktop-lock', failures);
    await whenWaitingForKey(page);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#message:not([hidden])');
    await desktop.release();
    desktop = null;
    // Start again: the same session, no password; the editor opens.
    await page.click('#restart');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    assert.equal(await page.isVisible('#login'), false);
    await see(page, introOut, 'intro', 'after-desktop', failures);
    await page.close({ runBeforeUnload: true });
    await context.close();
  });

  await t.test('too many wrong passwords, and a server without a password, say so on the form', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    watchPage(page, problems, SERVER_ANSWERS);
    await page.goto(server.url + 'setup.html');
    let said = '';
    for (let i = 0; i < 8 && !/^Too many/.test(said); i++) {
      await logIn(page, 'wrong-password-' + i);
      said = await problem(page);
    }
    assert.match(said, /^Too many wrong passwords: wait a minute/);
    const none = await context.newPage();
    watchPage(none, problems, SERVER_ANSWERS);
    await none.goto(bare.url + 'setup.html');
    await logIn(none);
    assert.match(await problem(none), /^No teacher password is set on the server yet/);
    await context.close();
  });

  assert.deepEqual(problems, [], 'errors or policy violations on the pages');
  fs.rmSync(work, { recursive: true, force: true });
});

test('a save the server does not take waits and asks; the teacher\'s list is saved in the end', { timeout: 180000 }, async (t) => {
  ensurePrograms();
  const { work, room } = classroom('numbo-server-save-');
  const failures = path.join(work, 'differences');
  const teacherKeys = path.join(KEYS, 'teacher.keys');
  const ref = headlessRoom(work, 'headless-room');
  const teacherOut = headless(work, ref, 'teacher', 'setup', teacherKeys);

  let server = await startNumboServer(room, WEB);
  const port = server.port;
  const browser = await launch();
  const problems = [];
  let desktop = null;
  t.after(async () => {
    if (desktop) await desktop.release();
    await browser.close();
    await server.stop();
  });
  const context = await browser.newContext();
  const page = await context.newPage();
  // The save after the server's restart: no session, then the lock
  // elsewhere, then another list there.
  const saveAnswers = [{ path: '/api/roster', status: 401 }, { path: '/api/roster', status: 409 },
    { path: '/api/roster', status: 412 }];
  watchPage(page, problems, [...SERVER_ANSWERS, ...DOWN, ...saveAnswers]);
  await page.goto(server.url + 'setup.html');
  await logIn(page);
  await play(page, teacherKeys, teacherOut, 'teacher', { until: 'list-ben', failures });
  const defaultList = fs.readFileSync(path.join(room, 'numbo.cfg'));
  // Waits until the panel shows this title and a text that matches.
  const trouble = (title, text) => page.waitForFunction((want) => !document.getElementById('trouble').hidden &&
    document.getElementById('trouble-title').textContent === want[0] &&
    new RegExp(want[1]).test(document.getElementById('trouble-text').textContent), [title, text.source]);

  // The server goes down; the teacher saves: the page says so and waits.
  assert.equal((await server.stop()).code, 0);
  await whenWaitingForKey(page);
  await page.keyboard.press('s');
  await trouble('The list is not saved yet', /does not answer/);
  // Keys meanwhile stay out of the program.
  await page.keyboard.press('Escape');

  // Meanwhile a desktop numbo-setup saves CARL into the list, and a desktop
  // editor holds it; the server comes back (its sessions are gone).
  const carlKeys = path.join(work, 'carl.keys');
  fs.writeFileSync(carlKeys, 'key Enter\ntype a\ntype carl\nkey Enter\nkey F10\ntype s\nkey Enter\nkey Esc\n');
  headless(work, room, 'carl', 'setup', carlKeys);
  const carlList = fs.readFileSync(path.join(room, 'numbo.cfg'));
  assert.notDeepEqual(carlList, defaultList);
  desktop = await holdDesktopLock(room);
  server = await startNumboServer(room, WEB, port);

  // The page tries again by itself. The session ended with the server: the
  // password again.
  await page.waitForSelector('#login:not([hidden])');
  assert.match(await page.textContent('#login-text'), /session has ended/);
  await logIn(page);
  // The desktop editor holds the list: the teacher is told.
  await trouble('The list is not saved yet', /Another editor has the student list open/);
  assert.deepEqual(fs.readFileSync(path.join(room, 'numbo.cfg')), carlList);
  await desktop.release();
  desktop = null;
  await page.click('#trouble-retry');
  // The list on the server is not the one the page read (the save names it):
  // the teacher decides.
  await trouble('The list on the server was changed elsewhere', /Another editor saved a different list/);
  assert.deepEqual(fs.readFileSync(path.join(room, 'numbo.cfg')), carlList);
  const download = page.waitForEvent('download');
  await page.click('#trouble-download');
  assert.deepEqual(fs.readFileSync(await (await download).path()), fs.readFileSync(path.join(ref, 'numbo.cfg')),
    'Download does not give the list on show');
  await page.click('#trouble-retry');
  await see(page, teacherOut, 'saved', 'teacher-saved', failures);
  assert.equal(await page.isVisible('#trouble'), false);
  assert.deepEqual(fs.readFileSync(path.join(room, 'numbo.cfg')), fs.readFileSync(path.join(ref, 'numbo.cfg')),
    'the teacher\'s list is not the one saved');
  assert.deepEqual(fs.readFileSync(path.join(room, 'numbo.cfx')), carlList, 'numbo.cfx is not the list replaced');
  // The Esc typed while the page waited never reached the program.
  await whenWaitingForKey(page);
  await page.keyboard.press('Enter');
  await see(page, teacherOut, 'list-saved', 'teacher-saved', failures);
  await whenWaitingForKey(page);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#message:not([hidden])');

  // Import: a list from a file takes the server's list's place, and the
  // editor starts again on it, in the same session.
  const reloaded = page.waitForEvent('load');
  await page.setInputFiles('#import-file', { name: 'numbo.cfg', mimeType: 'application/octet-stream', buffer: carlList });
  await reloaded;
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  assert.equal(await page.isVisible('#login'), false);
  assert.deepEqual(fs.readFileSync(path.join(room, 'numbo.cfg')), carlList, 'Import did not reach the server');
  await page.close({ runBeforeUnload: true });

  assert.deepEqual(problems, [], 'errors or policy violations on the page');
  fs.rmSync(work, { recursive: true, force: true });
});

test('Progress lines written while the server is down arrive in order, once, when it is back', { timeout: 180000 }, async (t) => {
  ensurePrograms();
  const { work, room } = classroom('numbo-server-offline-');
  const failures = path.join(work, 'differences');
  // The list with BEN, made by the desktop editor; BEN's drill twice.
  headless(work, room, 'teacher', 'setup', TEACHER_KEYS);
  const ref = headlessRoom(work, 'headless-room');
  fs.copyFileSync(path.join(room, 'numbo.cfg'), path.join(ref, 'numbo.cfg'));
  const drillKeys = benDrillKeys(work);
  const drillOut = headless(work, ref, 'ben-drill', 'drill', drillKeys, ['--snap-waits', '2000']);
  const oneDrill = progressShape(fs.readFileSync(path.join(ref, 'Progress')));
  const startLine = oneDrill.slice(0, oneDrill.indexOf('\r\n') + 2);

  let server = await startNumboServer(room, WEB);
  const port = server.port;
  const browser = await launch();
  const problems = [];
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const context = await browser.newContext();
  const expected = [...SERVER_ANSWERS, ...DOWN];
  const progress = () => progressShape(readOrEmpty(path.join(room, 'Progress')));

  // One drill: the start line reaches the server; the server is killed;
  // the pupil finishes without a pause.
  const drillWithServerKilled = async (page, label, before) => {
    await play(page, drillKeys, drillOut, label, { until: 'problem1', failures });
    await eventually(async () => progress() === before + startLine && (await page.evaluate(() => numbo.outbox.waiting())) === 0,
      'the start line on the disk');
    await server.stop('SIGKILL');
    await play(page, drillKeys, drillOut, label + '-offline', { failures, until: 'menu-again', at: {}, from: 'problem1' });
    assert.equal(progress(), before + startLine, 'lines were written while the server was down');
    await eventually(async () => (await page.evaluate(() => numbo.outbox.waiting())) > 0, 'the finish lines kept');
  };

  await t.test('the page stays open: the lines go when the server is back', async () => {
    const page = await openDrill(context, server.url, problems, expected);
    await drillWithServerKilled(page, 'kept', '');
    server = await startNumboServer(room, WEB, port);
    await eventually(() => progress() === oneDrill, 'the kept lines on the disk', 40000);
    await eventually(async () => (await page.evaluate(() => numbo.outbox.waiting())) === 0, 'the outbox empty');
    await page.close();
  });

  await t.test('the tab is closed: the next page of the site sends the lines', async () => {
    const page = await openDrill(context, server.url, problems, expected);
    await drillWithServerKilled(page, 'closed', oneDrill);
    await page.close();
    server = await startNumboServer(room, WEB, port);
    const again = await openDrill(context, server.url, problems, expected);
    await eventually(() => progress() === oneDrill + oneDrill, 'the lines of the closed tab on the disk');
    await again.close();
  });

  await t.test('a list saved while a pupil\'s page is open reaches the page', async () => {
    const page = await openDrill(context, server.url, problems, expected);
    // A desktop numbo-setup adds CARL; the page looks again when it is
    // shown (and every 30 s): CARL signs on without the unknown-name warning.
    const carlKeys = path.join(work, 'carl.keys');
    fs.writeFileSync(carlKeys, 'key Enter\ntype a\ntype carl\nkey Enter\nkey F10\ntype s\nkey Enter\nkey Esc\n');
    headless(work, room, 'carl', 'setup', carlKeys);
    const carlRoom = headlessRoom(work, 'carl-room');
    fs.copyFileSync(path.join(room, 'numbo.cfg'), path.join(carlRoom, 'numbo.cfg'));
    const signOn = path.join(work, 'carl-sign-on.keys');
    fs.writeFileSync(signOn, 'snap signon\ntype carl\nkey Enter\nsnap menu\nkey Esc\n');
    const out = headless(work, carlRoom, 'carl-sign-on', 'drill', signOn);
    // The program takes the new list at its next look at the keyboard, once
    // the page has it (the storage tells its listeners in turn, the
    // program's first: it listens from the page's first read of the folder).
    await page.evaluate(() => numbo.storage.loadAll().then(() => numbo.storage.onChange(() => (window.__newList = true))));
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await page.waitForFunction(() => window.__newList === true, null, { timeout: 20000 });
    await play(page, signOn, out, 'carl-sign-on', { until: 'menu', failures });
    await page.close();
  });

  await t.test('a post the server refuses is dropped; the lines after it still go', async () => {
    const page = await openDrill(context, server.url, problems, [...expected, { path: '/api/progress', status: 400 }]);
    const before = fs.readFileSync(path.join(room, 'Progress'));
    const refused = [];
    page.on('console', (message) => {
      if (message.type() === 'error' && /refused Progress lines/.test(message.text())) refused.push(message.text());
    });
    // Both added at once (they may go in one post); resolved once both are kept.
    await page.evaluate(() => {
      const bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
      return Promise.all([numbo.outbox.add(bytes('BAD\x01LINE\r\n')), numbo.outbox.add(bytes('NEXT LINE\r\n'))]);
    });
    await eventually(async () => (await page.evaluate(() => numbo.outbox.waiting())) === 0, 'the outbox empty');
    assert.equal(fs.readFileSync(path.join(room, 'Progress'), 'latin1'), before.toString('latin1') + 'NEXT LINE\r\n');
    assert.equal(refused.length, 1, 'the refused lines were not logged once');
    const index = problems.findIndex((p) => /refused Progress lines/.test(p));
    if (index >= 0) problems.splice(index, 1);
    await page.close();
  });

  assert.deepEqual(problems, [], 'errors or policy violations on the pages');
  fs.rmSync(work, { recursive: true, force: true });
});
