// The classroom folder as the browser keeps it: one IndexedDB store of
// files by name, shared by every page of this site (drill.html and setup.html
// of one browser see the same folder). Pages tell each other of changes over
// a BroadcastChannel, so an open page never works on an old copy.
//
// A file written whole is one value under its name. What is appended to a
// file (the drill's Progress and Answers lines) is kept as records of their own beside
// it, under keys of the name, a line feed and a running number
// (appendKey), so that an append stores only the bytes added and another
// page's append never rewrites this one's: the file is the whole value
// followed by its records, in order. A folder stored before records existed
// (Progress whole) reads as it always did. A file written whole, moved or
// erased loses its records in the same step.
//
// Its calls are those of every storage of the folder (storage.js picks this
// one or numbo-server's, server_storage.js).
//
// A write the browser refuses (its storage is full, or it fails) never ends
// the program:
//   - a change to the list (the editor's save: numbo.cfg.new, numbo.cfx,
//     the move into place) waits until it is stored: the state's
//     saveWaiting says why, the page offers the list on show as a file and
//     "Try again" (retrySave), and the editor waits in its save meanwhile;
//   - Progress and Answers are not waited for: the drill goes on, the status
//     line says that the lines are not stored, and the page keeps what it
//     could not store, to go with the next write of that file that is
//     stored. Progress keeps all of it; Answers (a line for every verdict)
//     its last MOST_ANSWERS_KEPT bytes, whole lines, the oldest dropped.
//
// Answers is never read back into the program's folder (loadAll leaves it
// out): the drill only appends to it, and a year of a class's answers is
// some 300,000 records, too many to read at every page's start. read()
// gives it whole (Export), and other pages are not told of its lines.
import { concatBytes } from './bytes.js';
import { inStep, inTransaction, openDatabase } from './idb.js';
import { LockAnswer, StoreKind, StoreNeed } from './protocol.js';
import { createState } from './state.js';

const DB_NAME = 'numbo-classroom';
const STORE = 'files';
// (A channel of its own: pages of the version before records took every
// change for a whole file.)
const CHANNEL = 'numbo-classroom-changes';
const RECORDS = '\n'; // never in a file's name (no control characters)

// The key of record `number` appended to file `name`; `name` + RECORDS alone
// holds the number of the next one.
export const appendKey = (name, number) => name + RECORDS + String(number).padStart(12, '0');
const counterKey = (name) => name + RECORDS;

// The logs the drill appends to, by the status each shows when refused.
const LOGS = new Map([['progress', 'progress-not-stored'], ['answers', 'answers-not-stored']]);
const logStatus = (name) => LOGS.get(name.toLowerCase());
const ANSWERS = 'Answers';
const isAnswers = (name) => name.toLowerCase() === 'answers';
// Answers refused by the browser, kept in memory while the page is open:
// some 25,000 answers, hours of a pupil's drilling.
export const MOST_ANSWERS_KEPT = 1 << 20;
const isFull = (error) => Boolean(error) && error.name === 'QuotaExceededError';
const why = (error) => (error && error.message) || String(error);

// `env`: the page's window (indexedDB, BroadcastChannel, navigator.locks) or
// a test's stand-in. The stored folder is read at once.
export function createBrowserStorage(env) {
  const channel = typeof env.BroadcastChannel === 'function' ? new env.BroadcastChannel(CHANNEL) : null;
  const listeners = [];
  const releases = new Map(); // held locks by name
  const state = createState({ status: null, login: null, saveWaiting: null });
  let retryWaiter = null; // a write of the list waits for "Try again"
  const missed = new Map(); // name -> { whole, added }: lines the browser refused, to go with the next write

  // Every key of file `name`'s records (and their counter).
  const recordsOf = (name) => env.IDBKeyRange.bound(counterKey(name), counterKey(name) + '\uffff');

  const databaseReady = openDatabase(env.indexedDB, DB_NAME, (database) => database.createObjectStore(STORE));

  // Runs `work(store, done)` in one transaction on the files; resolves with
  // what it gave `done` once committed.
  async function onFiles(mode, work) {
    return inTransaction(await databaseReady, STORE, mode, work);
  }

  // The stored folder, read as soon as the page loads: each file's value,
  // followed by its records; all but Answers (the keys before it and after
  // its records).
  const initial = onFiles('readonly', (store, done) => {
    const ranges = [env.IDBKeyRange.upperBound(ANSWERS, true), env.IDBKeyRange.lowerBound(counterKey(ANSWERS) + '\uffff', true)];
    const reads = ranges.map((range) => ({ keys: store.getAllKeys(range), values: store.getAll(range) }));
    reads[1].values.onsuccess = () => done(joinRecords(reads.flatMap((r) => r.keys.result),
      reads.flatMap((r) => r.values.result)));
  });
  initial.catch(() => {}); // reported by loadAll, when this storage is the one used

  function tell(changes) {
    if (channel) channel.postMessage(changes);
  }
  if (channel) {
    channel.onmessage = (event) => {
      for (const listener of listeners) listener(event.data);
    };
  }

  // Runs a write of the list until it is stored: each refusal waits for
  // the teacher's "Try again".
  async function writeList(work) {
    for (;;) {
      try {
        const result = await onFiles('readwrite', work);
        if (state.get().saveWaiting) state.set({ saveWaiting: null });
        return result;
      } catch (error) {
        await new Promise((resolve) => {
          retryWaiter = resolve;
          state.set({
            saveWaiting: { reason: isFull(error) ? 'storage-full' : 'storage-failed', detail: why(error), retryInMs: 0,
              bytes: null },
          });
        });
      }
    }
  }

  // A write of file `name`: the list's wait until stored; the logs' are
  // tried once, and resolve with undefined when the browser refused them
  // (the status line says so until a write of either log is stored again).
  async function write(name, work) {
    const key = logStatus(name);
    if (!key) return writeList(work);
    try {
      const result = await onFiles('readwrite', work);
      // There is room again: the other log's lines go with its next write.
      if (state.get().status) state.set({ status: null });
      return result;
    } catch (error) {
      env.console.warn(name + ' is not stored:', error);
      state.set({ status: { key, full: isFull(error), detail: why(error) } });
      return undefined;
    }
  }

  // Puts `bytes` as the whole of `name`, its records gone.
  function putWhole(store, name, bytes) {
    store.put(bytes, name);
    store.delete(recordsOf(name));
  }

  // Adds record `bytes` to `name`, after every record stored before.
  function addRecord(store, name, bytes) {
    const counter = store.get(counterKey(name));
    counter.onsuccess = () => inStep(store.transaction, () => {
      const number = typeof counter.result === 'number' ? counter.result : 0;
      store.put(number + 1, counterKey(name));
      store.put(bytes, appendKey(name, number));
    });
  }

  // The whole of `name` in `store` (its value and its records), to `done`:
  // null when the folder has no such file.
  function readWhole(store, name, done) {
    const get = store.get(name);
    const records = store.getAll(recordsOf(name));
    records.onsuccess = () => inStep(store.transaction, () => {
      const appended = records.result.filter((value) => value instanceof Uint8Array);
      if (get.result === undefined && !appended.length) done(null);
      else done(concatBytes(get.result || new Uint8Array(0), ...appended));
    });
  }

  return {
    // Map of name -> Uint8Array: the folder as the page found it.
    loadAll: () => initial,

    // Changes other pages made: listener([{ name, bytes }]), bytes null when erased.
    onChange(listener) {
      listeners.push(listener);
    },

    // What the page shows of this storage (storage.js names the fields).
    watchState: (listener) => state.watch(listener),

    // What each change needs to carry (host.js asks before the program
    // reads the file): a move is made inside the store, so it needs none of
    // the file's bytes.
    needs(kind) {
      return kind === StoreKind.Remove || kind === StoreKind.Move ? StoreNeed.Name : StoreNeed.Bytes;
    },

    read(name) {
      return onFiles('readonly', (store, done) => readWhole(store, name, done));
    },

    async put(name, bytes) {
      const stored = await write(name, (store, done) => {
        putWhole(store, name, bytes);
        done(true);
      });
      if (!stored) {
        if (logStatus(name)) missed.set(name, { whole: bytes, added: new Uint8Array(0) });
        return;
      }
      missed.delete(name);
      tell([{ name, bytes }]);
    },

    // Adds `added` to the stored file, after whatever other pages appended
    // meanwhile: one record of the bytes added (with those the browser
    // refused before, when it refused some).
    async append(name, added) {
      const before = missed.get(name);
      const record = before ? concatBytes(before.added, added) : added;
      // After a refused write of the whole file, that file goes in whole.
      const whole = before && before.whole ? concatBytes(before.whole, record) : null;
      const stored = await write(name, (store, done) => {
        if (whole) putWhole(store, name, whole);
        else addRecord(store, name, record);
        done(true);
      });
      if (!stored) {
        missed.set(name, { whole: before ? before.whole : null,
          added: isAnswers(name) ? lastLines(record, MOST_ANSWERS_KEPT) : record });
        return;
      }
      missed.delete(name);
      if (!isAnswers(name)) tell([whole ? { name, bytes: whole } : { name, added: record }]);
    },

    async remove(name) {
      const removed = await write(name, (store, done) => {
        store.delete(name);
        store.delete(recordsOf(name));
        done(true);
      });
      if (removed) tell([{ name, bytes: null }]);
    },

    // Renames `from` to `to` (replacing it) in one step, inside the store.
    async move(from, to) {
      const moved = await write(to, (store, done) => {
        readWhole(store, from, (bytes) => {
          if (bytes === null) {
            done(false);
            return;
          }
          putWhole(store, to, bytes);
          store.delete(from);
          store.delete(recordsOf(from));
          done(true);
        });
      });
      if (moved === false) throw new Error(from + ' is not in the browser\'s storage');
      if (moved) tell([{ name: to, from }]);
    },

    // A roster from a file: the stored list becomes numbo.cfx, as at a save.
    async importRoster(bytes) {
      const changes = await onFiles('readwrite', (store, done) => {
        const get = store.get('numbo.cfg');
        get.onsuccess = () => {
          const list = [{ name: 'numbo.cfg', bytes }];
          if (get.result !== undefined) {
            putWhole(store, 'numbo.cfx', get.result);
            list.push({ name: 'numbo.cfx', bytes: get.result });
          }
          putWhole(store, 'numbo.cfg', bytes);
          done(list);
        };
      }).catch((error) => {
        throw isFull(error) ? new Error('the browser\'s storage is full') : error;
      });
      tell(changes);
      return changes;
    },

    // The editor's lock, shared by the pages of this browser (a Web Lock).
    lock(name) {
      const locks = env.navigator && env.navigator.locks;
      if (!locks) return Promise.resolve(LockAnswer.NoLocking);
      return new Promise((resolve) => {
        locks
          .request('numbo/' + name, { ifAvailable: true }, (lock) => {
            if (!lock) {
              resolve(LockAnswer.Busy);
              return undefined;
            }
            resolve(LockAnswer.Held);
            return new Promise((release) => releases.set(name, release));
          })
          .catch(() => resolve(LockAnswer.NoLocking));
      });
    },

    unlock(name) {
      const release = releases.get(name);
      releases.delete(name);
      if (release) release();
    },

    // "Try again" on a write of the list that waits.
    retrySave() {
      const waiter = retryWaiter;
      retryWaiter = null;
      if (waiter) waiter();
    },

    // The browser keeps no sessions and needs no word from the page.
    submitPassword() {},
    shown() {},
    leaving() {},
    returned() {},
    async logOut() {},
  };
}

// The last whole lines of `bytes` that fit in `most` bytes.
export function lastLines(bytes, most) {
  if (bytes.length <= most) return bytes;
  const from = bytes.indexOf(0x0a, bytes.length - most - 1);
  return from < 0 ? new Uint8Array(0) : bytes.slice(from + 1);
}

// The folder from the store's `keys` and `values` (in key order): each
// file's value followed by its records; a file of records only (appended to
// from nothing) is their bytes.
export function joinRecords(keys, values) {
  const parts = new Map();
  keys.forEach((key, i) => {
    const at = key.indexOf(RECORDS);
    const name = at < 0 ? key : key.slice(0, at);
    const value = values[i];
    if (!(value instanceof Uint8Array)) return; // a counter
    if (!parts.has(name)) parts.set(name, { whole: null, records: [] });
    if (at < 0) parts.get(name).whole = value;
    else parts.get(name).records.push(value);
  });
  const folder = new Map();
  for (const [name, { whole, records }] of parts) {
    folder.set(name, records.length ? concatBytes(whole || new Uint8Array(0), ...records) : whole);
  }
  return folder;
}
