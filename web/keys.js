// Which key presses of the page go to the program, and what the page does
// with the program's answer. The program maps the key itself
// (platform/web/dom_keys.cpp); the page only passes it on.
import { KeyAnswer, Modifier } from './protocol.js';

// The Modifier bits of a keyboard event.
export function modifierBits(event) {
  return (event.shiftKey ? Modifier.Shift : 0) | (event.ctrlKey ? Modifier.Ctrl : 0) |
    (event.altKey ? Modifier.Alt : 0) | (event.metaKey ? Modifier.Meta : 0);
}

// Keys that are not characters: Enter, Backspace, Esc, the arrows, F1 ...
// Characters typed into the text field arrive as its input instead, and an
// input method's keys (Unidentified, Process) belong to it.
export function isNamedKey(key) {
  return key.length > 1 && key !== 'Unidentified' && key !== 'Process';
}

// A keydown of the page. `host.press(key, code, modifiers)` gives the
// program's answer; `page.panelOpen()` whether a panel of the page asks the
// teacher something; `page.toggleFullscreen()`. Keys typed into the page's
// own fields, or while a panel is open, stay with them; from the text field
// only named keys go (its characters come as input).
export function onPageKeydown(event, host, page) {
  const inField = Boolean(event.target) && event.target.tagName === 'INPUT';
  if (page.panelOpen()) return;
  if (inField && !(event.target.id === 'typing' && isNamedKey(event.key))) return;
  const answer = host.press(event.key, event.code, modifierBits(event));
  if (answer & KeyAnswer.Keep) event.preventDefault();
  if (!inField && answer & KeyAnswer.Fullscreen) page.toggleFullscreen();
}

// A button of the touch key pad: its key (and code), no modifiers.
export function onKeypadButton(dataset, host, page) {
  if (page.panelOpen()) return;
  host.press(dataset.key, dataset.code || '', 0);
}
