// The program's screen as a screen reader is told it: the program compares
// its text screen with the one read before (platform/web/screen_text) and
// gives its words and what newly appeared; announce.js shows them.
import { ScreenState } from './protocol.js';

// The screen of the running `program` (its module), as it is now:
// { changed, graphics, words, news } (words and news when changed since the
// last read).
export function readScreen(program) {
  const state = program._numbo_web_screen_update();
  const screen = { changed: (state & ScreenState.Changed) !== 0, graphics: (state & ScreenState.Graphics) !== 0 };
  if (screen.changed) {
    screen.words = program.UTF8ToString(program._numbo_web_screen_words());
    screen.news = program.UTF8ToString(program._numbo_web_screen_news());
  }
  return screen;
}
