'use strict';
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
const numboOutbox = (() => {
  const DB_NAME = 'numbo-outbox';
  const STORE = 'lines';
  const MAX_POST = 4096; // the server's limit of one post
  const FIRST_PAUSE_MS = 1000;
  const LONGEST_PAUSE_MS = 30000;
  const REQUEST_MS = 15000; // a post without an answer by then counts as failed
  const memory = []; // the queue when the browser keeps no IndexedDB
  let nextMemoryKey = 1;
  let memoryOnly = false;
  let sending = false;
  let again = false;
  let pause = FIRST_PAUSE_MS;
  let retry = null;
  let url = 'api/progress';
  const watchers = [];

  const db = new Promise((resolve) => {
    let open;
    try {
      open = indexedDB.open(DB_NAME, 1);
    } catch (e) {
      resolve(null);
      return;
    }
    open.onupgradeneeded = () => open.result.createObjectStore(STORE, { autoIncrement: true });
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => resolve(null);
  });

  // One IndexedDB transaction; resolves with `work`'s result once committed.
  function transaction(d, mode, work) {
    return new Promise((resolve, reject) => {
      const tx = d.transaction(STORE, mode, { durability: 'strict' });
      let result;
      work(tx.objectStore(STORE), (value) => {
        result = value;
      });
      tx.oncomplete = () => resolve(result);
      tx.onerror = tx.onabort = () => reject(tx.error || new Error('outbox transaction aborted'));
    });
  }

  // Splits bytes of whole lines into pieces of at most MAX_POST bytes, at
  // line ends (a single longer line stays whole: the server refuses it).
  function pieces(bytes) {
    const out = [];
    let start = 0;
    while (bytes.length - start > MAX_POST) {
      let end = start;
      for (let i = start; i < bytes.length && i - start < MAX_POST; i++) {
        if (bytes[i] === 10) end = i + 1;
      }
      if (end === start) {
        end = bytes.indexOf(10, start + MAX_POST);
        end = end < 0 ? bytes.length : end + 1;
      }
      out.push(bytes.slice(start, end));
      start = end;
    }
    if (start < bytes.length) out.push(bytes.slice(start));
    return out;
  }

  // The oldest kept entries, [key, bytes], together at most MAX_POST bytes
  // (at least one): those in IndexedDB first, then those only in memory.
  async function oldest() {
    const d = await db;
    const batch = [];
    let size = 0;
    if (d) {
      await transaction(d, 'readonly', (store, done) => {
        const cursor = store.openCursor();
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c || (batch.length && size + c.value.length > MAX_POST)) {
            done();
            return;
          }
          batch.push([c.key, c.value]);
          size += c.value.length;
          c.continue();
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

  // Memory keys are negative, IndexedDB's positive.
  async function forget(keys) {
    const stored = keys.filter((key) => key > 0);
    for (const key of keys) {
      if (key > 0) continue;
      const at = memory.findIndex((entry) => entry[0] === key);
      if (at >= 0) memory.splice(at, 1);
    }
    const d = await db;
    if (d && stored.length) {
      await transaction(d, 'readwrite', (store) => {
        for (const key of stored) store.delete(key);
      });
    }
  }

  function joined(batch) {
    let size = 0;
    for (const entry of batch) size += entry[1].length;
    const body = new Uint8Array(size);
    let at = 0;
    for (const entry of batch) {
      body.set(entry[1], at);
      at += entry[1].length;
    }
    return body;
  }

  // 'sent', 'refused' (400/413: never again), or the milliseconds to wait
  // before the next try.
  async function post(body) {
    let answer;
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), REQUEST_MS);
    try {
      answer = await fetch(url, { method: 'POST', body, credentials: 'same-origin', cache: 'no-store', signal: abort.signal });
    } catch (e) {
      return 0;
    } finally {
      clearTimeout(timer);
    }
    if (answer.status === 204) return 'sent';
    if (answer.status === 400 || answer.status === 413) return 'refused';
    const after = Number(answer.headers.get('Retry-After'));
    return Number.isFinite(after) && after > 0 ? after * 1000 : 0;
  }

  // Sends what is kept, oldest first, until nothing is left or the server
  // does not take it; resolves with the wait before the next try (0: none).
  async function sendKept() {
    for (;;) {
      const batch = await oldest();
      if (!batch.length) return 0;
      const outcome = await post(joined(batch));
      if (outcome === 'sent') {
        await forget(batch.map((entry) => entry[0]));
        pause = FIRST_PAUSE_MS;
        continue;
      }
      if (outcome === 'refused') {
        if (batch.length > 1) {
          // Find the refused entry: each goes on its own.
          for (const entry of batch) {
            const one = await post(entry[1]);
            if (one === 'sent' || one === 'refused') {
              if (one === 'refused') console.error('numbo-server refused Progress lines; they are dropped:', entry[1]);
              await forget([entry[0]]);
            } else {
              return Math.max(one, pause);
            }
          }
          continue;
        }
        console.error('numbo-server refused Progress lines; they are dropped:', batch[0][1]);
        await forget([batch[0][0]]);
        continue;
      }
      return Math.max(outcome, pause);
    }
  }

  // One page of the browser sends at a time.
  function exclusively(work) {
    if (!navigator.locks) return work();
    return navigator.locks.request('numbo/outbox', work);
  }

  function tellWatchers() {
    for (const watcher of watchers) watcher();
  }

  // Starts sending unless this page is already at it; a call during a round
  // makes the round look again when it is done.
  function send() {
    if (retry !== null) {
      clearTimeout(retry);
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
        console.error(e);
        return pause;
      })
      .then((wait) => {
        sending = false;
        if (wait > 0) {
          pause = Math.min(pause * 2, LONGEST_PAUSE_MS);
          retry = setTimeout(send, wait);
        } else if (again) {
          send();
        }
        tellWatchers();
      });
  }

  return {
    // Keeps the lines (bytes of whole lines ending in CR LF) and starts
    // sending them; resolves once they are kept.
    async add(bytes) {
      const d = await db;
      const parts = pieces(bytes);
      if (d && !memoryOnly) {
        try {
          await transaction(d, 'readwrite', (store) => {
            for (const part of parts) store.add(part);
          });
          send();
          return;
        } catch (e) {
          // Storage refused (full): these lines and all later ones go from
          // memory, after those stored, so the order holds.
          console.warn('Progress lines are kept in memory only from now on:', e);
          memoryOnly = true;
        }
      }
      for (const part of parts) memory.push([-nextMemoryKey++, part]);
      send();
    },

    // Sends what earlier pages kept, to `target` (the progress address).
    start(target) {
      if (target) url = target;
      window.addEventListener('online', send);
      send();
    },

    send,

    // How many entries wait (for tests and the page's status).
    async waiting() {
      const d = await db;
      if (!d) return memory.length;
      const stored = await transaction(d, 'readonly', (store, done) => {
        const count = store.count();
        count.onsuccess = () => done(count.result);
      });
      return stored + memory.length;
    },

    // watcher() after each round of sending.
    onRound(watcher) {
      watchers.push(watcher);
    },
  };
})();
