// The classroom folder of numbo-server, with the calls of the browser's own
// storage (browser_storage.js), for pages served by numbo-server. The
// program keeps working on its folder in memory; what the server must know
// goes to it:
//   - numbo.cfg and numbo.hlp come from GET api/file/NAME at start;
//   - lines the drill adds to Progress go to POST api/progress through the
//     outbox (outbox.js), which keeps them while the server cannot be
//     reached;
//   - the editor's save (numbo.cfg.new written, then moved over numbo.cfg) is
//     one PUT api/roster, on the condition that the server's list is still
//     the one this page read or saved last (If-Match with its ETag); the
//     server keeps the previous list as numbo.cfx itself, so the program's
//     own numbo.cfx copy and numbo.cfg.new stay in memory, never sent;
//   - the editor's lock on numbo.lck is the server's lock (POST api/lock),
//     taken after the teacher's password, before the list is read, and
//     renewed while the editor runs. It belongs to this page (page_id.js):
//     lock requests and saves name it.
// A save the server does not take never loses the list: the program waits
// in its save while the page asks for the password again (session over),
// tries again by itself (server or network down), or asks the teacher
// (another editor had the list); the page offers the list as a file.
//
// What the page must show is this storage's state (storage.js names the
// fields); the page answers with submitPassword and retrySave.
import { sameBytes, concatBytes } from './bytes.js';
import { delay, fetchWithin } from './net.js';
import { COPY_HEADER } from './offline.js';
import { handOverPageId, takePageId } from './page_id.js';
import { LockAnswer, StoreKind, StoreNeed } from './protocol.js';
import { createState } from './state.js';

export const RENEW_MS = 20000; // the server lets a lock lapse after 60 s
export const RETRY_RENEW_MS = 5000;
export const POLL_ROSTER_MS = 30000;
export const FIRST_RETRY_MS = 1000;
export const LONGEST_RETRY_MS = 30000;
const LF = 10;

const isRoster = (name) => name.toLowerCase() === 'numbo.cfg';
const isBackup = (name) => name.toLowerCase() === 'numbo.cfx';
const isProgress = (name) => name.toLowerCase() === 'progress';

// `env`: the page's window (fetch, timers) or a test's stand-in; `program`:
// 'drill' or 'setup'; `outbox`: outbox.js's; `isVisible()`: whether the page
// is on show (a hidden page does not look for a new list).
export function createServerStorage(env, { program, outbox, isVisible = () => true }) {
  const listeners = [];
  const state = createState({ status: null, login: null, saveWaiting: null });
  let loaded = null;
  let lockState = 'none'; // 'held', 'busy' (elsewhere at start), 'lost', 'none'
  let renewTimer = null;
  let editing = false; // the editor has its lock (or the program's warning)
  let keepLockOnLeave = false;
  // The tag (ETag) of numbo.cfg as last read from or saved to the server: a
  // save replaces only that list. null: the server had none; undefined: not
  // known (a save then replaces any).
  let rosterTag;
  let rosterSeen; // drill: numbo.cfg as last given to the program (undefined before the first read)
  let progressTail = new Uint8Array(0); // bytes after the last whole line
  let passwordWaiter = null;
  let retryWaiter = null;
  const pageId = program === 'setup' ? takePageId(env) : '';
  const lockUrl = 'api/lock?page=' + pageId;
  const rosterUrl = 'api/roster?page=' + pageId;

  const request = (url, options) => fetchWithin(env, url, options);
  const setStatus = (key, details = {}) => state.set({ status: key ? { key, ...details } : null });
  const serverSilentOnStatus = () => {
    const status = state.get().status;
    return status !== null && (status.key === 'server-silent-retrying' || status.key === 'server-silent-changes-kept');
  };

  // A file of the folder: { bytes, tag } (its ETag), null when the folder
  // has none, or undefined when the server did not answer. Offline, the
  // pages' service worker answers with the last copy it kept (offline.js):
  // good enough for a pupil's sign-on and for help, never for the teacher's
  // list.
  async function getTaggedFile(name) {
    const answer = await request('api/file/' + name);
    const copy = answer && answer.headers.get(COPY_HEADER) !== null;
    if (copy && program !== 'drill' && name !== 'numbo.hlp') return undefined;
    if (answer && answer.status === 200) {
      return { bytes: new Uint8Array(await answer.arrayBuffer()), tag: answer.headers.get('ETag') || undefined };
    }
    if (answer && answer.status === 404) return null;
    return undefined;
  }

  // A file's bytes, null or undefined as getTaggedFile says.
  async function getFile(name) {
    const file = await getTaggedFile(name);
    return file ? file.bytes : file;
  }

  // getTaggedFile, tried again until the server answers.
  async function waitForFile(name) {
    for (let pause = FIRST_RETRY_MS; ; pause = Math.min(pause * 2, LONGEST_RETRY_MS)) {
      const file = await getTaggedFile(name);
      if (file !== undefined) return file;
      setStatus('waiting-for-file', { name });
      await delay(env, pause);
    }
  }

  // POST api/lock: 'held', 'busy', 'login', or 'failed' (no answer).
  async function askForLock() {
    const answer = await request(lockUrl, { method: 'POST' });
    if (!answer) return 'failed';
    if (answer.status === 200) return 'held';
    if (answer.status === 409) return 'busy';
    if (answer.status === 401) return 'login';
    return 'failed';
  }

  // The password form until the server takes a password. One form at a
  // time: a save and a renewal that both find the session over share it.
  let loggingIn = null;
  function logIn(reason) {
    if (!loggingIn) {
      loggingIn = askUntilLoggedIn(reason).finally(() => {
        loggingIn = null;
      });
    }
    return loggingIn;
  }

  // The login state names why the password is wanted and what the last try
  // gave; each new ask is a new object, so the page shows an empty form.
  async function askUntilLoggedIn(reason) {
    let problem = null;
    for (;;) {
      const password = await new Promise((resolve) => {
        passwordWaiter = resolve;
        state.set({ login: { reason, problem } });
      });
      const answer = await request('api/login', { method: 'POST', body: password });
      const code = answer ? answer.status : 0;
      if (code === 204) break;
      if (code === 401) problem = { key: 'wrong-password' };
      else if (code === 429) problem = { key: 'too-many-tries' };
      else if (code === 503) problem = { key: 'no-password-set' };
      else if (code === 0) problem = { key: 'server-silent' };
      else problem = { key: 'server-answered', code };
    }
    state.set({ login: null });
  }

  // Takes the editor's lock, asking for the password when the browser has no
  // session yet (a session from before, as after a reload, needs none).
  async function logInAndLock(reason) {
    for (let pause = FIRST_RETRY_MS; ;) {
      const outcome = await askForLock();
      if (outcome === 'login') {
        await logIn(reason);
        continue;
      }
      if (outcome === 'failed') {
        setStatus('server-silent-retrying');
        await delay(env, pause);
        pause = Math.min(pause * 2, LONGEST_RETRY_MS);
        continue;
      }
      return outcome;
    }
  }

  function holdLock(outcome) {
    lockState = outcome === 'held' ? 'held' : lockState === 'held' || lockState === 'lost' ? 'lost' : 'busy';
    if (lockState === 'held' || lockState === 'lost') renewSoon(RENEW_MS);
  }

  function renewSoon(ms) {
    if (renewTimer !== null) env.clearTimeout(renewTimer);
    renewTimer = env.setTimeout(renew, ms);
  }

  // Renews the lock while the editor runs; a lost lock is taken again once
  // it is free (a save then checks that nobody changed the list meanwhile).
  async function renew() {
    renewTimer = null;
    let outcome = await askForLock();
    if (outcome === 'login') outcome = await logInAndLock('session-ended-editing');
    if (lockState === 'none') {
      // The editor ended meanwhile: this renewal must not keep the lock.
      if (outcome === 'held') request(lockUrl, { method: 'DELETE' });
      return;
    }
    if (outcome === 'failed') {
      setStatus('server-silent-changes-kept');
      renewSoon(RETRY_RENEW_MS);
      return;
    }
    if (outcome === 'busy') {
      lockState = 'lost';
      setStatus('list-open-elsewhere');
    } else {
      if (lockState === 'lost' || serverSilentOnStatus()) setStatus(null);
      lockState = 'held';
    }
    renewSoon(RENEW_MS);
  }

  function releaseLock(keepalive) {
    if (renewTimer !== null) env.clearTimeout(renewTimer);
    renewTimer = null;
    const held = lockState === 'held';
    lockState = 'none';
    // (fetch with keepalive outlives the page that sends it.)
    if (held) request(lockUrl, { method: 'DELETE', keepalive });
  }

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
  // again by itself): the state says why, with the list for "Download".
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

  // Saves the list on the server; resolves once it is saved there. Never
  // gives up by itself: the program waits in its save meanwhile. Each try
  // is one request that replaces only the list this page read or saved
  // last (If-Match): another list there means another editor saved while
  // this page's lock had lapsed, and only the teacher decides to replace it.
  async function saveRoster(bytes) {
    let pause = FIRST_RETRY_MS;
    const later = async (reason, detail) => {
      await waitForTeacher(reason, bytes, { detail, retryMs: pause });
      pause = Math.min(pause * 2, LONGEST_RETRY_MS);
    };
    for (;;) {
      const [outcome, why] = await putRoster(bytes, rosterTag);
      if (outcome === 'saved') {
        rosterTag = why;
        lockState = 'held';
        state.set({ saveWaiting: null });
        return;
      }
      if (outcome === 'silent') {
        await later('server-silent');
      } else if (outcome === 'changed') {
        // The list there now is the one the teacher's word replaces.
        const current = await getTaggedFile('numbo.cfg');
        if (current === undefined) {
          await later('server-silent');
          continue;
        }
        await waitForTeacher('changed-elsewhere', bytes);
        rosterTag = current === null ? null : current.tag;
      } else if (outcome === 'login') {
        state.set({ saveWaiting: null });
        holdLock(await logInAndLock('session-ended-saving'));
      } else if (outcome === 'lost') {
        await waitForTeacher('list-open-elsewhere', bytes);
        holdLock(await logInAndLock('again'));
      } else if (outcome === 'refused') {
        await waitForTeacher('refused', bytes, { detail: why });
      } else {
        await later('failed', why);
      }
    }
  }

  // Whole lines of Progress to the outbox; a piece of a line waits for its end.
  function sendLines(bytes) {
    const all = concatBytes(progressTail, bytes);
    const end = all.lastIndexOf(LF) + 1;
    progressTail = all.slice(end);
    return end > 0 ? outbox.add(all.slice(0, end)) : Promise.resolve();
  }

  // The drill reads numbo.cfg at each sign-on: a list the teacher saved
  // meanwhile reaches a page that stays open.
  async function lookForNewRoster() {
    if (program !== 'drill' || rosterSeen === undefined || !isVisible()) return;
    const bytes = await getFile('numbo.cfg');
    if (bytes === undefined || bytes === null || sameBytes(bytes, rosterSeen)) return;
    rosterSeen = bytes;
    for (const listener of listeners) listener([{ name: 'numbo.cfg', bytes }]);
  }

  async function load() {
    const files = new Map();
    outbox.start();
    if (program === 'setup') {
      holdLock(await logInAndLock('teacher-only'));
      setStatus(null);
      editing = true;
      // The program shows its own warning for a list open elsewhere.
      if (lockState !== 'held') return files;
    }
    // (The help file may fail: the page's own copy is used then.)
    const [tagged, help] = await Promise.all([waitForFile('numbo.cfg'), getFile('numbo.hlp')]);
    setStatus(null);
    const roster = tagged && tagged.bytes;
    rosterTag = tagged ? tagged.tag : null;
    rosterSeen = roster;
    if (roster) files.set('numbo.cfg', roster);
    if (help) files.set('numbo.hlp', help);
    if (program === 'drill') env.setInterval(lookForNewRoster, POLL_ROSTER_MS);
    return files;
  }

  return {
    loadAll() {
      if (!loaded) loaded = load();
      return loaded;
    },

    onChange(listener) {
      listeners.push(listener);
    },

    watchState: (listener) => state.watch(listener),

    // The teacher's password from the page's form.
    submitPassword(password) {
      if (!passwordWaiter || !password) return;
      const waiter = passwordWaiter;
      passwordWaiter = null;
      waiter(password);
    },

    // "Try again" on a save that waits.
    retrySave() {
      if (retryWaiter) retryWaiter();
    },

    // The page is on show again: a list saved meanwhile is looked for now.
    shown() {
      lookForNewRoster();
    },

    // The page goes: the editor's lock goes with it at once (unless the page
    // starts again at once in the same session). A page that goes for good
    // (not kept for Back: `mayReturn` false) hands its name to the next
    // page of the tab.
    leaving(mayReturn = false) {
      if (editing && !keepLockOnLeave) releaseLock(true);
      if (program === 'setup' && !mayReturn) handOverPageId(env, pageId);
    },

    // The page came back from the browser's back-forward cache: its lock was
    // given up as it went, so it is taken again.
    returned() {
      if (editing && lockState === 'none') {
        lockState = 'lost';
        renewSoon(0);
      }
    },

    // Only numbo.cfg can be read back, and numbo.cfx by the teacher (the
    // server serves no other file of the folder to the pages).
    async read(name) {
      if (!isRoster(name) && !(isBackup(name) && program === 'setup')) return null;
      const bytes = await getFile(isRoster(name) ? 'numbo.cfg' : 'numbo.cfx');
      if (bytes === undefined) throw new Error('the classroom server does not answer');
      return bytes;
    },

    // Only Progress's lines and the list the save puts in place go to the
    // server; the program's other files (numbo.cfg.new, its own numbo.cfx
    // copy) stay in its memory, their bytes never handed over.
    needs(kind, name) {
      const used = kind === StoreKind.Append ? isProgress(name)
        : kind === StoreKind.Put ? isProgress(name) || isRoster(name)
        : kind === StoreKind.Move ? isRoster(name) : false;
      return used ? StoreNeed.Bytes : StoreNeed.Nothing;
    },

    async put(name, bytes) {
      if (isProgress(name)) {
        progressTail = new Uint8Array(0); // a new file
        await sendLines(bytes);
      } else if (isRoster(name)) {
        await saveRoster(bytes);
      }
    },

    async append(name, added) {
      if (isProgress(name)) await sendLines(added);
    },

    async remove() {},

    async move(from, to, bytes) {
      if (isRoster(to)) await saveRoster(bytes);
    },

    // A roster from a file in place of the server's list, by the teacher who
    // holds the lock; one try. The editor then starts again on it.
    async importRoster(bytes) {
      if (lockState === 'none') holdLock(await logInAndLock('needed'));
      if (lockState !== 'held') throw new Error('the student list is open in another editor');
      const [outcome, why] = await putRoster(bytes);
      if (outcome === 'login') throw new Error('the teacher session has ended: start the page again');
      if (outcome === 'lost') throw new Error('the student list is open in another editor');
      if (outcome !== 'saved') throw new Error(why);
      rosterTag = why;
      keepLockOnLeave = true; // the page starts again at once, in the same session
      return [{ name: 'numbo.cfg', bytes }];
    },

    // The editor's lock. Taken before the program starts (load); taken
    // again if the program asks after letting it go.
    async lock(name) {
      if (name !== 'numbo.lck') return LockAnswer.NoLocking;
      if (lockState === 'none') holdLock(await logInAndLock('needed'));
      return lockState === 'busy' ? LockAnswer.Busy : LockAnswer.Held;
    },

    unlock(name) {
      if (name === 'numbo.lck') releaseLock(false);
    },

    async logOut() {
      releaseLock(false);
      keepLockOnLeave = true;
      await request('api/logout', { method: 'POST' });
    },
  };
}
