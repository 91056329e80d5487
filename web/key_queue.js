// Key presses and characters that wait for the program to read them one at
// a time: text that arrives at once (a paste, predictive text, swipe typing,
// autofill, an input method's commit) and whatever is typed while the
// program loads. The program takes the next one each time it looks at an
// empty keyboard buffer, as a person types; screens that throw away keys
// typed ahead of a read never see these.

export function createKeyQueue() {
  const entries = []; // { key, code, modifiers } or { text: one character }
  return {
    isEmpty: () => entries.length === 0,
    // A key press (a DOM key and code, Modifier bits) behind those waiting.
    press(key, code, modifiers) {
      entries.push({ key, code, modifiers });
    },
    // Text, one entry a character (a whole code point, never half of one).
    text(text) {
      for (const character of text) entries.push({ text: character });
    },
    // Hands entries to `deliver(entry)`, which answers whether the entry
    // went into the keyboard buffer, until one did; false when none was left
    // that could (a character with no key, such as an emoji, is dropped).
    takeOne(deliver) {
      while (entries.length) {
        if (deliver(entries.shift())) return true;
      }
      return false;
    },
    clear() {
      entries.length = 0;
    },
  };
}
