// The program's sleep: until a time, until the next key, or whichever comes
// first; a wake with nobody waiting for a key is lost, as a key press the
// program has not asked for is only in the keyboard buffer.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createWake } from '../../web/wake.js';
import { isBlack } from '../../web/canvas_screen.js';
import { createClock } from './fakes.js';

test('a sleep ends at its time, or at a key when it waits for one', async () => {
  const clock = createClock();
  const wake = createWake(clock);
  const ended = [];
  const sleep = (name, ms, onKey) => wake.sleep(ms, onKey).then(() => ended.push([name, clock.now()]));
  sleep('timed', 100, false);
  wake.wake(); // not waiting for a key: nothing ends
  await clock.advance(100);
  assert.deepEqual(ended, [['timed', 100]]);
  sleep('key or time', 500, true);
  assert.equal(wake.waitsForKey(), true);
  await clock.advance(50);
  wake.wake();
  await clock.advance(0);
  assert.deepEqual(ended.at(-1), ['key or time', 150]);
  assert.equal(wake.waitsForKey(), false);
  await clock.advance(1000); // its timer went with it
  assert.equal(ended.length, 2);
  sleep('key only', -1, true);
  await clock.advance(60000);
  assert.equal(ended.length, 2, 'a sleep without end ended by itself');
  wake.wake();
  await clock.advance(0);
  assert.deepEqual(ended.at(-1), ['key only', 61150]);
});

test('the first picture is the first part that is not black', () => {
  const pixels = new Uint8ClampedArray(640 * 480 * 4);
  assert.equal(isBlack(pixels, 0, 0, 640, 480), true);
  pixels[(10 * 640 + 20) * 4 + 2] = 1; // one blue pixel at (20, 10)
  const cases = [[0, 0, 640, 480, false], [20, 10, 1, 1, false], [21, 10, 5, 5, true], [0, 11, 640, 469, true],
    [0, 0, 20, 11, true]];
  for (const [x, y, w, h, black] of cases) assert.equal(isBlack(pixels, x, y, w, h), black, `${x},${y} ${w}x${h}`);
});
