// Stand-ins for what the pages' script takes from the browser: timers on a
// clock the test moves, IndexedDB, Web Locks, BroadcastChannel and a web
// server behind fetch. Each keeps to the browser's order of events where the
// script depends on it: IndexedDB answers requests in order and commits a
// transaction once no request is left; a lock goes to one holder at a time.

// Lets every pending callback and promise run (several rounds, since one
// step may start the next).
export async function settle() {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setImmediate(resolve));
}

// setTimeout and friends on a clock that only moves in advance(ms).
export function createClock() {
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  const add = (fn, ms, every) => {
    const id = nextId++;
    timers.set(id, { at: now + Math.max(0, ms || 0), fn, every });
    return id;
  };
  return {
    now: () => now,
    setTimeout: (fn, ms) => add(fn, ms, 0),
    setInterval: (fn, ms) => add(fn, ms, ms),
    clearTimeout: (id) => timers.delete(id),
    clearInterval: (id) => timers.delete(id),
    // Moves the clock by `ms`, firing what falls due in order.
    async advance(ms) {
      const until = now + ms;
      for (;;) {
        await settle();
        let next = null;
        for (const [id, timer] of timers) {
          if (timer.at <= until && (!next || timer.at < next[1].at)) next = [id, timer];
        }
        if (!next) break;
        const [id, timer] = next;
        now = timer.at;
        if (timer.every) timer.at += timer.every;
        else timers.delete(id);
        timer.fn();
      }
      now = until;
      await settle();
    },
  };
}

// IDBKeyRange, for the ranges of keys the pages read and delete (an open end
// leaves its key out; a missing end has no bound).
export class KeyRange {
  constructor(lower, upper, lowerOpen = false, upperOpen = false) {
    Object.assign(this, { lower, upper, lowerOpen, upperOpen });
  }
  static bound(lower, upper, lowerOpen, upperOpen) {
    return new KeyRange(lower, upper, lowerOpen, upperOpen);
  }
  static lowerBound(lower, open) {
    return new KeyRange(lower, undefined, open, false);
  }
  static upperBound(upper, open) {
    return new KeyRange(undefined, upper, false, open);
  }
}
const within = (key, range) => range === undefined ||
  ((range.lower === undefined || (range.lowerOpen ? range.lower < key : range.lower <= key)) &&
    (range.upper === undefined || (range.upperOpen ? key < range.upper : key <= range.upper)));

// IndexedDB with what the pages use. `refuseWrites = true` makes every
// write fail as a full disk does (QuotaExceededError, the transaction aborts);
// an error there makes them fail with it.
export function createIndexedDB() {
  const databases = new Map();
  const idb = { refuseWrites: false };
  const later = (fn) => queueMicrotask(fn);
  const order = (keys) => [...keys].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

  function database(stores) {
    return {
      createObjectStore(name, options = {}) {
        stores.set(name, { data: new Map(), autoIncrement: Boolean(options.autoIncrement), nextKey: 1 });
      },
      transaction(name, mode) {
        return transaction(stores.get(name), name, mode);
      },
    };
  }

  function transaction(store, storeName, mode) {
    const queue = []; // { req, run }: answered one by one, in order
    const undo = [];
    let scheduled = false;
    let finished = false;
    const tx = { error: null, oncomplete: null, onerror: null, onabort: null };
    const schedule = () => {
      if (scheduled || finished) return;
      scheduled = true;
      later(() => {
        scheduled = false;
        step();
      });
    };
    const enqueue = (req, run) => {
      queue.push({ req, run });
      schedule();
      return req;
    };
    const newRequest = () => ({ result: undefined, error: null, onsuccess: null, onerror: null });
    const request = (run) => enqueue(newRequest(), run);
    const write = (change) => {
      if (mode !== 'readwrite') throw new DOMException('read-only transaction', 'ReadOnlyError');
      return request(() => {
        if (idb.refuseWrites === true) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        if (idb.refuseWrites) throw idb.refuseWrites;
        return change();
      });
    };
    const remember = (key) => {
      const had = store.data.has(key);
      const old = store.data.get(key);
      undo.push(() => (had ? store.data.set(key, old) : store.data.delete(key)));
    };
    // Answers the next request, or commits when none is left.
    function step() {
      const next = queue.shift();
      if (!next) {
        finished = true;
        if (tx.oncomplete) tx.oncomplete();
        return;
      }
      try {
        next.req.result = next.run();
        if (next.req.onsuccess) next.req.onsuccess();
      } catch (e) {
        next.req.error = e;
        tx.error = e;
        finished = true;
        while (undo.length) undo.pop()();
        if (next.req.onerror) next.req.onerror();
        if (tx.onerror) tx.onerror();
        if (tx.onabort) tx.onabort();
        return;
      }
      schedule();
    }
    const cursorAt = (keys, at, req) => {
      if (at >= keys.length) return null;
      const key = keys[at];
      return {
        key,
        value: structuredClone(store.data.get(key)),
        continue: () => enqueue(req, () => cursorAt(keys, at + 1, req)),
      };
    };
    tx.abort = () => {
      if (finished) throw new DOMException('The transaction has finished.', 'InvalidStateError');
      finished = true;
      queue.length = 0;
      while (undo.length) undo.pop()();
      later(() => tx.onabort && tx.onabort());
    };
    tx.objectStore = (name) => {
      if (name !== storeName) throw new Error('not in this transaction: ' + name);
      return {
        transaction: tx,
        get: (key) => request(() => structuredClone(store.data.get(key))),
        getAll: (range) => request(() => order(store.data.keys()).filter((k) => within(k, range))
          .map((k) => structuredClone(store.data.get(k)))),
        getAllKeys: (range) => request(() => order(store.data.keys()).filter((k) => within(k, range))),
        count: () => request(() => store.data.size),
        put: (value, key) => write(() => {
          remember(key);
          store.data.set(key, structuredClone(value));
          return key;
        }),
        add: (value) => write(() => {
          const key = store.nextKey++;
          remember(key);
          store.data.set(key, structuredClone(value));
          return key;
        }),
        delete: (key) => write(() => {
          const keys = key instanceof KeyRange ? order(store.data.keys()).filter((k) => within(k, key)) : [key];
          for (const one of keys) {
            remember(one);
            store.data.delete(one);
          }
        }),
        openCursor() {
          const req = newRequest();
          return enqueue(req, () => cursorAt(order(store.data.keys()), 0, req));
        },
      };
    };
    schedule(); // a transaction with no request completes too
    return tx;
  }

  idb.open = (name) => {
    const req = { result: null, error: null, onsuccess: null, onerror: null, onupgradeneeded: null };
    later(() => {
      const isNew = !databases.has(name);
      if (isNew) databases.set(name, new Map());
      req.result = database(databases.get(name));
      if (isNew && req.onupgradeneeded) req.onupgradeneeded();
      if (req.onsuccess) req.onsuccess();
    });
    return req;
  };
  // The values of a store, in key order (for checks).
  idb.contents = (name, store) => {
    const data = databases.get(name).get(store).data;
    return new Map(order(data.keys()).map((k) => [k, data.get(k)]));
  };
  return idb;
}

// navigator.locks: exclusive locks by name, `ifAvailable` answered at once.
export function createLocks() {
  const held = new Map(); // name -> queue of waiting grants
  return {
    request(name, options, callback) {
      if (typeof options === 'function') {
        callback = options;
        options = {};
      }
      const run = async () => {
        try {
          return await callback({ name });
        } finally {
          const waiting = held.get(name);
          const next = waiting.shift();
          if (next) next();
          else held.delete(name);
        }
      };
      if (held.has(name)) {
        if (options.ifAvailable) return Promise.resolve().then(() => callback(null));
        return new Promise((resolve, reject) => held.get(name).push(() => run().then(resolve, reject)));
      }
      held.set(name, []);
      return run();
    },
  };
}

// BroadcastChannel among the pages of one test: a message reaches every
// other channel of the same name.
export function createChannels() {
  const all = [];
  return class {
    constructor(name) {
      this.name = name;
      this.onmessage = null;
      all.push(this);
    }
    postMessage(data) {
      for (const other of all) {
        if (other !== this && other.name === this.name) {
          const copy = structuredClone(data);
          queueMicrotask(() => other.onmessage && other.onmessage({ data: copy }));
        }
      }
    }
  };
}

// A web server behind fetch: `answer(request)` gives { status, body,
// headers } for { method, path, body (Uint8Array or null), at (clock time),
// keepalive, headers }, or throws for a network failure. Every request is kept in
// `requests`.
export function createServer(clock, answer) {
  const requests = [];
  async function fetch(url, options = {}) {
    const body = options.body === undefined || options.body === null ? null
      : typeof options.body === 'string' ? new TextEncoder().encode(options.body) : new Uint8Array(options.body);
    const request = { method: options.method || 'GET', path: url, body, at: clock.now(), keepalive: Boolean(options.keepalive),
      headers: options.headers || {} };
    requests.push(request);
    const reply = answer(request);
    const status = reply.status;
    const content = status === 204 ? null : reply.body === undefined ? '' : reply.body;
    return new Response(content, { status, headers: reply.headers || {} });
  }
  return { fetch, requests };
}

// A failed request, as fetch rejects when no answer comes.
export function networkDown() {
  throw new TypeError('Failed to fetch');
}

// A tab's sessionStorage: strings by key.
export function createSessionStorage() {
  const items = new Map();
  return {
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => items.set(key, String(value)),
    removeItem: (key) => items.delete(key),
  };
}

// The page's window for the script: the clock's timers, the fakes above,
// a console that keeps what is logged.
export function createEnv({ clock = createClock(), indexedDB = createIndexedDB(), locks = createLocks(), fetch,
  BroadcastChannel, sessionStorage = createSessionStorage() } = {}) {
  const logged = { error: [], warn: [] };
  return {
    clock,
    logged,
    env: {
      setTimeout: clock.setTimeout,
      clearTimeout: clock.clearTimeout,
      setInterval: clock.setInterval,
      clearInterval: clock.clearInterval,
      indexedDB,
      IDBKeyRange: KeyRange,
      navigator: { locks },
      BroadcastChannel,
      fetch,
      sessionStorage,
      crypto: globalThis.crypto,
      console: { error: (...args) => logged.error.push(args), warn: (...args) => logged.warn.push(args) },
    },
  };
}

// Bytes of a text (latin1) and back.
export const toBytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
export const toText = (data) => String.fromCharCode(...data);
