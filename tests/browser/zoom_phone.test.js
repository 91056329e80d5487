// The picture's size where it was too small to read: a laptop's browser
// zoomed to 200% (a window of half as many CSS pixels, each two device
// pixels) shows it larger than at 100%, not smaller; a small phone held
// upright shows it as wide as the screen, says how to make it larger (to turn
// it only where sideways is larger), and leaves the browser's pinch zoom on. NUMBO_SCREENS: screenshots.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startServer, launch } from './support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const SCREENS = process.env.NUMBO_SCREENS;

// drill.html in `device`: the picture's size in CSS and device pixels, and
// whether the note to turn the phone is on show.
async function lookAt(browser, url, name, device) {
  const context = await browser.newContext(device);
  const page = await context.newPage();
  await page.goto(url + 'drill.html');
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  await page.waitForSelector('#loading', { state: 'hidden' });
  const seen = await page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    const scale = Math.min(box.width / 640, box.height / 480); // object-fit: contain
    const note = document.getElementById('turn-note');
    return {
      width: 640 * scale, devicePixels: 640 * scale * devicePixelRatio,
      note: note.checkVisibility() ? note.innerText : null,
      viewport: document.querySelector('meta[name=viewport]').content,
    };
  });
  if (SCREENS) {
    fs.mkdirSync(SCREENS, { recursive: true });
    await page.screenshot({ path: path.join(SCREENS, name + '.png') });
  }
  await context.close();
  return seen;
}

test('zoom enlarges the picture; a small phone upright shows it as wide as it can and says how to enlarge it', { timeout: 120000 }, async (t) => {
  const server = await startServer(WEB);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const laptop = await lookAt(browser, server.url, 'laptop', { viewport: { width: 1280, height: 800 } });
  const zoomed = await lookAt(browser, server.url, 'laptop-zoom-200', { viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 });
  assert.ok(zoomed.devicePixels > 1.2 * laptop.devicePixels,
    `at 200% the picture is ${zoomed.devicePixels} device pixels wide, at 100% ${laptop.devicePixels}`);
  assert.equal(laptop.note, null);

  const phones = [
    ['phone-390x844', { width: 390, height: 844 }, 3, true],
    ['phone-360x640', { width: 360, height: 640 }, 2, false],
  ];
  for (const [name, viewport, deviceScaleFactor, turn] of phones) {
    const upright = await lookAt(browser, server.url, name, { viewport, deviceScaleFactor, isMobile: true, hasTouch: true });
    assert.equal(upright.width, viewport.width, `${name}: the picture is not as wide as the screen`);
    assert.match(upright.note || '', /two fingers on .* zoom in/, `${name}: nothing says how to enlarge the picture`);
    assert.equal(/sideways/.test(upright.note), turn, `${name}: "${upright.note}"`);
    assert.doesNotMatch(upright.viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/, `${name}: pinch zoom is off`);
    const sideways = await lookAt(browser, server.url, name + '-sideways',
      { viewport: { width: viewport.height, height: viewport.width }, deviceScaleFactor, isMobile: true, hasTouch: true });
    assert.equal(sideways.note, null, `${name} sideways: the note is still on show`);
    // Only where it is true does the page say that sideways is larger.
    assert.equal(/sideways/.test(upright.note), sideways.width > upright.width,
      `${name}: the note "${upright.note}", and the picture ${upright.width} CSS px wide upright, ${sideways.width} sideways`);
  }
});
