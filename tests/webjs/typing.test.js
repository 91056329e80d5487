// The device's keyboard's text field: what an on-screen keyboard, a paste or
// an input method commits goes to the program once, whole, and the field is
// left alone while an input method composes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { watchTypingField } from '../../web/typing.js';

// The text field: an event target with a value. Each step sets the value as
// the browser would, then fires the event.
function field() {
  const target = new EventTarget();
  target.value = '';
  const sent = [];
  const typing = watchTypingField(target, (text) => sent.push(text));
  const fire = (type, value, isComposing = false) => {
    if (value !== undefined) target.value = value;
    target.dispatchEvent(Object.assign(new Event(type), { isComposing }));
  };
  return { target, sent, typing, fire };
}

test('letters typed one by one and a word that arrives at once each go once, and the field empties', () => {
  const cases = [
    ['letters of an on-screen keyboard', [['input', 'a'], ['input', 'n']], ['a', 'n']],
    ['a paste, predictive text or autofill: one input with the whole word', [['input', 'pia']], ['pia']],
    ['swipe typing: a word and a space', [['input', 'pia '], ['input', 'x']], ['pia ', 'x']],
  ];
  for (const [what, steps, sent] of cases) {
    const f = field();
    for (const [type, value] of steps) {
      f.fire(type, f.target.value + value);
      assert.equal(f.target.value, '', what + ': the field is not emptied');
    }
    assert.deepEqual(f.sent, sent, what);
  }
});

test('an input method\'s composition sends nothing until it commits, and the field is left as it has it', () => {
  // Browsers differ in the order of the last input and compositionend.
  const cases = [
    ['input, then compositionend (chromium)', [['input', 'pia', true], ['compositionend']]],
    ['compositionend, then input (safari)', [['compositionend', 'pia'], ['input', undefined, false]]],
  ];
  for (const [what, commit] of cases) {
    const f = field();
    f.fire('compositionstart');
    for (const value of ['p', 'pi']) {
      f.fire('compositionupdate', value);
      f.fire('input', value, true);
      assert.equal(f.target.value, value, what + ': the field was changed under the input method');
    }
    assert.deepEqual(f.sent, [], what + ': sent during the composition');
    assert.equal(f.typing.isComposing(), true);
    for (const [type, value, isComposing] of commit) f.fire(type, value, isComposing);
    assert.deepEqual(f.sent, ['pia'], what);
    assert.equal(f.target.value, '', what);
    assert.equal(f.typing.isComposing(), false);
  }
});

test('a key pad key during a composition sends the word composed so far first, once', () => {
  const f = field();
  f.typing.commitNow(); // no composition: nothing
  f.fire('compositionstart');
  f.fire('input', 'pia', true);
  f.typing.commitNow();
  f.typing.commitNow();
  assert.deepEqual(f.sent, ['pia']);
  assert.equal(f.target.value, 'pia', 'the field was changed under the input method');
  // The input method goes on and commits: only what it added goes.
  f.fire('input', 'pia2', true);
  f.fire('compositionend');
  assert.deepEqual(f.sent, ['pia', '2']);
  assert.equal(f.target.value, '');
  // A composition that only ends adds nothing.
  f.fire('compositionstart');
  f.fire('input', 'zoe', true);
  f.typing.commitNow();
  f.fire('compositionend');
  assert.deepEqual(f.sent, ['pia', '2', 'zoe']);
});
