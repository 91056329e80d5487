'use strict';
// The classroom folder as the browser keeps it: one IndexedDB store of whole
// files by name, shared by every page of this site (drill.html and setup.html
// of one browser see the same folder). Pages tell each other of changes over
// a BroadcastChannel, so an open page never works on an old copy.
//
// The pages reach the stored folder only through numboStorage
// (storage_choice.js), which is this object on a web server of any kind and
// numboServerStorage (server_storage.js), with the same calls, when the
// pages come from numbo-server.
const numboBrowserStorage = (() => {
  const DB_NAME = 'numbo-classroom';
  const STORE = 'files';
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('numbo-classroom') : null;
  const listeners = [];
  const locks = new Map();

  const db = new Promise((resolve, reject) => {
    const open = indexedDB.open(DB_NAME, 1);
    open.onupgradeneeded = () => open.result.createObjectStore(STORE);
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  // The stored folder, read as soon as the page loads.
  const initial = db.then((d) => new Promise((resolve, reject) => {
    const tx = d.transaction(STORE, 'readonly');
    const store = tx.objectStore(STORE);
    const keys = store.getAllKeys();
    const values = store.getAll();
    tx.oncomplete = () => resolve(new Map(keys.result.map((k, i) => [k, values.result[i]])));
    tx.onerror = () => reject(tx.error);
  }));
  initial.catch(() => {}); // reported by loadAll, when this storage is the one used

  // Runs `work(store)` in one read-write transaction; resolves with its
  // result once the transaction is committed to disk.
  async function change(work) {
    const d = await db;
    return new Promise((resolve, reject) => {
      const tx = d.transaction(STORE, 'readwrite', { durability: 'strict' });
      let result;
      work(tx.objectStore(STORE), (value) => { result = value; });
      tx.oncomplete = () => resolve(result);
      tx.onerror = tx.onabort = () => reject(tx.error || new Error('storage transaction aborted'));
    });
  }

  function tell(changes) {
    if (channel) channel.postMessage(changes);
  }
  if (channel) {
    channel.onmessage = (event) => {
      for (const listener of listeners) listener(event.data);
    };
  }

  function joined(a, b) {
    const out = new Uint8Array(a.length + b.length);
    out.set(a, 0);
    out.set(b, a.length);
    return out;
  }

  return {
    // Map of name -> Uint8Array: the folder as the page found it.
    loadAll: () => initial,

    // Changes other pages made: listener([{ name, bytes }]), bytes null when erased.
    onChange(listener) {
      listeners.push(listener);
    },

    async read(name) {
      const d = await db;
      return new Promise((resolve, reject) => {
        const get = d.transaction(STORE, 'readonly').objectStore(STORE).get(name);
        get.onsuccess = () => resolve(get.result === undefined ? null : get.result);
        get.onerror = () => reject(get.error);
      });
    },

    async put(name, bytes) {
      await change((store) => store.put(bytes, name));
      tell([{ name, bytes }]);
    },

    // Adds `added` to the stored file, after whatever other pages appended
    // meanwhile. `whole` is this page's copy, stored when storage holds less
    // than the part it knew of (`at` bytes). Resolves with the stored file.
    async append(name, added, at, whole) {
      const stored = await change((store, done) => {
        const get = store.get(name);
        get.onsuccess = () => {
          const old = get.result;
          const next = old !== undefined && old.length >= at ? joined(old, added) : whole;
          store.put(next, name);
          done(next);
        };
      });
      tell([{ name, bytes: stored }]);
      return stored;
    },

    async remove(name) {
      await change((store) => store.delete(name));
      tell([{ name, bytes: null }]);
    },

    // Renames `from` to `to` (replacing it) in one step.
    async move(from, to, bytes) {
      await change((store) => {
        store.put(bytes, to);
        store.delete(from);
      });
      tell([{ name: to, bytes }, { name: from, bytes: null }]);
    },

    // A roster from a file: the stored list becomes numbo.cfx, as at a save.
    async importRoster(bytes) {
      const changes = await change((store, done) => {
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

    // The editor's lock, shared by the pages of this browser: 1 held,
    // 0 held by another page, 2 the browser has no locks.
    lock(name) {
      if (!navigator.locks) return Promise.resolve(2);
      return new Promise((resolve) => {
        navigator.locks
          .request('numbo/' + name, { ifAvailable: true }, (lock) => {
            if (!lock) {
              resolve(0);
              return undefined;
            }
            resolve(1);
            return new Promise((release) => locks.set(name, release));
          })
          .catch(() => resolve(2));
      });
    },

    unlock(name) {
      const release = locks.get(name);
      locks.delete(name);
      if (release) release();
    },
  };
})();
