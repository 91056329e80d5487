// The classroom folder as the browser keeps it: one IndexedDB store of whole
// files by name, shared by every page of this site (drill.html and setup.html
// of one browser see the same folder). Pages tell each other of changes over
// a BroadcastChannel, so an open page never works on an old copy.
//
// Its calls are those of every storage of the folder (storage.js picks this
// one or numbo-server's, server_storage.js).
import { concatBytes } from './bytes.js';
import { inTransaction, openDatabase } from './idb.js';
import { LockAnswer } from './protocol.js';
import { createState } from './state.js';

const DB_NAME = 'numbo-classroom';
const STORE = 'files';

// `env`: the page's window (indexedDB, BroadcastChannel, navigator.locks) or
// a test's stand-in. The stored folder is read at once.
export function createBrowserStorage(env) {
  const channel = typeof env.BroadcastChannel === 'function' ? new env.BroadcastChannel('numbo-classroom') : null;
  const listeners = [];
  const releases = new Map(); // held locks by name
  const state = createState({ status: null, login: null, saveWaiting: null });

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
      await onFiles('readwrite', (store) => store.put(bytes, name));
      tell([{ name, bytes }]);
    },

    // Adds `added` to the stored file, after whatever other pages appended
    // meanwhile. `whole` is this page's copy, stored when storage holds less
    // than the part it knew of (`at` bytes). Resolves with the stored file.
    async append(name, added, at, whole) {
      const stored = await onFiles('readwrite', (store, done) => {
        const get = store.get(name);
        get.onsuccess = () => {
          const old = get.result;
          const next = old !== undefined && old.length >= at ? concatBytes(old, added) : whole;
          store.put(next, name);
          done(next);
        };
      });
      tell([{ name, bytes: stored }]);
      return stored;
    },

    async remove(name) {
      await onFiles('readwrite', (store) => store.delete(name));
      tell([{ name, bytes: null }]);
    },

    // Renames `from` to `to` (replacing it) in one step.
    async move(from, to, bytes) {
      await onFiles('readwrite', (store) => {
        store.put(bytes, to);
        store.delete(from);
      });
      tell([{ name: to, bytes }, { name: from, bytes: null }]);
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

    // The browser keeps no sessions and needs no word from the page.
    submitPassword() {},
    retrySave() {},
    shown() {},
    leaving() {},
    returned() {},
    async logOut() {},
  };
}
