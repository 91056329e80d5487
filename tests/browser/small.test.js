// Small things of the drill page: Alt+Enter turns full screen on and off, as
// in the window, without typing Enter into the program; a speaker that the
// browser will not start leaves the console quiet while the drill plays its
// sounds.
import test from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launch, watchPage } from './support.js';
import { whenWaitingForKey } from './play.js';

const WEB = process.env.NUMBO_WEB_DIR;

async function press(page, keys) {
  for (const key of keys) {
    await whenWaitingForKey(page);
    await page.keyboard.press(key);
  }
}

const nameRow = (page) => page.evaluate(() => (document.getElementById('screen-text').textContent.split('\n')[16] || '').trim());

// The page writes the screen's words into the hidden text a moment after the
// picture changed (announce.js): waits until the name row reads `name`, as a
// screen reader would; answers the row as it reads at the end.
async function nameRowShows(page, name) {
  await page.waitForFunction((want) => {
    const row = document.getElementById('screen-text').textContent.split('\n')[16];
    return row !== undefined && row.trim() === want;
  }, name, { timeout: 5000 }).catch(() => {});
  return nameRow(page);
}

test('small things of the drill page', { timeout: 120000 }, async (t) => {
  const server = await startServer(WEB);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.close();
  });

  await t.test('Alt+Enter toggles full screen and types nothing', async () => {
    const page = await browser.newPage();
    const problems = [];
    watchPage(page, problems);
    await page.goto(server.url + 'drill.html');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    await press(page, ['p', 'i', 'a']);
    await whenWaitingForKey(page);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
    // Enter would have signed PIA on, who is not on the list: a warning.
    // A Backspace after the two Alt+Enter shortens the name only if the
    // name field still has the keys, so the hidden text is read after
    // everything the Alt+Enter presses could have done.
    assert.equal(await nameRowShows(page, 'pia'), 'pia');
    await press(page, ['Backspace']);
    assert.equal(await nameRowShows(page, 'pi'), 'pi');
    assert.doesNotMatch(await page.textContent('#screen-text'), /WARNING/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  await t.test('a speaker the browser will not start says nothing in the console', async () => {
    const page = await browser.newPage();
    const said = [];
    page.on('console', (message) => {
      if (['error', 'warning'].includes(message.type())) said.push(message.type() + ': ' + message.text());
    });
    page.on('pageerror', (error) => said.push('page error: ' + error.message));
    await page.addInitScript(() => {
      const Real = window.AudioContext;
      window.__resumes = 0;
      window.AudioContext = class extends Real {
        resume() {
          window.__resumes++;
          return Promise.reject(new DOMException('The AudioContext was not allowed to start.', 'NotAllowedError'));
        }
      };
    });
    await page.goto(server.url + 'drill.html');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    // A pupil not on the list drills with the default settings, sound
    // included: any answer plays the chirp or a tune.
    await press(page, ['z', 'o', 'e', 'Enter', 'Enter', '1']);
    // The drill's first problem, said in words (the hidden text of the
    // graphics screen), then an answer: its sound asks the speaker to
    // start, and once the program is back at the keyboard the sound is over.
    await page.waitForFunction(() => / plus \d+$/.test(document.getElementById('screen-text').textContent), null,
      { timeout: 15000 });
    await press(page, ['5']);
    await page.waitForFunction(() => window.__resumes > 0, null, { timeout: 15000 });
    await whenWaitingForKey(page);
    assert.deepEqual(said.filter((s) => !/status of 404/.test(s)), []);
    await page.close();
  });
});
