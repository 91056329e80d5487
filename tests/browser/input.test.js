// A pupil on a tablet types her name on the device's own keyboard (the key
// pad's ABC key brings it up), and the word arrives at once: a paste,
// predictive text, swipe typing or autofill commits "pia" in one go, or an
// input method composes it (p, pi, pia) and then commits. The name field
// must show PIA, and PIA must sign on with her own settings (the menu, with
// no "not found" warning), as numbo-headless shows for the same name typed
// a letter at a time. Served by a plain web server and by numbo-server.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, watchPage, tempDir } from './support.js';
import { see, whenWaitingForKey } from './play.js';
import { prepareClassroom, drillPictures, serveClassroom } from './classroom.js';

// Ways a whole word reaches the text field at once.
const COMMITS = {
  // One input of the whole word: what a paste, predictive text and autofill give.
  'a committed word': async (page) => {
    await page.keyboard.insertText('pia');
  },
  // An input method's composition, then its commit.
  'an input method\'s composition': async (page, context) => {
    const cdp = await context.newCDPSession(page);
    for (const text of ['p', 'pi', 'pia']) {
      await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
    }
    await cdp.send('Input.insertText', { text: 'pia' });
    await cdp.detach();
  },
};

for (const mode of ['web', 'server']) {
  test(`a name that arrives at once on a tablet signs the pupil on (${mode})`, { timeout: 180000 }, async (t) => {
    const work = tempDir('numbo-input-');
    const failures = path.join(work, 'differences');
    const { room, roster } = prepareClassroom(work);
    const out = drillPictures(work, room, 'pia', 'snap signon\ntype pia\nsnap typed\nkey Enter\nsnap menu\n');
    const site = await serveClassroom(mode, room, roster);
    const browser = await launch();
    t.after(async () => {
      await browser.close();
      await site.close();
    });

    for (const [how, commit] of Object.entries(COMMITS)) {
      const context = await browser.newContext({
        viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
      });
      const problems = [];
      const page = await context.newPage();
      watchPage(page, problems, site.expected);
      await page.goto(site.url + 'drill.html');
      await site.setUp(page);
      await page.reload();
      await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
      await see(page, out, 'signon', mode + ' ' + how, failures);

      await page.tap('#keyboard');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'typing', how);
      await whenWaitingForKey(page);
      await commit(page, context);
      await see(page, out, 'typed', mode + ' ' + how, failures);
      await whenWaitingForKey(page);
      await page.tap('#keypad button[data-key="Enter"]');
      await see(page, out, 'menu', mode + ' ' + how, failures);
      assert.deepEqual(problems, [], how + ': errors or policy violations on the page');
      await context.close();
    }
    fs.rmSync(work, { recursive: true, force: true });
  });
}
