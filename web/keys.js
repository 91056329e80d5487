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

// Elements of the page that take keys of their own: the tool bar's buttons
// and links, the page's fields.
const OWN_KEYS = new Set(['INPUT', 'BUTTON', 'A', 'SELECT', 'TEXTAREA']);

// A keydown of the page. `host.press(key, code, modifiers)` gives the
// program's answer; `page.panelOpen()` whether a panel of the page asks the
// teacher something; `page.toggleFullscreen()`. The program gets the keys
// typed at the picture or the page itself; keys typed into the page's own
// fields and buttons, or while a panel is open, stay with them, and so does
// Tab, which moves between the picture and the tool bar. From the text field
// only named keys go (its characters come as input), and none while an
// input method composes there (its keys are its own).
export function onPageKeydown(event, host, page) {
  const target = event.target;
  const inTyping = Boolean(target) && target.tagName === 'INPUT' && target.id === 'typing';
  if (page.panelOpen() || event.key === 'Tab' || event.isComposing) return;
  if (target && OWN_KEYS.has(target.tagName) && !(inTyping && isNamedKey(event.key))) return;
  const answer = host.press(event.key, event.code, modifierBits(event));
  if (answer & KeyAnswer.Keep) event.preventDefault();
  if (!inTyping && answer & KeyAnswer.Fullscreen) page.toggleFullscreen();
}

// A button of the touch key pad: its key (and code), no modifiers.
export function onKeypadButton(dataset, host, page) {
  if (page.panelOpen()) return;
  host.press(dataset.key, dataset.code || '', 0);
}
