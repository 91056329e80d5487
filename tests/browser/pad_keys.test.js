// A teacher on a tablet, touch only: the key pad and the device's keyboard
// alone add BEN in setup.html, change his Addition total and keep the edit
// with the pad's F10 (the key the edit screen's bar names), then save. On a
// plain web server and on numbo-server; every picture is numbo-headless's
// from the same presses, and the saved list is its numbo.cfg byte for byte.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { SOURCE, EXPECTED_ANSWERS, startServer, launch, watchPage, tempDir, runHeadless } from './support.js';
import { see, whenWaitingForKey } from './play.js';
import { PASSWORD, setPassword, startNumboServer } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;
const SCREENS = process.env.NUMBO_SCREENS;

// The presses: ['pad', KEY] a tap on the pad's key, ['abc', TEXT] letters on
// the device's keyboard, ['snap', NAME] a picture to compare.
const PRESSES = [
  ['snap', 'intro'], ['pad', 'Enter'], ['snap', 'list'], ['abc', 'a'], ['snap', 'ask-name'], ['abc', 'ben'],
  ['pad', 'Enter'], ['snap', 'edit'], ['pad', 'ArrowRight'], ['pad', 'ArrowRight'], ['pad', 'ArrowRight'],
  ['pad', 'ArrowRight'], ['pad', 'Enter'], ['snap', 'total-list'], ['pad', 'ArrowDown'], ['pad', 'Enter'],
  ['snap', 'changed'], ['pad', 'F10'], ['snap', 'list-ben'], ['abc', 's'], ['snap', 'saved'], ['pad', 'Enter'],
  ['snap', 'list-saved'],
];
const HEADLESS_KEYS = { Enter: 'Enter', ArrowRight: 'Right', ArrowDown: 'Down', F10: 'F10' };

function headlessScript() {
  return PRESSES.map(([how, what]) => (how === 'snap' ? `snap ${what}` : how === 'abc' ? `type ${what}` : `key ${HEADLESS_KEYS[what]}`))
    .join('\n') + '\nkey Esc\n';
}

const SERVER_ANSWERS = [...EXPECTED_ANSWERS, { path: '/api/lock', status: 401 }, { path: '/api/file/numbo.cfg', status: 404 }];

for (const mode of ['web server', 'numbo-server']) {
  test(`a touch-only teacher keeps an edit with the pad's F10 (${mode})`, { timeout: 180000 }, async (t) => {
    const work = tempDir('numbo-pad-keys-');
    const failures = path.join(work, 'differences');
    const ref = path.join(work, 'ref');
    fs.mkdirSync(ref);
    fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(ref, 'numbo.hlp'));
    const keys = path.join(work, 'pad.keys');
    fs.writeFileSync(keys, headlessScript());
    const out = path.join(work, 'out');
    const run = runHeadless(HEADLESS, 'setup', ref, keys, out);
    assert.equal(run.code, 0, run.stderr);
    const wanted = fs.readFileSync(path.join(ref, 'numbo.cfg'));

    const room = path.join(work, 'room');
    fs.mkdirSync(room);
    let server;
    if (mode === 'numbo-server') {
      setPassword(room);
      server = await startNumboServer(room, WEB);
    } else {
      server = await startServer(WEB);
    }
    const browser = await launch();
    t.after(async () => {
      await browser.close();
      await (server.stop ? server.stop() : server.close());
      fs.rmSync(work, { recursive: true, force: true });
    });
    const context = await browser.newContext({ viewport: { width: 820, height: 1180 }, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    const problems = [];
    watchPage(page, problems, SERVER_ANSWERS);
    await page.goto(server.url + 'setup.html');
    if (mode === 'numbo-server') {
      await page.waitForSelector('#login:not([hidden])');
      await page.tap('#password');
      await page.keyboard.type(PASSWORD);
      await page.tap('#login-button');
    }
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    assert.ok(await page.isVisible('#keypad button[data-key="F10"]'), 'the key pad has no F10');

    for (const [how, what] of PRESSES) {
      if (how === 'snap') {
        await see(page, out, what, `pad-${mode}`, failures);
        if (what === 'changed' && SCREENS && mode === 'web server') {
          fs.mkdirSync(SCREENS, { recursive: true });
          await page.screenshot({ path: path.join(SCREENS, 'keypad-f10.png') });
        }
      } else if (how === 'abc') {
        await page.tap('#keyboard');
        for (const ch of what) {
          await whenWaitingForKey(page);
          await page.keyboard.type(ch);
        }
      } else {
        await whenWaitingForKey(page);
        await page.tap(`#keypad button[data-key="${what}"]`);
      }
    }
    const saved = mode === 'numbo-server'
      ? fs.readFileSync(path.join(room, 'numbo.cfg'))
      : Buffer.from(await page.evaluate(() => numbo.storage.read('numbo.cfg').then((b) => Array.from(b))));
    assert.deepEqual(saved, wanted, 'the list saved is not the one with BEN\'s kept edit');
    await page.close({ runBeforeUnload: true });
    assert.deepEqual(problems, [], 'errors or policy violations on the page');
  });
}
