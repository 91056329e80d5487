// Progress and Answers lines on their way to numbo-server. Every line the
// drill writes is first kept in the browser (IndexedDB, so it survives a
// reload, a closed tab or a crash of the browser), then sent with POST
// api/progress (or api/answers), oldest first, and forgotten once the server
// has answered 204 (written to its disk). While the server cannot be reached (stopped, network gone, busy)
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
//
// The outbox belongs to the site (every page of one origin shares it, and
// one page sends for all), but a kept line belongs to the class whose page
// made it: each record carries its class's progress (or answers) address and
// goes there only, whichever page sends it. An address that does not take
// its lines now (its server down behind a proxy, or the client over its
// Answers budget) holds back only its own. Records kept by
// an older version carry no class: they go to a classroom served at the
// site's root (one class for the whole site, so they can only be its own);
// in a school they stay kept, never guessed into a class, and the console
// says so.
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

// Where the lines of the page at `href` go: { target }, its class's
// progress address, { answers }, its answers address, and `unclassed`, where
// records without a class go (the same as `target` when the page's class is
// the site's root; null in a school).
export function classTargets(href) {
  const target = new URL('api/progress', href).href;
  const answers = new URL('api/answers', href).href;
  const atRoot = new URL('.', href).pathname === '/';
  return { target, answers, unclassed: atRoot ? target : null };
}

// The log an address appends to, for messages.
const logOf = (to) => (/api\/answers$/.test(to) ? 'Answers' : 'Progress');

// A stored record as [target, bytes]; records of older versions are bare
// bytes, of no class.
function recordOf(value, unclassed) {
  if (value instanceof Uint8Array) return [unclassed, value];
  if (value && typeof value.to === 'string' && value.bytes instanceof Uint8Array) return [value.to, value.bytes];
  return [null, new Uint8Array(0)];
}

// The outbox of this page. `env`: the page's window (indexedDB, fetch,
// navigator.locks, timers, console) or a test's stand-in; `target`: the
// progress address of the page's class, given to every Progress line it
// adds; `answers`: its answers address, given to every Answers line;
// `unclassed`: where lines kept without a class go (classTargets). Nothing
// is sent before start().
export function createOutbox(env, { target = 'api/progress', answers = 'api/answers', unclassed = null } = {}) {
  const memory = []; // [key, bytes, target] when IndexedDB is missing or full; keys negative
  let nextMemoryKey = 1;
  let memoryOnly = false;
  let started = false;
  let sending = false;
  let again = false;
  let pause = FIRST_PAUSE_MS;
  let retry = null;
  let toldUnclassed = false;

  let opened;
  try {
    opened = openDatabase(env.indexedDB, DB_NAME, (db) => db.createObjectStore(STORE, { autoIncrement: true }));
  } catch (e) {
    opened = Promise.resolve(null); // no IndexedDB at all
  }
  const databaseReady = opened.catch(() => null);

  // The oldest kept entries of one class, [key, bytes, target], together at
  // most MAX_POST bytes (at least one), of the first class with kept lines
  // not in `skipped` (targets): those in IndexedDB first, then those only in
  // memory. Records of no class that may not be sent are counted in `held`.
  async function oldest(skipped) {
    const database = await databaseReady;
    const batch = [];
    let size = 0;
    let to = null;
    let held = 0;
    // Whether the walk goes on after `entry`.
    const take = (entry) => {
      if (entry[2] === null) {
        held++;
        return true;
      }
      if (skipped.has(entry[2]) || (to !== null && entry[2] !== to)) return true;
      if (batch.length && size + entry[1].length > MAX_POST) return false;
      to = entry[2];
      batch.push(entry);
      size += entry[1].length;
      return true;
    };
    if (database) {
      await inTransaction(database, STORE, 'readonly', (store, done) => {
        const cursor = store.openCursor();
        cursor.onsuccess = () => {
          const entry = cursor.result;
          if (!entry) {
            done();
            return;
          }
          const [recordTarget, bytes] = recordOf(entry.value, unclassed);
          if (take([entry.key, bytes, recordTarget])) entry.continue();
          else done();
        };
      });
    }
    if (!batch.length) {
      for (const entry of memory) {
        if (!take(entry)) break;
      }
    }
    if (held && !toldUnclassed) {
      toldUnclassed = true;
      env.console.warn(`${held} Progress lines kept by an older version name no class: they stay in this browser.`);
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
    env.console.error(`numbo-server refused ${logOf(entry[2])} lines; they are dropped:`, entry[1]);
    await forget([entry[0]]);
  }

  // SENT, REFUSED (400/413: never again), or the milliseconds the server
  // asked to wait (Retry-After) before the next try, 0 when it did not say.
  async function post(url, body) {
    const answer = await fetchWithin(env, url, { method: 'POST', body });
    if (!answer) return 0;
    if (answer.status === 204) return SENT;
    if (answer.status === 400 || answer.status === 413) return REFUSED;
    const after = Number(answer.headers.get('Retry-After'));
    return Number.isFinite(after) && after > 0 ? after * 1000 : 0;
  }

  // Sends one class's batch; resolves with 0 when it went (or was dropped),
  // else the wait its server asked for (at least the pause).
  async function sendBatch(batch) {
    const to = batch[0][2];
    const outcome = await post(to, concatBytes(...batch.map((entry) => entry[1])));
    if (outcome === SENT) {
      await forget(batch.map((entry) => entry[0]));
      pause = FIRST_PAUSE_MS;
      return 0;
    }
    if (outcome === REFUSED && batch.length === 1) {
      await drop(batch[0]);
      return 0;
    }
    if (outcome === REFUSED) {
      // Find the refused entry: each goes on its own.
      for (const entry of batch) {
        const one = await post(to, entry[1]);
        if (one === SENT) await forget([entry[0]]);
        else if (one === REFUSED) await drop(entry);
        else return Math.max(one, pause);
      }
      return 0;
    }
    return Math.max(outcome, pause);
  }

  // Sends what is kept, oldest first within each class, until nothing is
  // left or no class's server takes it; a class whose server does not take
  // its lines waits, the others go on. Resolves with the wait before the
  // next try (0: none).
  async function sendKept() {
    const waiting = new Map(); // target -> the wait its server asked for
    for (;;) {
      const batch = await oldest(waiting);
      if (!batch.length) return waiting.size ? Math.min(...waiting.values()) : 0;
      const wait = await sendBatch(batch);
      if (wait > 0) waiting.set(batch[0][2], wait);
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

  // Keeps the lines (bytes of whole lines ending in CR LF) for the address
  // `to` and starts sending them; resolves once they are kept.
  async function keep(bytes, to) {
    const database = await databaseReady;
    const parts = splitAtLineEnds(bytes);
    if (database && !memoryOnly) {
      try {
        await inTransaction(database, STORE, 'readwrite', (store) => {
          for (const part of parts) store.add({ to, bytes: part });
        });
        sendUnlessWaiting();
        return;
      } catch (e) {
        // Storage refused (full): these lines and all later ones go from
        // memory, after those stored, so the order holds.
        env.console.warn('Drill lines are kept in memory only from now on:', e);
        memoryOnly = true;
      }
    }
    for (const part of parts) memory.push([-nextMemoryKey++, part, to]);
    sendUnlessWaiting();
  }

  return {
    // Keeps Progress lines for the page's class and starts sending them;
    // resolves once they are kept.
    add: (bytes) => keep(bytes, target),

    // The same for Answers lines, to the class's answers address.
    addAnswers: (bytes) => keep(bytes, answers),

    // Sends what earlier pages of the site kept, each line to its own class,
    // and from now on whatever is added.
    start() {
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
