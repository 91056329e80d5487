// Key presses and text on their way into the program: a press goes straight
// into the keyboard buffer; text that arrives at once, and everything typed
// while the program loads, waits in a queue that the program takes from one
// press at a time, when it looks at an empty buffer.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createHost } from '../../web/host.js';
import { KeyAnswer, Modifier } from '../../web/protocol.js';
import { createClock } from './fakes.js';

// The program's side: web_backend.cpp's numbo_web_key and numbo_web_text
// over a keyboard buffer of 32 bytes, strings passed on a stack as the
// module's runtime does.
function createProgram() {
  const strings = new Map();
  let top = 0;
  const buffer = [];
  const NAMED = { Enter: '\r', Escape: '\x1b', Backspace: '\b' };
  const push = (bytes) => {
    if (!bytes || buffer.length + bytes.length > 32) return false;
    buffer.push(...bytes);
    return true;
  };
  const bytesOf = (key, modifiers) => {
    if (modifiers & Modifier.Ctrl) return ''; // the browser's shortcuts
    if (NAMED[key]) return NAMED[key];
    return key.length === 1 ? key : '';
  };
  return {
    buffer,
    stackSave: () => top,
    stackRestore: (at) => (top = at),
    stackAlloc: (size) => (top += size),
    lengthBytesUTF8: (text) => text.length,
    stringToUTF8: (text, at) => strings.set(at, text),
    _numbo_web_key(keyAt, codeAt, modifiers, deliver) {
      const bytes = bytesOf(strings.get(keyAt), modifiers);
      const typed = deliver ? push(bytes) : bytes !== '';
      return (bytes ? KeyAnswer.Keep : 0) | (typed ? KeyAnswer.Typed : 0);
    },
    // Characters with a code page 437 byte: the plain ASCII ones here.
    _numbo_web_text(textAt) {
      let typed = false;
      for (const c of strings.get(textAt)) if (c.charCodeAt(0) < 128) typed = push(c) || typed;
      return typed ? KeyAnswer.Typed : 0;
    },
  };
}

function setup() {
  const clock = createClock();
  const env = {
    setTimeout: clock.setTimeout,
    clearTimeout: clock.clearTimeout,
    performance: { mark() {}, now: () => clock.now() },
    requestAnimationFrame() {},
    console,
  };
  const host = createHost(env, {
    canvas: { getContext: () => ({ putImageData() {} }) },
    storage: { loadAll: () => new Promise(() => {}), onChange() {} },
    helpFile: Promise.resolve(null),
    onFatal() {},
    onEnded() {},
  });
  const program = createProgram();
  // A look of the program (PacedHost's Pump): one queued press when the buffer is empty.
  const look = () => {
    if (program.buffer.length === 0) host.takeQueued();
  };
  // The line editor's read: keys typed ahead are thrown away, then one is read.
  const read = () => {
    program.buffer.length = 0;
    look();
    return program.buffer.shift();
  };
  return { host, program, look, read };
}

test('a word that arrives at once is read a letter at a time by a screen that discards keys typed ahead', () => {
  const { host, program, read } = setup();
  host.begin(program);
  host.type('pia');
  assert.equal(program.buffer.length, 0, 'text went into the keyboard buffer at once');
  assert.equal(host.waitingForKey(), false);
  assert.deepEqual([read(), read(), read(), read()], ['p', 'i', 'a', undefined]);
});

test('a press goes straight into the buffer, or behind the queue while text waits', () => {
  const { host, program, read } = setup();
  host.begin(program);
  assert.equal(host.press('x', 'KeyX', 0), KeyAnswer.Keep | KeyAnswer.Typed);
  assert.deepEqual(program.buffer, ['x']);
  program.buffer.length = 0;

  host.type('pia');
  // Enter pressed before the word is read: it comes after it, and the page
  // still keeps it from the browser.
  assert.equal(host.press('Enter', 'Enter', 0) & KeyAnswer.Keep, KeyAnswer.Keep);
  // A press the program has no bytes for is not queued.
  assert.equal(host.press('r', 'KeyR', Modifier.Ctrl), 0);
  assert.deepEqual(program.buffer, []);
  assert.deepEqual([read(), read(), read(), read(), read()], ['p', 'i', 'a', '\r', undefined]);
});

test('keys typed while the program loads wait and come in order once it runs; none once dropped or after it ended', () => {
  const { host, program, read, look } = setup();
  assert.equal(host.press('a', 'KeyA', 0), 0, 'a press while loading is kept from the browser');
  host.type('nn');
  host.press('a', 'KeyA', 0);
  host.press('Enter', 'Enter', 0);
  assert.equal(host.takeQueued(), 0, 'taken before the program runs');
  host.begin(program);
  assert.deepEqual([read(), read(), read(), read(), read(), read()], ['a', 'n', 'n', 'a', '\r', undefined]);

  // The page asks the person something (the teacher's password): what was
  // typed before is not the program's.
  host.type('secret');
  host.forgetQueued();
  assert.equal(read(), undefined);

  host.type('zz');
  host.ended(0);
  look();
  host.type('q');
  assert.equal(host.press('q', 'KeyQ', 0), 0);
  assert.deepEqual(program.buffer, []);
});

test('characters with no key are passed over; a character of two UTF-16 units stays whole', () => {
  const { host, program, read } = setup();
  host.begin(program);
  host.type('a\u{1F600}b\u00e9');
  assert.deepEqual([read(), read(), read()], ['a', 'b', undefined]);
});

// What the browser tests wait for before each press: the program at the
// keyboard with nothing on its way to it.
test('the program waits for a key from its look at an empty buffer until a key goes in', () => {
  const { host, program, look } = setup();
  look();
  assert.equal(host.waitingForKey(), false, 'while the program loads');
  host.begin(program);
  assert.equal(host.waitingForKey(), false, 'before its first look');
  look(); // a read's wait, or a poll while the timer bar runs
  assert.equal(host.waitingForKey(), true);
  host.press('x', 'KeyX', 0);
  look();
  assert.equal(host.waitingForKey(), false, 'with a key in the buffer');
  program.buffer.length = 0; // read: the program works on it without looking
  assert.equal(host.waitingForKey(), false, 'while the program works on its key');
  look();
  assert.equal(host.waitingForKey(), true);
  host.press('r', 'KeyR', Modifier.Ctrl); // no key of the program's
  assert.equal(host.waitingForKey(), true, 'after a press that typed nothing');

  host.type('ab');
  assert.equal(host.waitingForKey(), false, 'with text in the queue');
  program.buffer.length = 0;
  look();
  program.buffer.length = 0;
  look();
  assert.equal(host.waitingForKey(), false, 'while the last letter is read');
  program.buffer.length = 0;
  look();
  assert.equal(host.waitingForKey(), true);
  host.ended(0);
  assert.equal(host.waitingForKey(), false, 'after the program ended');
});
