// The classroom folder as the browser keeps it: one IndexedDB store of whole
// files by name, shared by every page of this site (drill.html and setup.html
// of one browser see the same folder). Pages tell each other of changes over
// a BroadcastChannel, so an open page never works on an old copy.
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
//   - Progress is not waited for: the drill goes on, the status line says
//     that the lines are not stored, and the next append that is stored
//     takes the page's whole copy, the lines missed included.
import { concatBytes } from './bytes.js';
import { inTransaction, openDatabase } from './idb.js';
import { LockAnswer } from './protocol.js';
import { createState } from './state.js';

const DB_NAME = 'numbo-classroom';
const STORE = 'files';

const isProgress = (name) => name.toLowerCase() === 'progress';
const isFull = (error) => Boolean(error) && error.name === 'QuotaExceededError';
const why = (error) => (error && error.message) || String(error);

// `env`: the page's window (indexedDB, BroadcastChannel, navigator.locks) or
// a test's stand-in. The stored folder is read at once.
export function createBrowserStorage(env) {
  const channel = typeof env.BroadcastChannel === 'function' ? new env.BroadcastChannel('numbo-classroom') : null;
  const listeners = [];
  const releases = new Map(); // held locks by name
  const state = createState({ status: null, login: null, saveWaiting: null });
  let retryWaiter = null; // a write of the list waits for "Try again"

  const databaseReady = openDatabase(env.indexedDB, DB_NAME, (database) => database.createObjectStore(STORE));

  // Runs `work(store, done)` in one transaction on the files; resolves with
  // what it gave `done` once committed.
  async function onFiles(mode, work) {
    return inTransaction(await databaseReady, STORE, mode, work);
  }

  // The stored folder, read as soon as the page loads.
  const initial = onFiles('readonly', (store, done) => {
    const keys = store.getAllKeys();
    const values = store.getAll();
    values.onsuccess = () => done(new Map(keys.result.map((k, i) => [k, values.result[i]])));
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

  // A write of file `name`: the list's wait until stored; Progress's are
  // tried once, and resolve with undefined when the browser refused them
  // (the status line says so until a write of Progress is stored again).
  async function write(name, work) {
    if (!isProgress(name)) return writeList(work);
    try {
      const result = await onFiles('readwrite', work);
      if (state.get().status) state.set({ status: null });
      return result;
    } catch (error) {
      env.console.warn('Progress is not stored:', error);
      state.set({ status: { key: 'progress-not-stored', full: isFull(error), detail: why(error) } });
      return undefined;
    }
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

    read(name) {
      return onFiles('readonly', (store, done) => {
        const get = store.get(name);
        get.onsuccess = () => done(get.result === undefined ? null : get.result);
      });
    },

    async put(name, bytes) {
      const stored = await write(name, (store, done) => {
        store.put(bytes, name);
        done(true);
      });
      if (stored) tell([{ name, bytes }]);
    },

    // Adds `added` to the stored file, after whatever other pages appended
    // meanwhile. `whole` is this page's copy, stored when storage holds less
    // than the part it knew of (`at` bytes). Resolves with the stored file
    // (this page's copy when Progress could not be stored).
    async append(name, added, at, whole) {
      const stored = await write(name, (store, done) => {
        const get = store.get(name);
        get.onsuccess = () => {
          const old = get.result;
          const next = old !== undefined && old.length >= at ? concatBytes(old, added) : whole;
          store.put(next, name);
          done(next);
        };
      });
      if (stored === undefined) return whole;
      tell([{ name, bytes: stored }]);
      return stored;
    },

    async remove(name) {
      const removed = await write(name, (store, done) => {
        store.delete(name);
        done(true);
      });
      if (removed) tell([{ name, bytes: null }]);
    },

    // Renames `from` to `to` (replacing it) in one step.
    async move(from, to, bytes) {
      const moved = await write(to, (store, done) => {
        store.put(bytes, to);
        store.delete(from);
        done(true);
      });
      if (moved) tell([{ name: to, bytes }, { name: from, bytes: null }]);
    },

    // A roster from a file: the stored list becomes numbo.cfx, as at a save.
    async importRoster(bytes) {
      const changes = await onFiles('readwrite', (store, done) => {
        const get = store.get('numbo.cfg');
        get.onsuccess = () => {
          const list = [{ name: 'numbo.cfg', bytes }];
          if (get.result !== undefined) {
            store.put(get.result, 'numbo.cfx');
            list.push({ name: 'numbo.cfx', bytes: get.result });
          }
          store.put(bytes, 'numbo.cfg');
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
