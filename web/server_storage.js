// The classroom folder of numbo-server, with the calls of the browser's own
// storage (browser_storage.js), for pages served by numbo-server. The
// program keeps working on its folder in memory; what the server must know
// goes to it:
//   - numbo.cfg and numbo.hlp come from GET api/file/NAME at start
//     (server_files.js); a pupil's page looks for a list saved meanwhile
//     (roster_poll.js);
//   - lines the drill adds to Progress go, as whole lines
//     (progress_lines.js), to POST api/progress through the outbox
//     (outbox.js), which keeps them while the server cannot be reached;
//     its Answers lines (one a verdict) go the same way to POST api/answers,
//     without the drill waiting for them to be kept: nothing of Answers
//     ever holds up or changes the drill;
//   - the editor's save (numbo.cfg.new written, then moved over numbo.cfg) is
//     one PUT api/roster, on the condition that the server's list is still
//     the one this page read or saved last (roster_save.js); the server
//     keeps the previous list as numbo.cfx itself, so the program's own
//     numbo.cfx copy and numbo.cfg.new stay in memory, never sent;
//   - the editor's lock on numbo.lck is the server's lock (lock_keeper.js),
//     taken after the teacher's password (teacher_login.js), before the list
//     is read, and renewed while the editor runs. It belongs to this page
//     (page_id.js): lock requests and saves name it.
//
// What the page must show is this storage's state (storage.js names the
// fields); the page answers with submitPassword and retrySave.
import { fetchWithin } from './net.js';
import { handOverPageId, takePageId } from './page_id.js';
import { LockAnswer, StoreKind, StoreNeed } from './protocol.js';
import { createLockKeeper } from './lock_keeper.js';
import { createAnswerLines, createProgressLines } from './progress_lines.js';
import { createRosterPoll } from './roster_poll.js';
import { createRosterSave } from './roster_save.js';
import { createServerFiles } from './server_files.js';
import { createState } from './state.js';
import { createTeacherLogin } from './teacher_login.js';

export { RENEW_MS, RETRY_RENEW_MS } from './lock_keeper.js';
export { POLL_ROSTER_MS } from './roster_poll.js';
export { FIRST_RETRY_MS, LONGEST_RETRY_MS } from './server_files.js';

const isRoster = (name) => name.toLowerCase() === 'numbo.cfg';
const isBackup = (name) => name.toLowerCase() === 'numbo.cfx';
const isProgress = (name) => name.toLowerCase() === 'progress';
const isAnswers = (name) => name.toLowerCase() === 'answers';

// `env`: the page's window (fetch, timers) or a test's stand-in; `program`:
// 'drill' or 'setup'; `outbox`: outbox.js's; `isVisible()`: whether the page
// is on show (a hidden page does not look for a new list).
export function createServerStorage(env, { program, outbox, isVisible = () => true }) {
  const listeners = [];
  const state = createState({ status: null, login: null, saveWaiting: null });
  const request = (url, options) => fetchWithin(env, url, options);
  const setStatus = (key, details = {}) => state.set({ status: key ? { key, ...details } : null });
  const ctx = { env, request, state, setStatus, program };

  const pageId = program === 'setup' ? takePageId(env) : '';
  const files = createServerFiles(ctx);
  const login = createTeacherLogin(ctx);
  const lock = createLockKeeper(ctx, { lockUrl: 'api/lock?page=' + pageId, logIn: login.logIn });
  const roster = createRosterSave(ctx, { rosterUrl: 'api/roster?page=' + pageId, lock, files });
  const lines = createProgressLines(outbox);
  const answers = createAnswerLines(outbox);
  // Answers are handed over and not waited for; a failure is only logged.
  const keepAnswers = (kept) => kept.catch((e) => env.console.error('Answers lines are not kept:', e));
  const poll = createRosterPoll(env, {
    files, isVisible,
    onList: (bytes) => {
      for (const listener of listeners) listener([{ name: 'numbo.cfg', bytes }]);
    },
  });
  let loaded = null;
  let editing = false; // the editor has its lock (or the program's warning)
  let keepLockOnLeave = false;

  async function load() {
    const folder = new Map();
    outbox.start();
    if (program === 'setup') {
      await lock.take('teacher-only');
      setStatus(null);
      editing = true;
      // The program shows its own warning for a list open elsewhere.
      if (lock.state() !== 'held') return folder;
    }
    // (The help file may fail: the page's own copy is used then.)
    const [list, help] = await Promise.all([files.waitFor('numbo.cfg'), files.bytes('numbo.hlp')]);
    setStatus(null);
    roster.read(list ? list.tag : null);
    if (list) folder.set('numbo.cfg', list.bytes);
    if (help) folder.set('numbo.hlp', help);
    if (program === 'drill') poll.start(list ? list.bytes : null);
    return folder;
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
    submitPassword: login.submitPassword,

    // "Try again" on a save that waits.
    retrySave: roster.retry,

    // The page is on show again: a list saved meanwhile is looked for now.
    shown() {
      poll.look();
    },

    // The page goes: the editor's lock goes with it at once (unless the page
    // starts again at once in the same session). A page that goes for good
    // (not kept for Back: `mayReturn` false) hands its name to the next
    // page of the tab.
    leaving(mayReturn = false) {
      if (editing && !keepLockOnLeave) lock.release(true);
      if (program === 'setup' && !mayReturn) handOverPageId(env, pageId);
    },

    // The page came back from the browser's back-forward cache: its lock was
    // given up as it went, so it is taken again.
    returned() {
      if (editing) lock.takeBack();
    },

    // Only numbo.cfg can be read back, and numbo.cfx by the teacher (the
    // server serves no other file of the folder to the pages).
    async read(name) {
      if (!isRoster(name) && !(isBackup(name) && program === 'setup')) return null;
      const bytes = await files.bytes(isRoster(name) ? 'numbo.cfg' : 'numbo.cfx');
      if (bytes === undefined) throw new Error('the classroom server does not answer');
      return bytes;
    },

    // Only Progress's and Answers's lines and the list the save puts in
    // place go to the server; the program's other files (numbo.cfg.new, its
    // own numbo.cfx copy) stay in its memory, their bytes never handed over.
    needs(kind, name) {
      const used = kind === StoreKind.Append ? isProgress(name) || isAnswers(name)
        : kind === StoreKind.Put ? isProgress(name) || isAnswers(name) || isRoster(name)
        : kind === StoreKind.Move ? isRoster(name) : false;
      return used ? StoreNeed.Bytes : StoreNeed.Nothing;
    },

    async put(name, bytes) {
      if (isProgress(name)) await lines.restart(bytes); // a new file
      else if (isAnswers(name)) keepAnswers(answers.restart(bytes));
      else if (isRoster(name)) await roster.save(bytes);
    },

    async append(name, added) {
      if (isProgress(name)) await lines.add(added);
      else if (isAnswers(name)) keepAnswers(answers.add(added));
    },

    async remove() {},

    async move(from, to, bytes) {
      if (isRoster(to)) await roster.save(bytes);
    },

    // A roster from a file in place of the server's list, by the teacher who
    // holds the lock; one try. The editor then starts again on it.
    async importRoster(bytes) {
      if (lock.state() === 'none') await lock.take('needed');
      if (lock.state() !== 'held') throw new Error('the student list is open in another editor');
      await roster.replace(bytes);
      keepLockOnLeave = true; // the page starts again at once, in the same session
      return [{ name: 'numbo.cfg', bytes }];
    },

    // The editor's lock. Taken before the program starts (load); taken
    // again if the program asks after letting it go.
    async lock(name) {
      if (name !== 'numbo.lck') return LockAnswer.NoLocking;
      if (lock.state() === 'none') await lock.take('needed');
      return lock.state() === 'busy' ? LockAnswer.Busy : LockAnswer.Held;
    },

    unlock(name) {
      if (name === 'numbo.lck') lock.release(false);
    },

    async logOut() {
      lock.release(false);
      keepLockOnLeave = true;
      await request('api/logout', { method: 'POST' });
    },
  };
}
