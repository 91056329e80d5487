// What the page gives a screen reader: the text screen's words in the hidden
// element, and news in the live region, gathered when it comes together.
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

function setup() {
  const clock = createClock();
  const region = element();
  const screenText = element();
  const doc = { createElement: () => element() };
  const announcer = createAnnouncer({ setTimeout: clock.setTimeout }, doc, { region, screenText });
  const said = () => region.childNodes.map((item) => item.textContent);
  return { clock, region, screenText, announcer, said };
}

test('news that comes together is said together; the region keeps only the latest', async () => {
  const { clock, announcer, said } = setup();
  announcer.screen('Numbotron\nWhat is Your Name?', 'Numbotron\nWhat is Your Name?', false);
  announcer.say('');
  announcer.screen('same words', '', false); // nothing new: nothing said
  await clock.advance(1000);
  assert.deepEqual(said(), ['Numbotron\nWhat is Your Name?']);

  announcer.say('Right');
  await clock.advance(20);
  announcer.say('4 plus 7');
  await clock.advance(1000);
  assert.deepEqual(said().at(-1), 'Right\n4 plus 7');

  for (const n of [1, 2, 3, 4, 5]) {
    announcer.say('news ' + n);
    await clock.advance(1000);
  }
  assert.deepEqual(said(), ['news 2', 'news 3', 'news 4', 'news 5']);
});

test('the hidden text is the text screen\'s words, and on the graphics screen what was said last', async () => {
  const { clock, screenText, announcer } = setup();
  announcer.screen('What is Your Name?', 'What is Your Name?', false);
  assert.equal(screenText.textContent, 'What is Your Name?');
  await clock.advance(1000);
  // The drill's first problem is announced before its picture is shown.
  announcer.say('3 plus 4');
  announcer.screen('', '', true);
  await clock.advance(1000);
  assert.equal(screenText.textContent, '3 plus 4');
  announcer.say('Wrong');
  announcer.say('3 plus 4');
  await clock.advance(1000);
  assert.equal(screenText.textContent, 'Wrong\n3 plus 4');
  announcer.screen('', '', true); // another picture of the graphics screen
  assert.equal(screenText.textContent, 'Wrong\n3 plus 4');
  announcer.screen('Well Done', 'Well Done', false);
  assert.equal(screenText.textContent, 'Well Done');
});
