// What a screen reader takes from the page: the words of the program's text
// screen, kept in a visually hidden element for reading at any time, and
// what newly appears (a new screen, a pop-up window, a message, the entry
// the highlight moved to, the drill's problems and verdicts), said through
// a polite live region.

// Words that come within this long of each other are said together.
const GATHER_MS = 60;
// The live region keeps only the latest thing said (screen readers announce
// each one added; the old one goes quietly), so that reading the page in
// order does not repeat old screens and problems.
const KEPT = 1;
// And that one goes this long after it was added: a screen reader has said
// it by then, and it would only repeat the screen's words (or, on the
// graphics screen, the hidden text) to one reading the page.
const CLEAR_MS = 5000;

// `env`: the page's window (timers); `doc`: its document; `region`: the live
// region (aria-live="polite"); `screenText`: the hidden element for the
// screen's words; `readScreen()`: the program's screen now ({ changed,
// graphics, words, news }, host.js), or null.
export function createAnnouncer(env, doc, { region, screenText, readScreen }) {
  let pending = [];
  // The program's own words since the last flush: where it says what its
  // screen means (the entry the highlighter is on, the value with its row and
  // column), they are said instead of what changed on the screen.
  let spoken = [];
  let timer = null;
  let graphics = false;

  // The screen is read, and the words said, a moment after the picture
  // changed, not in the frame that shows it (which then comes sooner); what
  // comes meanwhile is said together.
  function later() {
    if (timer === null) timer = env.setTimeout(flush, GATHER_MS);
  }

  function flush() {
    timer = null;
    const screen = readScreen();
    if (screen && screen.changed) {
      if (!screen.graphics) screenText.textContent = screen.words;
      else if (!graphics) screenText.textContent = '';
      graphics = screen.graphics;
      if (screen.news && !spoken.length) pending.push(screen.news);
    }
    pending.push(...spoken);
    spoken = [];
    if (!pending.length) return;
    const said = pending.join('\n');
    pending = [];
    const item = doc.createElement('p');
    item.textContent = said;
    region.appendChild(item);
    while (region.childNodes.length > KEPT) region.removeChild(region.firstChild);
    env.setTimeout(() => {
      if (region.firstChild === item) region.removeChild(item);
    }, CLEAR_MS);
    // On the graphics screen the hidden text is what was said last.
    if (graphics) screenText.textContent = said;
  }

  return {
    // The program's own words (the drill's problems and verdicts, the
    // editor's entries and values).
    say(words) {
      if (!words) return;
      spoken.push(words);
      later();
    },
    // A new picture is on show.
    screenChanged: later,
  };
}
