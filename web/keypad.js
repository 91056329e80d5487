// The touch screen's ways of typing: the key pad under the picture (each
// button one key press, on touch as on a mouse click, and when pressed with
// a key or a screen reader) and the device's own keyboard, brought up by the
// "ABC" button for typing a name (typing.js: what it commits goes to the
// program as text, a character each time the program reads a key).
import { onKeypadButton } from './keys.js';
import { watchTypingField } from './typing.js';

// `$(id)`: the page's elements; `host`: host.js's; `page`: keys.js's page
// ({ panelOpen, toggleFullscreen }). Shows the pad on touch screens
// (`touch`); "Key pad" shows or hides it on any device.
export function wireKeypad(document, $, { host, page, touch }) {
  const typing = $('typing');
  const typingField = watchTypingField(typing, (text) => {
    if (!page.panelOpen()) host.type(text);
  });
  $('keyboard').addEventListener('pointerdown', (event) => {
    event.preventDefault();
    typing.focus();
  });
  $('keyboard').addEventListener('click', (event) => {
    if (event.detail === 0) typing.focus(); // pressed with a key or a screen reader
  });

  // A word the input method still composes goes before the pad's key.
  for (const button of document.querySelectorAll('#keypad button[data-key]')) {
    const press = () => {
      typingField.commitNow();
      onKeypadButton(button.dataset, host, page);
    };
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault(); // no focus change, no delay, no double press
      press();
    });
    button.addEventListener('click', (event) => {
      if (event.detail === 0) press();
    });
  }

  $('keypad').hidden = !touch;
  $('keypad-toggle').addEventListener('click', () => {
    $('keypad').hidden = !$('keypad').hidden;
  });
}
