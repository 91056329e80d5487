// What a screen reader takes from the page: the words of the program's text
// screen, kept in a visually hidden element for reading at any time, and
// what newly appears (a new screen, a pop-up window, a message, the entry
// the highlight moved to, the drill's problems and verdicts), said through
// a polite live region.

// Words that come within this long of each other are said together.
const GATHER_MS = 60;
// The live region keeps this many of the latest things said (screen readers
// announce each one added; old ones go quietly).
const KEPT = 4;

// `env`: the page's window (timers); `doc`: its document; `region`: the live
// region (aria-live="polite"); `screenText`: the hidden element for the
// screen's words.
export function createAnnouncer(env, doc, { region, screenText }) {
  let pending = [];
  let timer = null;
  let graphics = false;

  function flush() {
    timer = null;
    const words = pending.join('\n');
    pending = [];
    const item = doc.createElement('p');
    item.textContent = words;
    region.appendChild(item);
    while (region.childNodes.length > KEPT) region.removeChild(region.firstChild);
    // On the graphics screen the hidden text is what was said last.
    if (graphics) screenText.textContent = words;
  }

  function say(words) {
    if (!words) return;
    pending.push(words);
    if (timer === null) timer = env.setTimeout(flush, GATHER_MS);
  }

  return {
    say,
    // The program's screen changed: its words (none on the graphics
    // screen), what appeared on it, and whether it is the graphics screen.
    screen(words, news, isGraphics) {
      if (!isGraphics || !graphics) screenText.textContent = words;
      graphics = isGraphics;
      say(news);
    },
  };
}
