// A pupil on a tablet: an emulated touch device with no keyboard (narrow
// portrait screen, touch only). The key pad under the picture alone
// completes a drill; the name is typed on the device's own keyboard, which
// the pad's keyboard button brings up. The same presses through
// numbo-headless give the pictures and the Progress lines to compare.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { SOURCE, startServer, launch, watchPage, tempDir, runHeadless } from './support.js';
import { see, whenWaitingForKey } from './play.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
const SCREENS = process.env.NUMBO_SCREENS;

test('the key pad alone completes a drill on a touch screen', { timeout: 180000 }, async (t) => {
  const work = tempDir('numbo-touch-');
  const failures = path.join(work, 'differences');
  const room = path.join(work, 'room');
  fs.mkdirSync(room);
  fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(room, 'numbo.hlp'));
  assert.equal(runHeadless(HEADLESS, 'setup', room, path.join(SOURCE, 'tests/acceptance/prep.keys'), path.join(work, 'prep')).code, 0);
  fs.rmSync(path.join(room, 'numbo.lck'), { force: true });
  const prepared = fs.readFileSync(path.join(room, 'numbo.cfg'));
  // ANNA's ten sorted problems 0+0 ... 9+0, all answered right.
  const answers = '0123456789';
  const keys = path.join(work, 'touch.keys');
  fs.writeFileSync(keys, `snap signon\ntype anna\nkey Enter\nsnap menu\ntype 1\nsnap problem1\n` +
    [...answers].map((d) => `type ${d}\n`).join('') + 'snap menu-again\n');
  const out = path.join(work, 'out');
  assert.equal(runHeadless(HEADLESS, 'drill', room, keys, out).code, 90); // the script ends at the menu

  const server = await startServer(WEB);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const context = await browser.newContext({
    viewport: { width: 390, height: 780 },
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true,
  });
  const problems = [];
  const page = await context.newPage();
  watchPage(page, problems);
  await page.goto(server.url + 'drill.html');
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  assert.ok(await page.isVisible('#keypad'), 'no key pad on a touch screen');
  const box = await page.locator('#keypad button[data-key="5"]').boundingBox();
  assert.ok(box.width >= 44 && box.height >= 44, `the key pad's buttons are too small for a finger: ${box.width} x ${box.height}`);

  await page.setInputFiles('#import-file', { name: 'numbo.cfg', mimeType: 'application/octet-stream', buffer: prepared });
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Imported'));
  await see(page, out, 'signon', 'touch', failures);
  if (SCREENS) await page.screenshot({ path: path.join(SCREENS, 'touch-keypad.png') });

  const tap = async (key) => {
    await whenWaitingForKey(page);
    await page.tap(`#keypad button[data-key="${key}"]`);
  };
  // The name on the device's keyboard, then Enter on the pad.
  await page.tap('#keyboard');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
  for (const ch of 'anna') {
    await whenWaitingForKey(page);
    await page.keyboard.type(ch);
  }
  await tap('Enter');
  await see(page, out, 'menu', 'touch', failures);
  await tap('1');
  await see(page, out, 'problem1', 'touch', failures);
  for (const digit of answers) await tap(digit);
  await see(page, out, 'menu-again', 'touch', failures);

  const stored = Buffer.from(await page.evaluate(() => numbo.storage.read('Progress').then((b) => Array.from(b))));
  const shape = (b) => b.toString('latin1').replace(/ at \d{1,2}:\d{2}:\d{2}/g, ' at T').replace(/ on \d{4}\/\d{2}\/\d{2}/g, ' on D')
    .replace(/ELAPSED TIME= [^\r\n]*/g, 'ELAPSED');
  assert.equal(shape(stored), shape(fs.readFileSync(path.join(room, 'Progress'))));
  assert.match(stored.toString('latin1'), /finished {2}10 problems at .* with {3}0 {3}repeats/);
  assert.deepEqual(problems, [], 'errors or policy violations on the page');
  fs.rmSync(work, { recursive: true, force: true });
});
