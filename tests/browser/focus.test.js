// Where the focus is, for a keyboard-only or blind teacher and pupil: on the
// picture once the program runs (both pages, on a plain web server and on
// numbo-server), on the picture after the teacher's password, in the
// password field with the ended session said as an alert when the session
// ends in the editor, and on the picture again after logging in again.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { EXPECTED_ANSWERS, startServer, launch, watchPage, tempDir } from './support.js';
import { PASSWORD, setPassword, startNumboServer } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;

const ANSWERS = [
  ...EXPECTED_ANSWERS,
  { path: '/api/lock', status: 401 },
  { path: '/api/lock', status: 409 },
  { path: '/api/file/numbo.cfg', status: 404 },
];

const focused = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);
const picturePicked = (page) => page.waitForFunction(() => document.activeElement === document.getElementById('screen'), undefined, { timeout: 10000 });

test('the picture has the focus once the program runs', { timeout: 120000 }, async (t) => {
  const work = tempDir('numbo-focus-');
  const room = path.join(work, 'room');
  fs.mkdirSync(room);
  setPassword(room);
  const plain = await startServer(WEB);
  const numbo = await startNumboServer(room, WEB);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await plain.close();
    await numbo.stop();
    fs.rmSync(work, { recursive: true, force: true });
  });
  const problems = [];
  for (const [mode, url] of [['web server', plain.url], ['numbo-server', numbo.url]]) {
    for (const program of ['drill', 'setup']) {
      const context = await browser.newContext();
      const page = await context.newPage();
      watchPage(page, problems, ANSWERS);
      await page.goto(url + program + '.html');
      if (mode === 'numbo-server' && program === 'setup') {
        await page.waitForSelector('#login:not([hidden])');
        assert.equal(await focused(page), 'password', 'the password form has no focus');
        await page.keyboard.type(PASSWORD);
        await page.keyboard.press('Enter');
      }
      await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
      await picturePicked(page).catch(async () => {
        assert.fail(`${program}.html (${mode}): the focus is on ${await focused(page) || 'the page'}, not the picture`);
      });
      await page.close({ runBeforeUnload: true });
      await context.close();
    }
  }
  assert.deepEqual(problems, [], 'errors or policy violations on the pages');
});

test('a session that ends in the editor is an alert with the focus in the password field', { timeout: 120000 }, async (t) => {
  const work = tempDir('numbo-focus-session-');
  const room = path.join(work, 'room');
  fs.mkdirSync(room);
  setPassword(room);
  const server = await startNumboServer(room, WEB);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.stop();
    fs.rmSync(work, { recursive: true, force: true });
  });
  const problems = [];
  const context = await browser.newContext();
  const page = await context.newPage();
  watchPage(page, problems, ANSWERS);
  await page.goto(server.url + 'setup.html');
  await page.waitForSelector('#login:not([hidden])');
  await page.fill('#password', PASSWORD);
  await page.press('#password', 'Enter');
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  await picturePicked(page);

  // Logged out in another tab: the editor's next renewal finds the session over.
  const other = await context.newPage();
  watchPage(other, problems, ANSWERS);
  await other.goto(server.url + 'setup.html');
  await other.waitForSelector('#logout:not([hidden])');
  await other.click('#logout');
  await other.waitForURL(/index\.html$/);
  await other.close();

  await page.waitForSelector('#login:not([hidden])', { timeout: 30000 });
  const alert = page.getByRole('alert').filter({ hasText: 'session has ended' });
  assert.equal(await alert.count(), 1, 'the ended session is not an alert');
  assert.equal(await focused(page), 'password', 'the password field has no focus');
  await page.keyboard.type(PASSWORD);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#login', { state: 'hidden' });
  await picturePicked(page);
  await page.close({ runBeforeUnload: true });
  assert.deepEqual(problems, [], 'errors or policy violations on the page');
});
