// Types a key script of the acceptance run into a page with real key events
// and waits, at each "snap NAME" (and "# see NAME" for a picture numbo-headless
// took during a wait), until the canvas shows numbo-headless's picture NAME
// exactly.
//
// Blinking: numbo-headless draws a text screen with blinking characters shown
// and the cursor hidden; the canvas passes through that phase for 133 ms in
// every 532, so the canvas is read again and again, at random moments, until
// it equals the picture (as the window acceptance grabs the window). The
// timer bar: the pupils of these scripts drill without a time limit (ANNA) or
// leave before the problems come up (BEN), so no moving bar is ever compared;
// the board is compared only when it stands still, waiting for an answer.
import fs from 'node:fs';
import path from 'node:path';
import { readPng, canvasDifference, saveCanvas } from './support.js';

const SNAP_TIMEOUT_MS = 15000;
// The longest the program may take to come to the keyboard for the next key.
const KEY_TIMEOUT_MS = 15000;

// Playwright's names of the key script's keys.
const KEYS = {
  enter: 'Enter', esc: 'Escape', backspace: 'Backspace', tab: 'Tab', space: ' ',
  home: 'Home', end: 'End', up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight',
  pgup: 'PageUp', pgdn: 'PageDown', ins: 'Insert', del: 'Delete',
  'ctrl-home': 'Control+Home', 'ctrl-end': 'Control+End', 'ctrl-pgup': 'Control+PageUp', 'ctrl-pgdn': 'Control+PageDown',
};
for (let n = 1; n <= 10; n++) KEYS['f' + n] = 'F' + n;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Presses come one at a time, each once the program is at the keyboard for
// its next key (it waits for one, or polls while its timer bar runs), as
// numbo-headless gives them: a screen that throws away keys typed ahead
// never sees one. (Polled from here: a page in the background gets no
// animation frames.)
async function whenWaitingForKey(page) {
  const until = Date.now() + KEY_TIMEOUT_MS;
  while (!(await page.evaluate(() => numbo.host.waitingForKey()))) {
    if (Date.now() >= until) throw new Error(`the program did not come to the keyboard in ${KEY_TIMEOUT_MS} ms`);
    await sleep(10);
  }
}

// Waits until the canvas shows picture NAME of headless output DIR.
async function see(page, dir, name, label, failures) {
  const picture = readPng(path.join(dir, name + '.png'));
  const until = Date.now() + SNAP_TIMEOUT_MS;
  let last = null;
  let reads = 0;
  while (Date.now() < until) {
    reads++;
    last = await canvasDifference(page, picture);
    if (last.pixels === 0) return reads;
    await sleep(Math.floor(Math.random() * 80)); // not in step with the 133 ms blink
  }
  const keep = path.join(failures, `${label}-${name}.canvas.png`);
  fs.mkdirSync(failures, { recursive: true });
  await saveCanvas(page, keep);
  fs.copyFileSync(path.join(dir, name + '.png'), path.join(failures, `${label}-${name}.expected.png`));
  let where = '';
  if (last.box) {
    const [l, t, r, b] = last.box;
    where = ` in canvas pixels (${l},${t})-(${r},${b})`;
    if (fs.existsSync(path.join(dir, name + '.txt'))) {
      const columns = Number(/^text (\d+)x/.exec(fs.readFileSync(path.join(dir, name + '.txt'), 'utf8'))[1]);
      const cell = 640 / columns;
      where += `, text cells columns ${Math.floor(l / cell) + 1}-${Math.floor(r / cell) + 1}` +
        ` rows ${Math.floor(t / 19.2) + 1}-${Math.floor(b / 19.2) + 1}`;
    }
  }
  throw new Error(`${label}: the canvas never showed '${name}' in ${SNAP_TIMEOUT_MS} ms; ` +
    `the last reading differed in ${last.pixels} pixels${where} (pictures in ${failures})`);
}

// Plays key script KEYS (a file) into the page; pictures from headless
// output DIR. `until`: stop after the picture of that name. `from`: go on
// from the picture of that name (already on show). `at`: functions to run
// when a picture of their name has come up.
async function play(page, keysFile, dir, label, { until = null, from = null, at = {}, failures }) {
  const lines = fs.readFileSync(keysFile, 'utf8').split('\n');
  let skipping = from !== null;
  for (const raw of lines) {
    const line = raw.trim();
    let picture = null;
    const seeLine = /^# see (\S+)$/.exec(line);
    if (seeLine) picture = seeLine[1];
    else if (line.startsWith('snap ')) picture = line.slice(5).trim();
    if (skipping) {
      if (picture === from) skipping = false;
      continue;
    }
    if (picture) {
      await see(page, dir, picture, label, failures);
      if (at[picture]) await at[picture]();
      if (picture === until) return;
      continue;
    }
    if (!line || line.startsWith('#')) continue;
    const space = line.indexOf(' ');
    const command = space < 0 ? line : line.slice(0, space);
    const rest = space < 0 ? '' : line.slice(space + 1);
    if (command === 'type') {
      for (const ch of rest) {
        await whenWaitingForKey(page);
        await page.keyboard.type(ch);
      }
    } else if (command === 'key') {
      for (const name of rest.split(/\s+/).filter(Boolean)) {
        const key = KEYS[name.toLowerCase()];
        if (!key) throw new Error(`${label}: key '${name}' cannot be typed into the page`);
        await whenWaitingForKey(page);
        await page.keyboard.press(key);
      }
    } else {
      throw new Error(`${label}: '${command}' is not for the page`);
    }
  }
}

export { play, see, whenWaitingForKey };
