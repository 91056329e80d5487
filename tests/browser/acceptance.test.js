// Acceptance in a real browser, as a person would use the pages: Debian's
// chromium, headless, served with the classroom server's Content-Security-
// Policy, typed at with real key events (the key scripts of the window
// acceptance run, tests/acceptance):
//   1. ANNA signs on in drill.html and does 10 Addition problems with one
//      wrong answer; the tab is closed without leaving the program;
//   2. the teacher adds BEN in setup.html, changes a setting and saves; the
//      page is reloaded in the middle of the session and shows the saved
//      list; a change left unsaved makes the browser ask before the page
//      goes; the teacher leaves;
//   3. BEN signs on with his new name in a drill.html opened before the
//      teacher saved, starts a drill and ends the program, which the page
//      then says.
// The same scripts run through numbo-headless on a classroom folder of its
// own; every picture must come up on the canvas pixel for pixel (see
// play.js for blinking and the timer bar), and numbo.cfg and Progress, read
// back through the page's Export, must be those of the headless runs byte
// for byte (Progress with its clock readings left out).
//
// NUMBO_WEB_DIR: the built pages (scripts/build-web.sh); NUMBO_HEADLESS: the
// numbo-headless program. NUMBO_SCREENS: a folder for screenshots (optional).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { SOURCE, startServer, launch, watchPage, tempDir, runHeadless } from './support.js';
import { play, see } from './play.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
const SCREENS = process.env.NUMBO_SCREENS;
const KEYS = path.join(SOURCE, 'tests/acceptance');
const HERE = path.join(SOURCE, 'tests/browser');

// Progress with the clock readings taken out: the headless runs keep a
// virtual clock, the page the wall clock.
function progressShape(bytes) {
  return bytes.toString('latin1')
    .replace(/ at \d{1,2}:\d{2}:\d{2}/g, ' at H:MM:SS')
    .replace(/ on \d{4}\/\d{2}\/\d{2}/g, ' on YYYY/MM/DD')
    .replace(/ELAPSED TIME= [^\r\n]*/g, 'ELAPSED TIME= T');
}

// Clicks Export and collects its downloads: { name: Buffer }.
async function exportFiles(page, expected) {
  const files = {};
  const got = new Promise((resolve) => {
    page.on('download', async (download) => {
      files[download.suggestedFilename()] = fs.readFileSync(await download.path());
      if (Object.keys(files).length === expected) resolve();
    });
  });
  await page.click('#export');
  await Promise.race([got, new Promise((_, reject) => setTimeout(() => reject(new Error('Export gave no downloads')), 10000))]);
  return files;
}

async function openPage(context, url, problems) {
  const page = await context.newPage();
  watchPage(page, problems);
  await page.goto(url);
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  return page;
}

async function screenshot(page, name) {
  if (!SCREENS) return;
  fs.mkdirSync(SCREENS, { recursive: true });
  await page.screenshot({ path: path.join(SCREENS, name + '.png') });
}

test('a pupil drills, the teacher adds a pupil, the new pupil signs on', { timeout: 300000 }, async (t) => {
  assert.ok(WEB && fs.existsSync(path.join(WEB, 'drill.html')), 'NUMBO_WEB_DIR holds no built pages');
  assert.ok(HEADLESS && fs.existsSync(HEADLESS), 'NUMBO_HEADLESS names no numbo-headless');

  const work = tempDir('numbo-browser-');
  const failures = path.join(work, 'differences');
  const room = path.join(work, 'headless-room');
  fs.mkdirSync(room);
  fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(room, 'numbo.hlp'));
  // The teacher's preparation (numbo-headless only): ANNA with a drill that
  // is the same on every run; the browser gets the list through Import.
  const prep = runHeadless(HEADLESS, 'setup', room, path.join(KEYS, 'prep.keys'), path.join(work, 'prep-out'));
  assert.equal(prep.code, 0, prep.stderr);
  fs.rmSync(path.join(room, 'numbo.lck'), { force: true });
  const prepared = path.join(work, 'prepared.cfg');
  fs.copyFileSync(path.join(room, 'numbo.cfg'), prepared);

  const headless = (name, program, keys, extra = []) => {
    const out = path.join(work, 'headless-' + name);
    const run = runHeadless(HEADLESS, program, room, keys, out, extra);
    assert.equal(run.code, 0, `numbo-headless ${program} ${name}: ${run.stderr}`);
    fs.rmSync(path.join(room, 'numbo.lck'), { force: true });
    return out;
  };

  const server = await startServer(WEB);
  const browser = await launch();
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1000, height: 820 } });
  const problems = [];
  t.after(async () => {
    await browser.close();
    await server.close();
  });

  await t.test('ANNA drills; her lines survive the closed tab', async () => {
    const out = headless('anna', 'drill', path.join(KEYS, 'anna.keys'), ['--snap-waits', '2000']);
    const page = await openPage(context, server.url + 'drill.html', problems);
    await page.setInputFiles('#import-file', { name: 'numbo.cfg', mimeType: 'application/octet-stream', buffer: fs.readFileSync(prepared) });
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Imported'));
    await play(page, path.join(KEYS, 'anna.keys'), out, 'anna', {
      until: 'menu-again',
      failures,
      at: {
        signon: () => screenshot(page, 'drill-signon'),
        hint: () => screenshot(page, 'drill-hint'),
      },
    });
    // The drill is over and back at the menu: the tab goes without a word.
    await page.close();

    const again = await openPage(context, server.url + 'drill.html', problems);
    const files = await exportFiles(again, 2);
    assert.deepEqual(files['numbo.cfg'], fs.readFileSync(prepared), 'numbo.cfg is not the imported list');
    assert.equal(progressShape(files.Progress), progressShape(fs.readFileSync(path.join(room, 'Progress'))));
    assert.match(files.Progress.toString('latin1'), /^ANNA : Addition \[0\/9\/0\/9\/10\/1\/0\/0\] at /);
    const d = new Date();
    const today = `${d.getFullYear()}/${String(d.getMonth() + 1).padStart(2, '0')}/${String(d.getDate()).padStart(2, '0')}`;
    assert.ok(files.Progress.toString('latin1').includes(` on ${today}\r\n`), 'no start line carries today\'s date');
    assert.ok(!/[^\r]\n/.test(files.Progress.toString('latin1')), 'a Progress line does not end in CR LF');
    await again.close();
  });

  // A pupil's page that sits at the sign-on screen while the teacher saves:
  // the list it reads when BEN signs on is the saved one.
  let waiting = null;

  await t.test('the teacher adds BEN and saves; a reload keeps the saved list', async () => {
    waiting = await openPage(context, server.url + 'drill.html', problems);
    const out = headless('teacher', 'setup', path.join(KEYS, 'teacher.keys'));
    const afterKeys = path.join(HERE, 'teacher-after-reload.keys');
    const after = headless('teacher-after', 'setup', afterKeys);
    const page = await openPage(context, server.url + 'setup.html', problems);
    await play(page, path.join(KEYS, 'teacher.keys'), out, 'teacher', { until: 'list-saved', failures });
    await screenshot(page, 'setup-student-list');

    // Saved: the page goes and comes back without asking.
    let asked = 0;
    let answered = () => {};
    page.on('dialog', async (dialog) => {
      if (dialog.type() === 'beforeunload') asked++;
      await dialog.dismiss();
      answered();
    });
    await page.reload();
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    assert.equal(asked, 0, 'the page asked before leaving a saved list');

    await play(page, afterKeys, after, 'teacher-after', {
      failures,
      at: {
        // CARL is added but not saved: closing the page asks first, and
        // staying keeps the program as it was.
        'list-unsaved': async () => {
          const question = new Promise((resolve) => (answered = resolve));
          await page.close({ runBeforeUnload: true });
          await Promise.race([question, new Promise((resolve) => setTimeout(resolve, 10000))]);
          assert.equal(asked, 1, 'the page did not ask before leaving unsaved changes');
          assert.equal(page.isClosed(), false);
          await see(page, after, 'list-unsaved', 'teacher-after', failures);
        },
      },
    });
    await page.waitForSelector('#message:not([hidden])');
    assert.match(await page.textContent('#message'), /Numbo has ended/);

    const files = await exportFiles(page, 2);
    assert.deepEqual(files['numbo.cfg'], fs.readFileSync(path.join(room, 'numbo.cfg')), 'numbo.cfg differs from the headless run\'s');
    assert.equal(files['numbo.cfg'].length, 3 * 117);
    const cfx = await page.evaluate(() => numbo.storage.read('numbo.cfx').then((b) => b && Array.from(b)));
    assert.deepEqual(Buffer.from(cfx), fs.readFileSync(prepared), 'numbo.cfx is not the list before the save');
    await page.close({ runBeforeUnload: true });
  });

  await t.test('BEN signs on with his new name; the page says when the program ends', async () => {
    const out = headless('ben', 'drill', path.join(KEYS, 'ben.keys'), ['--snap-waits', '2000']);
    const page = waiting;
    await page.bringToFront();
    await play(page, path.join(KEYS, 'ben.keys'), out, 'ben', { failures });
    await page.waitForSelector('#message:not([hidden])');
    assert.match(await page.textContent('#message'), /Numbo has ended/);
    assert.equal(await page.isVisible('#screen'), false);

    const files = await exportFiles(page, 2);
    assert.equal(progressShape(files.Progress), progressShape(fs.readFileSync(path.join(room, 'Progress'))));
    assert.match(files.Progress.toString('latin1'), /\r\nBEN : Addition \[0\/9\/0\/9\/10\/0\/5\/2\] at /);

    // Start again: the program runs anew.
    await page.click('#restart');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    await see(page, out, 'signon', 'ben-again', failures);
    await page.close();
  });

  assert.deepEqual(problems, [], 'errors or policy violations on the pages');
  fs.rmSync(work, { recursive: true, force: true });
});
