// The page's text field for the device's own keyboard (a tablet's or a
// phone's, brought up by the key pad's ABC key). What is committed to it
// goes to the program as text, and the field is emptied again: a letter
// typed, a word that arrives at once (paste, predictive text, swipe typing,
// autofill). An input method that composes a word (p, pi, pia) owns the
// field until it commits: nothing is sent, and the field is not touched,
// while it composes.

// `field`: the input element; `send(text)`: committed text for the program.
// Answers { isComposing(), commitNow() }.
export function watchTypingField(field, send) {
  let composing = false;
  let sent = 0; // characters of the field already sent during this composition

  function flush() {
    const text = field.value.slice(sent);
    sent = 0;
    field.value = '';
    if (text) send(text);
  }

  field.addEventListener('compositionstart', () => {
    composing = true;
    sent = 0;
  });
  field.addEventListener('compositionend', () => {
    composing = false;
    flush();
  });
  field.addEventListener('input', (event) => {
    if (composing || event.isComposing) return;
    flush();
  });

  return {
    isComposing: () => composing,
    // A key from the key pad while the input method still composes: what it
    // has composed so far goes first (a pupil who taps Enter means the word
    // on show). The field stays as the input method has it; its commit
    // later sends only what was added since.
    commitNow() {
      if (!composing) return;
      const text = field.value.slice(sent);
      sent = field.value.length;
      if (text) send(text);
    },
  };
}
