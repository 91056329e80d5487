// The editor's lock on numbo-server (POST api/lock, DELETE api/lock): taken
// after the teacher's password, before the list is read, renewed while the
// editor runs, taken again once free when it was lost (a save then checks
// that nobody changed the list meanwhile), and given up as the editor ends
// or the page goes. It belongs to this page: its requests name the page.
import { delay } from './net.js';
import { FIRST_RETRY_MS, LONGEST_RETRY_MS } from './server_files.js';

export const RENEW_MS = 20000; // the server lets a lock lapse after 60 s
export const RETRY_RENEW_MS = 5000;

// `ctx`: the storage's { env, request, state, setStatus }; `lockUrl`: the
// lock's address with the page's name; `logIn(reason)`: teacher_login.js's.
export function createLockKeeper({ env, request, state, setStatus }, { lockUrl, logIn }) {
  let lockState = 'none'; // 'held', 'busy' (elsewhere at start), 'lost', 'none'
  let renewTimer = null;

  const serverSilentOnStatus = () => {
    const status = state.get().status;
    return status !== null && (status.key === 'server-silent-retrying' || status.key === 'server-silent-changes-kept');
  };

  // POST api/lock: 'held', 'busy', 'login', or 'failed' (no answer).
  async function askForLock() {
    const answer = await request(lockUrl, { method: 'POST' });
    if (!answer) return 'failed';
    if (answer.status === 200) return 'held';
    if (answer.status === 409) return 'busy';
    if (answer.status === 401) return 'login';
    return 'failed';
  }

  // Takes the lock, asking for the password when the browser has no session
  // yet (a session from before, as after a reload, needs none): 'held' or 'busy'.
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

  function hold(outcome) {
    lockState = outcome === 'held' ? 'held' : lockState === 'held' || lockState === 'lost' ? 'lost' : 'busy';
    if (lockState === 'held' || lockState === 'lost') renewSoon(RENEW_MS);
  }

  function renewSoon(ms) {
    if (renewTimer !== null) env.clearTimeout(renewTimer);
    renewTimer = env.setTimeout(renew, ms);
  }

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

  return {
    // 'held', 'busy', 'lost' or 'none'.
    state: () => lockState,

    // Takes the lock (the password first when needed) and keeps it.
    async take(reason) {
      hold(await logInAndLock(reason));
    },

    // A save went through: the server holds the lock for this page.
    saved() {
      lockState = 'held';
    },

    // Gives the lock up (`keepalive`: the request outlives the page).
    release(keepalive) {
      if (renewTimer !== null) env.clearTimeout(renewTimer);
      renewTimer = null;
      const held = lockState === 'held';
      lockState = 'none';
      if (held) request(lockUrl, { method: 'DELETE', keepalive });
    },

    // The page came back from the browser's back-forward cache: its lock was
    // given up as it went, so it is taken again.
    takeBack() {
      if (lockState !== 'none') return;
      lockState = 'lost';
      renewSoon(0);
    },
  };
}
