// What a blind teacher and a blind pupil hear, read from the live region and
// the accessibility tree in Debian's chromium:
//   1. the editor says what a sighted teacher sees: the entry the
//      highlighter is on and its place, a value with its row and column, a
//      pick list's value now and the one moved to, the value a closing pick
//      list leaves, colours by name, and never the pieces of rows around
//      them (the help text beside the list);
//   2. the drill says the way out, where the drill stands at each problem
//      (and keeps it in the page), the counted dots after a mistake, and the
//      sign-on prompt again when help closes;
//   3. the picture reads as its name only, and the live region keeps no old
//      paragraphs, so reading the page in order does not repeat it.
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

// Waits for an announcement after the first `from` that matches `pattern`
// (a string it holds or a RegExp); answers { count, words }: the count of
// announcements up to it, and the line of it that matched.
async function heard(page, pattern, from = 0) {
  const source = typeof pattern === 'string' ? pattern.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') : pattern.source;
  try {
    const handle = await page.waitForFunction(({ source: s, from: f }) => {
      const re = new RegExp(s);
      for (let i = f; i < window.__said.length; i++) {
        const line = window.__said[i].split('\n').find((l) => re.test(l));
        if (line !== undefined) return { count: i + 1, words: line };
      }
      return false;
    }, { source, from }, { timeout: 15000 });
    return await handle.jsonValue();
  } catch {
    const said = await page.evaluate(() => window.__said);
    throw new Error(`${pattern} was not announced after announcement ${from}; announced: ${JSON.stringify(said)}`);
  }
}

// The announcements from the first `from` on.
const saidSince = (page, from) => page.evaluate((f) => window.__said.slice(f), from);

async function press(page, keys) {
  for (const key of keys) {
    await whenWaitingForKey(page);
    await page.keyboard.press(key);
  }
}

// The page as the accessibility tree gives it to a screen reader, once the
// live region has let its last announcement go.
async function treeWhenQuiet(page) {
  await page.waitForFunction(() => document.getElementById('announce').childElementCount === 0, null, { timeout: 15000 });
  return page.locator('body').ariaSnapshot();
}

const occurrences = (text, part) => text.split(part).length - 1;

async function open(browser, site, name, expected) {
  const page = await browser.newPage();
  const problems = [];
  watchPage(page, problems, expected);
  await listen(page);
  await page.goto(site.url + 'drill.html');
  await site.setUp(page);
  if (name !== 'drill.html') await page.goto(site.url + name);
  else await page.reload();
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  return { page, problems };
}

for (const mode of ['web', 'server']) {
  test(`what a blind teacher and pupil hear (${mode})`, { timeout: 240000 }, async (t) => {
    const work = tempDir('numbo-words-');
    const { room, roster } = prepareClassroom(work);
    const site = await serveClassroom(mode, room, roster);
    const browser = await launch();
    t.after(async () => {
      await browser.close();
      await site.close();
      fs.rmSync(work, { recursive: true, force: true });
    });

    // The editor of numbo-server asks the teacher's password first; the
    // words are the same either way.
    if (mode === 'web') await t.test('the editor: list, edit screen, pick list and colour grid', async () => {
      const { page, problems } = await open(browser, site, 'setup.html', site.expected);
      let { count } = await heard(page, 'Press any key to begin');
      await press(page, ['Enter']);
      ({ count } = await heard(page, /^Students: \*\*\* DEFAULT PROFILE, 1 of 3$/, count));
      await press(page, ['ArrowDown']);
      ({ count } = await heard(page, /^ANNA, 2 of 3$/, count));
      await press(page, ['ArrowDown']);
      ({ count } = await heard(page, /^PIA, 3 of 3$/, count));
      // Not the help text that shares the highlighted row.
      for (const said of await saidSince(page, 0)) assert.doesNotMatch(said, /Move Highlighter/);

      await press(page, ['e']);
      ({ count } = await heard(page, /^Edit Student Profile for PIA: Addition, Range 1 from: \d+$/, count));
      await press(page, ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight']);
      let words;
      ({ count, words } = await heard(page, /^Addition, Total: \d+$/, count));
      const total = words.split(': ')[1];
      // Nothing without the setting it belongs to.
      for (const said of await saidSince(page, 0)) assert.doesNotMatch(said, /^Addition: /m);

      await press(page, ['Enter']);
      ({ count, words } = await heard(page, /^Addition, Total, now \d+, pick from 11: \d+, \d+ of 11$/, count));
      assert.match(words, new RegExp(`now ${total}, pick from 11: ${total}, `), 'the pick list\'s value now');
      const place = Number(/(\d+) of 11$/.exec(words)[1]);
      await press(page, ['ArrowDown']);
      ({ count, words } = await heard(page, new RegExp(`^\\d+, ${place % 11 + 1} of 11$`), count));
      const chosen = words.split(',')[0];
      await press(page, ['Enter']);
      ({ count } = await heard(page, `Addition, Total: ${chosen}`, count));

      await press(page, ['c']);
      ({ count, words } = await heard(page, /^Change Colors: Announcement Frame, 2 of 16: [a-z ]+ on [a-z ]+/, count));
      await press(page, ['Enter']);
      ({ count, words } = await heard(page, /^Select Colors for Announcement Frame: [a-z ]+ on [a-z ]+$/, count));
      const before = words.split(': ')[1];
      await press(page, ['ArrowDown']);
      ({ count, words } = await heard(page, /^[a-z ]+ on [a-z ]+$/, count));
      assert.notEqual(words, before);
      assert.equal(words.split(' on ')[1], before.split(' on ')[1], 'down the grid keeps the background');
      // The grid is said by its colours, never as the rows of X it draws;
      // words of several lines keep their line feeds.
      for (const said of await saidSince(page, 0)) {
        assert.doesNotMatch(said, /X X/);
        assert.doesNotMatch(said, /\u25d9/, 'a line feed said as its code page 437 glyph');
      }

      const tree = await treeWhenQuiet(page);
      assert.match(tree, /application "Numbo Setup screen"/);
      assert.doesNotMatch(tree, /needs a browser/, 'the picture reads as its fallback text');
      assert.deepEqual(problems, []);
      await page.close();
    });

    await t.test('the drill: sign-on after help, the board and the hint', async () => {
      const { page, problems } = await open(browser, site, 'drill.html', site.expected);
      let { count } = await heard(page, 'What is Your Name?');
      await press(page, ['F1']);
      await page.waitForFunction((c) => window.__said.length > c, count);
      count = await page.evaluate(() => window.__said.length);
      await press(page, ['Escape']);
      ({ count } = await heard(page, /^What is Your Name\?$/, count));

      await press(page, ['a', 'n', 'n', 'a', 'Enter']);
      ({ count } = await heard(page, 'Choose an Action', count));
      await press(page, ['1']);
      ({ count } = await heard(page, 'Use Esc to Exit', count));
      ({ count } = await heard(page, /^Problem 1 of 10$/, count - 1));
      ({ count } = await heard(page, /^0 plus 0$/, count - 1));
      await press(page, ['0']);
      ({ count } = await heard(page, /^Problem 2 of 10, 1 done$/, count));
      ({ count } = await heard(page, /^1 plus 0$/, count - 1));
      await press(page, ['5']);
      ({ count } = await heard(page, /^Wrong$/, count));
      ({ count } = await heard(page, /^1 dot and 0 dots, 1 dot in all$/, count - 1));
      ({ count } = await heard(page, /^1 plus 0$/, count - 1));

      // Where the drill stands is in the page at any time, and once only.
      const tree = await treeWhenQuiet(page);
      assert.match(tree, /application "Numbo Drill screen"/);
      assert.doesNotMatch(tree, /needs a browser/, 'the picture reads as its fallback text');
      assert.equal(occurrences(tree, 'Problem 2 of 10'), 1, tree);
      assert.equal(occurrences(tree, '0 plus 0'), 0, 'an old problem is still in the page: ' + tree);
      assert.deepEqual(problems, []);
      await page.close();
    });
  });
}
