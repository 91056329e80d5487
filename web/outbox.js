// Progress lines on their way to numbo-server. Every line the drill writes
// is first kept in the browser (IndexedDB, so it survives a reload, a closed
// tab or a crash of the browser), then sent with POST api/progress, oldest
// first, and forgotten once the server has answered 204 (written to its
// disk). While the server cannot be reached (stopped, network gone, busy)
// the lines wait and are sent again later, with growing pauses, at once when
// the browser comes back online, and at the next start of a page of this
// site; the pupil goes on meanwhile.
//
// One page of the browser sends at a time (a Web Lock), so two open tabs
// never send the same lines. A line is sent twice only when the server
// wrote it but its answer was lost (the connection broke in between, or the
// page went at that moment): it stays kept and goes again.
//
// A post the server refuses as malformed (400) or too large (413) is not
// sent again: it would be refused again. Its lines are logged to the
// console and dropped.
import { concatBytes } from './bytes.js';
import { inTransaction, openDatabase } from './idb.js';
import { fetchWithin } from './net.js';

export const MAX_POST = 4096; // the server's limit of one post
export const FIRST_PAUSE_MS = 1000;
export const LONGEST_PAUSE_MS = 30000;
const DB_NAME = 'numbo-outbox';
const STORE = 'lines';
const LF = 10;
const SENT = 'sent';
const REFUSED = 'refused';

// Splits bytes of whole lines into pieces of at most `max` bytes, at line
// ends (a single longer line stays whole: the server refuses it).
export function splitAtLineEnds(bytes, max = MAX_POST) {
  const out = [];
  let start = 0;
  while (bytes.length - start > max) {
    let end = start;
    for (let i = start; i < bytes.length && i - start < max; i++) {
      if (bytes[i] === LF) end = i + 1;
    }
    if (end === start) {
      end = bytes.indexOf(LF, start + max);
      end = end < 0 ? bytes.length : end + 1;
    }
    out.push(bytes.slice(start, end));
    start = end;
  }
  if (start < bytes.length) out.push(bytes.slice(start));
  return out;
}

// The outbox of this page. `env`: the page's window (indexedDB, fetch,
// navigator.locks, timers, console) or a test's stand-in. Nothing is sent
// before start().
export function createOutbox(env) {
  const memory = []; // [key, bytes] when IndexedDB is missing or full; keys negative
  let nextMemoryKey = 1;
  let memoryOnly = false;
  let started = false;
  let sending = false;
  let again = false;
  let pause = FIRST_PAUSE_MS;
  let retry = null;
  let url = 'api/progress';

  let opened;
  try {
    opened = openDatabase(env.indexedDB, DB_NAME, (db) => db.createObjectStore(STORE, { autoIncrement: true }));
  } catch (e) {
    opened = Promise.resolve(null); // no IndexedDB at all
  }
  const databaseReady = opened.catch(() => null);

  // The oldest kept entries, [key, bytes], together at most MAX_POST bytes
  // (at least one): those in IndexedDB first, then those only in memory.
  async function oldest() {
    const database = await databaseReady;
    const batch = [];
    let size = 0;
    if (database) {
      await inTransaction(database, STORE, 'readonly', (store, done) => {
        const cursor = store.openCursor();
        cursor.onsuccess = () => {
          const entry = cursor.result;
          if (!entry || (batch.length && size + entry.value.length > MAX_POST)) {
            done();
            return;
          }
          batch.push([entry.key, entry.value]);
          size += entry.value.length;
          entry.continue();
        };
      });
      if (batch.length) return batch;
    }
    for (const entry of memory) {
      if (batch.length && size + entry[1].length > MAX_POST) break;
      batch.push(entry);
      size += entry[1].length;
    }
    return batch;
  }

  async function forget(keys) {
    const stored = keys.filter((key) => key > 0);
    for (const key of keys) {
      if (key > 0) continue;
      const at = memory.findIndex((entry) => entry[0] === key);
      if (at >= 0) memory.splice(at, 1);
    }
    const database = await databaseReady;
    if (database && stored.length) {
      await inTransaction(database, STORE, 'readwrite', (store) => {
        for (const key of stored) store.delete(key);
      });
    }
  }

  async function drop(entry) {
    env.console.error('numbo-server refused Progress lines; they are dropped:', entry[1]);
    await forget([entry[0]]);
  }

  // SENT, REFUSED (400/413: never again), or the milliseconds the server
  // asked to wait (Retry-After) before the next try, 0 when it did not say.
  async function post(body) {
    const answer = await fetchWithin(env, url, { method: 'POST', body });
    if (!answer) return 0;
    if (answer.status === 204) return SENT;
    if (answer.status === 400 || answer.status === 413) return REFUSED;
    const after = Number(answer.headers.get('Retry-After'));
    return Number.isFinite(after) && after > 0 ? after * 1000 : 0;
  }

  // Sends what is kept, oldest first, until nothing is left or the server
  // does not take it; resolves with the wait before the next try (0: none).
  async function sendKept() {
    for (;;) {
      const batch = await oldest();
      if (!batch.length) return 0;
      const outcome = await post(concatBytes(...batch.map((entry) => entry[1])));
      if (outcome === SENT) {
        await forget(batch.map((entry) => entry[0]));
        pause = FIRST_PAUSE_MS;
      } else if (outcome === REFUSED && batch.length === 1) {
        await drop(batch[0]);
      } else if (outcome === REFUSED) {
        // Find the refused entry: each goes on its own.
        for (const entry of batch) {
          const one = await post(entry[1]);
          if (one === SENT) await forget([entry[0]]);
          else if (one === REFUSED) await drop(entry);
          else return Math.max(one, pause);
        }
      } else {
        return Math.max(outcome, pause);
      }
    }
  }

  // One page of the browser sends at a time.
  function exclusively(work) {
    const locks = env.navigator && env.navigator.locks;
    return locks ? locks.request('numbo/outbox', work) : work();
  }

  // Starts sending unless this page is already at it; a call during a round
  // makes the round look again when it is done.
  function send() {
    if (!started) return;
    if (retry !== null) {
      env.clearTimeout(retry);
      retry = null;
    }
    if (sending) {
      again = true;
      return;
    }
    sending = true;
    again = false;
    exclusively(sendKept)
      .catch((e) => {
        env.console.error(e);
        return pause;
      })
      .then((wait) => {
        sending = false;
        if (wait > 0) {
          pause = Math.min(pause * 2, LONGEST_PAUSE_MS);
          retry = env.setTimeout(send, wait);
        } else if (again) {
          send();
        }
      });
  }

  // New lines go at once, unless the outbox waits for the server (it asked
  // for a pause, or did not answer): they go with the next try then.
  function sendUnlessWaiting() {
    if (retry === null) send();
  }

  return {
    // Keeps the lines (bytes of whole lines ending in CR LF) and starts
    // sending them; resolves once they are kept.
    async add(bytes) {
      const database = await databaseReady;
      const parts = splitAtLineEnds(bytes);
      if (database && !memoryOnly) {
        try {
          await inTransaction(database, STORE, 'readwrite', (store) => {
            for (const part of parts) store.add(part);
          });
          sendUnlessWaiting();
          return;
        } catch (e) {
          // Storage refused (full): these lines and all later ones go from
          // memory, after those stored, so the order holds.
          env.console.warn('Progress lines are kept in memory only from now on:', e);
          memoryOnly = true;
        }
      }
      for (const part of parts) memory.push([-nextMemoryKey++, part]);
      sendUnlessWaiting();
    },

    // Sends what earlier pages kept, to `target` (the progress address), and
    // from now on whatever is added.
    start(target) {
      if (target) url = target;
      started = true;
      send();
    },

    // Tries at once (the browser is back online, say) rather than after the pause.
    send,

    // How many entries wait (for tests and the page's status).
    async waiting() {
      const database = await databaseReady;
      if (!database) return memory.length;
      const stored = await inTransaction(database, STORE, 'readonly', (store, done) => {
        const count = store.count();
        count.onsuccess = () => done(count.result);
      });
      return stored + memory.length;
    },
  };
}
