// The browser's IndexedDB as the pages use it: one database per job, whole
// values by key, every change in one transaction that is on disk before it
// counts.

// Opens database `name`, making its stores with `upgrade(db)` when it is new.
export function openDatabase(indexedDB, name, upgrade) {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open(name, 1);
    open.onupgradeneeded = () => upgrade(open.result);
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
}

// Runs `work(store, done)` in one transaction on `storeName` ('readonly' or
// 'readwrite'); resolves with the value `work` gave `done` once the
// transaction is committed to disk, rejects when it failed or was aborted.
export function inTransaction(db, storeName, mode, work) {
  return new Promise((resolve, reject) => {
    const tx = db.transaction(storeName, mode, { durability: 'strict' });
    let result;
    tx.oncomplete = () => resolve(result);
    tx.onerror = tx.onabort = () => reject(tx.error || new Error('storage transaction aborted'));
    try {
      work(tx.objectStore(storeName), (value) => {
        result = value;
      });
    } catch (error) {
      // A request after the transaction was aborted (the browser refused an
      // earlier one) fails at once: the abort's own error says why.
      abortQuietly(tx);
      reject(tx.error || error);
    }
  });
}

// Runs `step` in a request's callback of transaction `tx`: a step that fails
// (the transaction was aborted meanwhile) aborts the transaction, whose
// error then says why, rather than failing unseen in the callback.
export function inStep(tx, step) {
  try {
    step();
  } catch (error) {
    abortQuietly(tx);
  }
}

function abortQuietly(tx) {
  try {
    tx.abort();
  } catch (error) {
    // already finished
  }
}
