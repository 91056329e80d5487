// Keyboard-only and screen-reader use of the pages:
//   1. Tab and Shift+Tab move between the picture and the tool bar (the
//      programs have no use for Tab); the picture has the keys from the
//      start and has a name; keys typed at a tool bar button stay there;
//   2. the text of the text screen is in the page as text, and what a new
//      screen or window says is announced in a polite live region: the
//      sign-on screen, the "not found" warning, and on the drill's graphics
//      screen each problem in words and the verdict (ANNA drills with no
//      time limit);
//   3. a teacher moving through the student list and the edit screen hears
//      the entry and the value the highlight moves to.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launch, watchPage, tempDir } from './support.js';
import { whenWaitingForKey } from './play.js';
import { prepareClassroom, serveClassroom } from './classroom.js';

// Records every announcement added to the live region, from the page's start.
function listen(page) {
  return page.addInitScript(() => {
    window.__said = [];
    document.addEventListener('DOMContentLoaded', () => {
      const region = document.getElementById('announce');
      new MutationObserver((changes) => {
        for (const change of changes) for (const node of change.addedNodes) window.__said.push(node.textContent);
      }).observe(region, { childList: true });
    });
  });
}

// Waits until an announcement after the first `from` holds `words`; answers
// the announcements' count.
async function heard(page, words, from = 0) {
  try {
    const handle = await page.waitForFunction(({ words: w, from: f }) => {
      const at = window.__said.slice(f).findIndex((said) => said.includes(w));
      return at < 0 ? false : f + at + 1;
    }, { words, from }, { timeout: 15000 });
    return await handle.jsonValue();
  } catch (e) {
    const said = await page.evaluate(() => window.__said);
    throw new Error(`"${words}" was not announced after announcement ${from}; announced: ${JSON.stringify(said)}`);
  }
}

async function press(page, keys) {
  for (const key of keys) {
    await whenWaitingForKey(page);
    await page.keyboard.press(key);
  }
}

// A short name of the element with the focus.
const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e.id || (e.tagName === 'A' ? 'link ' + e.textContent : e.tagName);
});

async function openWithList(browser, site, name) {
  const page = await browser.newPage();
  const problems = [];
  watchPage(page, problems, site.expected);
  await listen(page);
  await page.goto(site.url + 'drill.html');
  await site.setUp(page);
  if (name !== 'drill.html') await page.goto(site.url + name);
  else await page.reload();
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  return { page, problems };
}

test('keyboard only and with a screen reader', { timeout: 180000 }, async (t) => {
  const work = tempDir('numbo-access-');
  const { room, roster } = prepareClassroom(work);
  const site = await serveClassroom('web', room, roster);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await site.close();
  });

  await t.test('Tab moves between the picture and the tool bar', async () => {
    const { page, problems } = await openWithList(browser, site, 'drill.html');
    assert.equal(await page.getByRole('application', { name: 'Numbo Drill screen' }).count(), 1, 'the picture has no name');
    assert.equal(await focused(page), 'screen', 'the picture does not have the keys at the start');
    const order = ['screen', 'link Numbo', 'link Teacher', 'fullscreen', 'keypad-toggle', 'export', 'import'];
    for (const next of order.slice(1)) {
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), next, 'Tab');
    }
    for (const previous of order.slice(0, -1).reverse()) {
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(page), previous, 'Shift+Tab');
    }
    // At a tool bar button, keys are the button's: Enter presses it, and
    // letters do not reach the name field.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'keypad-toggle');
    await page.keyboard.press('x');
    await page.keyboard.press('Enter');
    assert.equal(await page.isVisible('#keypad'), true, 'Enter did not press the focused button');
    await page.keyboard.press('Enter');
    assert.equal(await page.isVisible('#keypad'), false);
    for (let i = 0; i < 4; i++) await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'screen');
    await press(page, ['p', 'i', 'a']);
    await page.waitForFunction(() => document.getElementById('screen-text').textContent.split('\n')[16] !== undefined &&
      document.getElementById('screen-text').textContent.split('\n')[16].trim() === 'pia');
    assert.deepEqual(problems, []);
    await page.close();
  });

  await t.test('the screen\'s words are on the page, and what appears is announced', async () => {
    const { page, problems } = await openWithList(browser, site, 'drill.html');
    let count = await heard(page, 'What is Your Name?');
    const words = await page.textContent('#screen-text');
    for (const part of ['Numbotron v 3.5', 'Practice Makes Perfect: Add, Subtract and More', 'What is Your Name?',
      'F1-Help', 'Enter-Continue', 'Esc-Quit']) {
      assert.ok(words.includes(part), `the hidden text lacks "${part}": ${JSON.stringify(words)}`);
    }
    assert.equal(await page.getAttribute('#announce', 'aria-live'), 'polite');
    assert.equal(await page.getAttribute('#status', 'role'), 'status');

    // A pupil who is not on the list: the warning window is read out.
    await press(page, ['z', 'o', 'e', 'Enter']);
    count = await heard(page, 'WARNING', count);
    assert.equal((await page.evaluate(() => window.__said))[count - 1],
      'WARNING\nProfile for\nZOE\nNot Found in NUMBO.CFG File\nWill Use Default -- Press Any Key');
    await press(page, ['Enter']);
    count = await heard(page, 'Choose an Action', count);
    // Sign on again as ANNA and drill: each problem in words, each verdict.
    await press(page, ['9']);
    count = await heard(page, 'What is Your Name?', count);
    await press(page, ['a', 'n', 'n', 'a', 'Enter']);
    count = await heard(page, 'Choose an Action', count);
    await press(page, ['1']);
    count = await heard(page, '0 plus 0', count);
    await press(page, ['0']);
    count = await heard(page, 'Right', count);
    count = await heard(page, '1 plus 0', count - 1);
    await press(page, ['5']);
    count = await heard(page, 'Wrong', count);
    count = await heard(page, '1 plus 0', count - 1);
    assert.match(await page.textContent('#screen-text'), /1 plus 0$/, 'the hidden text of the graphics screen');
    assert.deepEqual(problems, []);
    await page.close();
  });

  await t.test('a teacher hears the entry and the value the highlight moves to', async () => {
    const { page, problems } = await openWithList(browser, site, 'setup.html');
    let count = await heard(page, 'Press any key to begin');
    await press(page, ['Enter']);
    count = await heard(page, 'Students', count);
    await press(page, ['ArrowDown']);
    count = await heard(page, 'ANNA', count);
    await press(page, ['ArrowDown']);
    count = await heard(page, 'PIA', count);
    await press(page, ['e']);
    count = await heard(page, 'Edit Student Profile for PIA', count);
    await press(page, ['ArrowRight']);
    count = await heard(page, 'Addition, Range 1 to: 9', count);
    await press(page, ['ArrowDown']);
    count = await heard(page, 'Subtraction, Range 1 to: 9', count);
    assert.deepEqual(problems, []);
    await page.close();
  });
  fs.rmSync(work, { recursive: true, force: true });
});
