// The page's key presses: which go to the program, with which modifier
// bits, and what the page does with the program's answer.
import test from 'node:test';
import assert from 'node:assert/strict';
import { onKeypadButton, onPageKeydown } from '../../web/keys.js';
import { KeyAnswer, Modifier } from '../../web/protocol.js';

const PAGE = { tagName: 'BODY', id: '' };
const PICTURE = { tagName: 'CANVAS', id: 'screen' };
const TYPING = { tagName: 'INPUT', id: 'typing' };
const PASSWORD = { tagName: 'INPUT', id: 'password' };
const EXPORT = { tagName: 'BUTTON', id: 'export' };
const LINK = { tagName: 'A', id: '' };

// One keydown through the page's handler, the program answering `answer`:
// what the program got, and what the page did.
function keydown({ key, code = '', target = PAGE, shift = false, ctrl = false, alt = false, meta = false,
  answer = 0, panelOpen = false, composing = false }) {
  const seen = { presses: [], prevented: false, fullscreen: 0 };
  const event = {
    key, code, target, shiftKey: shift, ctrlKey: ctrl, altKey: alt, metaKey: meta, isComposing: composing,
    preventDefault: () => (seen.prevented = true),
  };
  const host = { press: (...press) => (seen.presses.push(press), answer) };
  onPageKeydown(event, host, { panelOpen: () => panelOpen, toggleFullscreen: () => seen.fullscreen++ });
  return seen;
}

test('key presses reach the program with their modifier bits', () => {
  const cases = [
    [{ key: 'a', code: 'KeyA' }, 0],
    [{ key: 'A', code: 'KeyA', shift: true }, Modifier.Shift],
    [{ key: 'Home', code: 'Home', ctrl: true }, Modifier.Ctrl],
    [{ key: 'F3', code: 'F3', alt: true }, Modifier.Alt],
    [{ key: 'PageUp', code: 'PageUp', meta: true }, Modifier.Meta],
    // AltGr: browsers report Ctrl and Alt together.
    [{ key: '@', code: 'KeyQ', ctrl: true, alt: true }, Modifier.Ctrl | Modifier.Alt],
    [{ key: 'End', code: 'End', shift: true, ctrl: true, alt: true, meta: true }, 15],
  ];
  for (const [press, modifiers] of cases) {
    assert.deepEqual(keydown(press).presses, [[press.key, press.code, modifiers]], JSON.stringify(press));
  }
});

test('the program\'s answer: kept from the browser, full screen', () => {
  const cases = [
    [0, false, 0],
    [KeyAnswer.Typed, false, 0],
    [KeyAnswer.Keep | KeyAnswer.Typed, true, 0],
    [KeyAnswer.Keep | KeyAnswer.Fullscreen, true, 1],
  ];
  for (const [answer, prevented, fullscreen] of cases) {
    const seen = keydown({ key: 'F11', code: 'F11', answer });
    assert.equal(seen.prevented, prevented, `answer ${answer}`);
    assert.equal(seen.fullscreen, fullscreen, `answer ${answer}`);
  }
});

test('keys of the page\'s own fields, buttons and panels stay there; the text field passes its named keys on', () => {
  const cases = [
    // what, keydown, goes to the program
    ['a key at the picture', { key: 'Enter', target: PICTURE }, true],
    ['a key at the page', { key: 'x' }, true],
    ['Tab moves to the tool bar', { key: 'Tab', code: 'Tab', target: PICTURE }, false],
    ['Shift+Tab moves back', { key: 'Tab', code: 'Tab', shift: true }, false],
    ['Tab from the text field', { key: 'Tab', code: 'Tab', target: TYPING }, false],
    ['Enter on a tool bar button presses it', { key: 'Enter', target: EXPORT }, false],
    ['Space on a tool bar button', { key: ' ', target: EXPORT }, false],
    ['Enter on a link follows it', { key: 'Enter', target: LINK }, false],
    ['an input method commits with Enter', { key: 'Enter', target: TYPING, composing: true }, false],
    ['a panel asks the teacher', { key: 'Enter', panelOpen: true }, false],
    ['typing the password', { key: 'x', target: PASSWORD }, false],
    ['Enter in the password field', { key: 'Enter', target: PASSWORD }, false],
    ['a letter in the text field (it comes as input)', { key: 'x', target: TYPING }, false],
    ['an input method\'s key', { key: 'Process', target: TYPING }, false],
    ['a key the keyboard cannot name', { key: 'Unidentified', target: TYPING }, false],
    ['Enter in the text field', { key: 'Enter', code: 'Enter', target: TYPING }, true],
    ['Backspace in the text field', { key: 'Backspace', code: 'Backspace', target: TYPING }, true],
    ['an arrow in the text field', { key: 'ArrowUp', code: 'ArrowUp', target: TYPING }, true],
    ['the text field while a panel asks', { key: 'Enter', target: TYPING, panelOpen: true }, false],
  ];
  for (const [what, press, goes] of cases) {
    const seen = keydown({ ...press, answer: KeyAnswer.Keep });
    assert.equal(seen.presses.length, goes ? 1 : 0, what);
    assert.equal(seen.prevented, goes, what);
  }
});

test('the key pad\'s buttons press their key, with its code when it has one', () => {
  const presses = [];
  const host = { press: (...press) => presses.push(press) };
  const page = { panelOpen: () => false };
  onKeypadButton({ key: 'Enter' }, host, page);
  onKeypadButton({ key: '7', code: 'Numpad7' }, host, page);
  onKeypadButton({ key: 'F1' }, host, { panelOpen: () => true });
  assert.deepEqual(presses, [['Enter', '', 0], ['7', 'Numpad7', 0]]);
});
