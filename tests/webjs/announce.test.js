// What the page gives a screen reader: the text screen's words in the hidden
// element, and news in the live region, read a moment after the picture
// changed and gathered when it comes together.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createAnnouncer } from '../../web/announce.js';
import { createClock } from './fakes.js';

// An element with children and text, as far as the announcer uses one.
function element() {
  const node = {
    textContent: '',
    childNodes: [],
    get firstChild() {
      return node.childNodes[0];
    },
    appendChild: (child) => node.childNodes.push(child),
    removeChild: (child) => node.childNodes.splice(node.childNodes.indexOf(child), 1),
  };
  return node;
}

// The program's screen as the host reads it: `show(words, news)` puts a
// text screen on show (news: what is new on it), `graphics()` the graphics
// screen; each read answers whether it changed since the last read.
function setup() {
  const clock = createClock();
  const region = element();
  const screenText = element();
  let now = null;
  let reads = 0;
  const readScreen = () => {
    reads++;
    const screen = now;
    if (now) now = { ...now, changed: false, news: '' };
    return screen;
  };
  const announcer = createAnnouncer({ setTimeout: clock.setTimeout }, { createElement: () => element() },
    { region, screenText, readScreen });
  const show = (words, news) => {
    now = { changed: true, graphics: false, words, news };
    announcer.screenChanged();
  };
  const graphics = () => {
    now = { changed: true, graphics: true, words: '', news: '' };
    announcer.screenChanged();
  };
  const said = () => region.childNodes.map((item) => item.textContent);
  return { clock, screenText, announcer, show, graphics, said, reads: () => reads };
}

test('news that comes together is said together, a moment after the picture; the region keeps the latest', async () => {
  const { clock, announcer, show, said, reads } = setup();
  show('Numbotron\nWhat is Your Name?', 'Numbotron\nWhat is Your Name?');
  assert.equal(reads(), 0, 'the screen was read in the frame of its picture');
  await clock.advance(1000);
  assert.deepEqual(said(), ['Numbotron\nWhat is Your Name?']);
  assert.equal(reads(), 1);

  announcer.screenChanged(); // a blink: nothing new to say
  announcer.say('');
  await clock.advance(1000);
  assert.equal(said().length, 1);

  announcer.say('Right');
  await clock.advance(20);
  announcer.say('4 plus 7');
  await clock.advance(1000);
  assert.deepEqual(said().at(-1), 'Right\n4 plus 7');

  for (const n of [1, 2, 3, 4, 5]) {
    announcer.say('news ' + n);
    await clock.advance(1000);
  }
  // Only the latest stays, and only for a while, so reading the page in
  // order does not repeat it.
  assert.deepEqual(said(), ['news 5']);
  await clock.advance(5000);
  assert.deepEqual(said(), []);
});

test('where the program says what its screen means, that is said instead of what changed on it', async () => {
  const { clock, screenText, announcer, show, said } = setup();
  show('Students\nANNA\nPIA', 'Students\nANNA\nPIA');
  await clock.advance(1000);
  // The highlighter moves onto PIA, on a row shared with help text.
  announcer.say('PIA, 2 of 2');
  show('Move Highlighter with PIA\nANNA', 'Move Highlighter with PIA');
  await clock.advance(1000);
  assert.deepEqual(said(), ['PIA, 2 of 2']);
  assert.equal(screenText.textContent, 'Move Highlighter with PIA\nANNA', 'the hidden text is still the screen\'s');
  // A window with nothing said of it: what appeared.
  show('WARNING\nNot Found', 'WARNING\nNot Found');
  await clock.advance(1000);
  assert.deepEqual(said(), ['WARNING\nNot Found']);
});

test('the hidden text is the text screen\'s words, and on the graphics screen what was said last', async () => {
  const { clock, screenText, announcer, show, graphics } = setup();
  show('What is Your Name?', 'What is Your Name?');
  await clock.advance(1000);
  assert.equal(screenText.textContent, 'What is Your Name?');
  // The drill names its first problem before the picture of it is shown.
  announcer.say('3 plus 4');
  graphics();
  await clock.advance(1000);
  assert.equal(screenText.textContent, '3 plus 4');
  announcer.say('Wrong');
  announcer.say('3 plus 4');
  await clock.advance(1000);
  assert.equal(screenText.textContent, 'Wrong\n3 plus 4');
  announcer.screenChanged(); // another picture of the graphics screen
  await clock.advance(1000);
  assert.equal(screenText.textContent, 'Wrong\n3 plus 4');
  show('Well Done', 'Well Done');
  await clock.advance(1000);
  assert.equal(screenText.textContent, 'Well Done');
  show('Well Done, ANNA', ''); // new words, nothing new to say
  await clock.advance(1000);
  assert.equal(screenText.textContent, 'Well Done, ANNA');
});
