// The drill page on touch screens of every shape: a phone held sideways
// (844 x 390) keeps at least half its height for the picture, with the key
// pad beside it; a phone upright and tablets keep the key pad under the
// picture. On all of them every key of the pad and every tool bar button is
// on the screen, uncovered, and at least 44 x 44 CSS pixels, a finger's size.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startServer, launch, watchPage } from './support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const SCREENS = process.env.NUMBO_SCREENS;
const FINGER = 44;

const SCREENS_OF = [
  // name, width, height, where the key pad goes
  ['phone sideways', 844, 390, 'beside'],
  ['phone upright', 390, 844, 'under'],
  ['tablet sideways', 1024, 768, 'under'],
  ['tablet upright', 768, 1024, 'under'],
];

// The boxes of the page: the picture as drawn in the canvas (4:3, contained
// in its box), the key pad, and every visible button of the pad and tool bar
// with whether it is the element a finger at its middle would touch.
function measure(page) {
  return page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    const canvas = box(document.getElementById('screen'));
    const w = Math.min(canvas.w, (canvas.h * 4) / 3);
    const picture = { x: canvas.x + (canvas.w - w) / 2, y: canvas.y, w, h: (w * 3) / 4 };
    const buttons = [...document.querySelectorAll('#keypad button, #keypad input, #tools button, #tools a')]
      .filter((e) => e.offsetParent !== null)
      .map((e) => {
        const b = box(e);
        const top = document.elementFromPoint(b.x + b.w / 2, b.y + b.h / 2);
        return { name: e.id || e.dataset.key || e.textContent, ...b, touched: top === e || e.contains(top) };
      });
    return { picture, keypad: box(document.getElementById('keypad')), buttons };
  });
}

test('the key pad and the picture on phones and tablets, upright and sideways', { timeout: 120000 }, async (t) => {
  const server = await startServer(WEB);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  for (const [name, width, height, keypadPlace] of SCREENS_OF) {
    const context = await browser.newContext({
      viewport: { width, height }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    });
    const page = await context.newPage();
    const problems = [];
    watchPage(page, problems);
    await page.goto(server.url + 'drill.html');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.firstPictureAt() !== null);
    assert.ok(await page.isVisible('#keypad'), name + ': no key pad');
    const { picture, keypad, buttons } = await measure(page);

    if (keypadPlace === 'beside') {
      assert.ok(picture.h >= height / 2, `${name}: the picture is ${picture.w} x ${picture.h}, less than half the height`);
      assert.ok(keypad.x >= picture.x + picture.w - 1, `${name}: the key pad is not beside the picture`);
    } else {
      assert.ok(keypad.y >= picture.y + picture.h - 1, `${name}: the key pad is not under the picture`);
    }
    assert.ok(buttons.length >= 25, name + ': buttons are missing');
    for (const b of buttons) {
      const what = `${name}: "${b.name}" at ${b.x},${b.y} ${b.w} x ${b.h}`;
      assert.ok(b.w >= FINGER && b.h >= FINGER, what + ' is too small for a finger');
      assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.w <= width + 0.5 && b.y + b.h <= height + 0.5, what + ' is off the screen');
      assert.ok(b.touched, what + ' is covered');
    }
    if (SCREENS) await page.screenshot({ path: path.join(SCREENS, `touch-${width}x${height}.png`) });
    assert.deepEqual(problems, [], name);
    await context.close();
  }
});
