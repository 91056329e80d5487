// The editor's save on numbo-server: one PUT api/roster that replaces only
// the list this page read or saved last (If-Match with its ETag; If-None-Match
// when there was none), so that another editor's save in between (while this
// page's lock had lapsed) is never overwritten without the teacher's word.
// A save the server does not take never loses the list: the program waits
// in its save while the page asks for the password again (session over),
// tries again by itself (server or network down), or asks the teacher
// (another editor had the list); the state's saveWaiting says why, with the
// list for "Download".
import { FIRST_RETRY_MS, LONGEST_RETRY_MS } from './server_files.js';

// `ctx`: the storage's { env, request, state }; `rosterUrl`: the save's
// address with the page's name; `lock`: lock_keeper.js's; `files`:
// server_files.js's.
export function createRosterSave({ env, request, state }, { rosterUrl, lock, files }) {
  // The tag of numbo.cfg as last read from or saved to the server. null: the
  // server had none; undefined: not known (a save then replaces any).
  let rosterTag;
  let retryWaiter = null;

  // One PUT of the roster, replacing only the list of tag `replaces` (null:
  // only where there is none; undefined: any): ['saved', tag of the new
  // list], ['changed'] (another list is there), ['login'], ['lost'],
  // ['silent', why] (no answer), ['refused', why] or ['failed', why].
  async function putRoster(bytes, replaces) {
    const headers = replaces === null ? { 'If-None-Match': '*' } : replaces === undefined ? {} : { 'If-Match': replaces };
    const answer = await request(rosterUrl, { method: 'PUT', body: bytes, headers });
    if (!answer) return ['silent', 'the classroom server does not answer'];
    if (answer.status === 204) return ['saved', answer.headers.get('ETag') || undefined];
    if (answer.status === 412) return ['changed'];
    if (answer.status === 401) return ['login'];
    if (answer.status === 409) return ['lost'];
    const text = (await answer.text().catch(() => '')).trim();
    if (answer.status === 400) return ['refused', text || 'the server refused the list'];
    return ['failed', text || 'the server answered ' + answer.status];
  }

  // The save waits for the teacher (or, after `retryMs` when given, tries
  // again by itself).
  function waitForTeacher(reason, bytes, { detail = '', retryMs = 0 } = {}) {
    return new Promise((resolve) => {
      let timer = null;
      retryWaiter = () => {
        if (timer !== null) env.clearTimeout(timer);
        retryWaiter = null;
        resolve();
      };
      if (retryMs > 0) timer = env.setTimeout(retryWaiter, retryMs);
      state.set({ saveWaiting: { reason, detail, retryInMs: retryMs, bytes } });
    });
  }

  return {
    // The list as read at start: its tag (null: none there).
    read(tag) {
      rosterTag = tag;
    },

    // Saves the list on the server; resolves once it is saved there. Never
    // gives up by itself: the program waits in its save meanwhile.
    async save(bytes) {
      let pause = FIRST_RETRY_MS;
      const later = async (reason, detail) => {
        await waitForTeacher(reason, bytes, { detail, retryMs: pause });
        pause = Math.min(pause * 2, LONGEST_RETRY_MS);
      };
      for (;;) {
        const [outcome, why] = await putRoster(bytes, rosterTag);
        if (outcome === 'saved') {
          rosterTag = why;
          lock.saved();
          state.set({ saveWaiting: null });
          return;
        }
        if (outcome === 'silent') {
          await later('server-silent');
        } else if (outcome === 'changed') {
          // The list there now is the one the teacher's word replaces.
          const current = await files.tagged('numbo.cfg');
          if (current === undefined) {
            await later('server-silent');
            continue;
          }
          await waitForTeacher('changed-elsewhere', bytes);
          rosterTag = current === null ? null : current.tag;
        } else if (outcome === 'login') {
          state.set({ saveWaiting: null });
          await lock.take('session-ended-saving');
        } else if (outcome === 'lost') {
          await waitForTeacher('list-open-elsewhere', bytes);
          await lock.take('again');
        } else if (outcome === 'refused') {
          await waitForTeacher('refused', bytes, { detail: why });
        } else {
          await later('failed', why);
        }
      }
    },

    // A list from a file in place of whatever the server holds; one try.
    async replace(bytes) {
      const [outcome, why] = await putRoster(bytes, undefined);
      if (outcome === 'login') throw new Error('the teacher session has ended: start the page again');
      if (outcome === 'lost') throw new Error('the student list is open in another editor');
      if (outcome !== 'saved') throw new Error(why);
      rosterTag = why;
    },

    // "Try again" on a save that waits.
    retry() {
      if (retryWaiter) retryWaiter();
    },
  };
}
