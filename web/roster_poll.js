// A pupil's page learns of the list the teacher saved: the drill reads
// numbo.cfg at each sign-on, so a list saved meanwhile reaches a page that
// stays open (looked for every half minute while the page is on show, and
// at once when it is shown again).
import { sameBytes } from './bytes.js';

export const POLL_ROSTER_MS = 30000;

// `env`: the page's window (setInterval); `files`: server_files.js's;
// `isVisible()`: whether the page is on show; `onList(bytes)`: a new list.
export function createRosterPoll(env, { files, isVisible, onList }) {
  let seen; // numbo.cfg as last given to the program (undefined before the first read)
  async function look() {
    if (seen === undefined || !isVisible()) return;
    const bytes = await files.bytes('numbo.cfg');
    if (bytes === undefined || bytes === null || sameBytes(bytes, seen)) return;
    seen = bytes;
    onList(bytes);
  }
  return {
    // The list the program starts on; from now on a new one is looked for.
    start(roster) {
      seen = roster;
      env.setInterval(look, POLL_ROSTER_MS);
    },
    look,
  };
}
