'use strict';
// The classroom folder of numbo-server, with the calls of the browser's own
// storage (storage.js), for pages served by numbo-server. The program keeps
// working on its folder in memory; what the server must know goes to it:
//   - numbo.cfg and numbo.hlp come from GET api/file/NAME at start;
//   - lines the drill adds to Progress go to POST api/progress through the
//     outbox (outbox.js), which keeps them while the server cannot be
//     reached;
//   - the editor's save (numbo.cfg.new written, then moved over numbo.cfg) is
//     one PUT api/roster; the server keeps the previous list as numbo.cfx
//     itself, so the program's own numbo.cfx copy stays in memory;
//   - the editor's lock on numbo.lck is the server's lock (POST api/lock),
//     taken after the teacher's password, before the list is read, and
//     renewed while the editor runs.
// A save the server does not take never loses the list: the program waits
// in its save while the page asks for the password again (session over),
// tries again by itself (server or network down), or asks the teacher
// (another editor had the list); "Download" keeps the list in a file.
const numboServerStorage = (() => {
  const program = document.body.dataset.program;
  const RENEW_MS = 20000; // the server lets a lock lapse after 60 s
  const RETRY_RENEW_MS = 5000;
  const POLL_ROSTER_MS = 30000;
  const FIRST_RETRY_MS = 1000;
  const LONGEST_RETRY_MS = 30000;
  const REQUEST_MS = 15000; // an answer that takes longer counts as none
  const listeners = [];
  let loaded = null;
  let lockState = 'none'; // 'held', 'busy' (elsewhere at start), 'lost', 'none'
  let renewTimer = null;
  let keepLockOnLeave = false;
  let baseline = null; // numbo.cfg as last read from or saved to the server
  let rosterSeen = null; // drill: numbo.cfg as last given to the program
  let progressTail = new Uint8Array(0); // bytes after the last whole line

  const isRoster = (name) => name.toLowerCase() === 'numbo.cfg';
  const isProgress = (name) => name.toLowerCase() === 'progress';
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  function status(text) {
    const line = document.getElementById('status');
    if (line) line.textContent = text;
  }

  // fetch with a time limit; null when no answer came (network, server down).
  async function request(url, options) {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), REQUEST_MS);
    try {
      return await fetch(url, Object.assign({ credentials: 'same-origin', cache: 'no-store', signal: abort.signal }, options));
    } catch (e) {
      return null;
    } finally {
      clearTimeout(timer);
    }
  }

  function same(a, b) {
    if (a === null || b === null) return a === b;
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // A file of the folder: its bytes, null when the folder has none, or
  // undefined when the server did not answer.
  async function getFile(name) {
    const answer = await request('api/file/' + name);
    if (answer && answer.status === 200) return new Uint8Array(await answer.arrayBuffer());
    if (answer && answer.status === 404) return null;
    return undefined;
  }

  // getFile, tried again until the server answers.
  async function waitForFile(name) {
    for (let pause = FIRST_RETRY_MS; ; pause = Math.min(pause * 2, LONGEST_RETRY_MS)) {
      const bytes = await getFile(name);
      if (bytes !== undefined) return bytes;
      status('Waiting for the classroom server to send ' + name + '...');
      await sleep(pause);
    }
  }

  // POST api/lock: 'held', 'busy', 'login', or 'failed' (no answer).
  async function askForLock() {
    const answer = await request('api/lock', { method: 'POST' });
    if (!answer) return 'failed';
    if (answer.status === 200) return 'held';
    if (answer.status === 409) return 'busy';
    if (answer.status === 401) return 'login';
    return 'failed';
  }

  // The password form until the server takes a password. One form at a
  // time: a save and a renewal that both find the session over share it.
  let loggingIn = null;
  function logIn(text) {
    if (!loggingIn) {
      loggingIn = askUntilLoggedIn(text).finally(() => {
        loggingIn = null;
      });
    }
    return loggingIn;
  }

  async function askUntilLoggedIn(text) {
    let problem = '';
    for (;;) {
      const password = await numboPanels.askPassword(text, problem);
      const answer = await request('api/login', { method: 'POST', body: password });
      const code = answer ? answer.status : 0;
      if (code === 204) break;
      if (code === 401) problem = 'Wrong password. Try again.';
      else if (code === 429) problem = 'Too many wrong passwords: wait a minute, then try again.';
      else if (code === 503) problem = 'No teacher password is set on the server yet. Set one on the server ' +
        '(numbo-server --dir FOLDER --set-password), then log in here.';
      else if (code === 0) problem = 'The classroom server does not answer. Try again in a moment.';
      else problem = 'The server answered ' + code + '. Try again.';
    }
    numboPanels.closeLogin();
  }

  // Takes the editor's lock, asking for the password when the browser has no
  // session yet (a session from before, as after a reload, needs none).
  async function logInAndLock(text) {
    for (let pause = FIRST_RETRY_MS; ;) {
      const outcome = await askForLock();
      if (outcome === 'login') {
        await logIn(text);
        continue;
      }
      if (outcome === 'failed') {
        status('The classroom server does not answer; trying again...');
        await sleep(pause);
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
    if (renewTimer !== null) clearTimeout(renewTimer);
    renewTimer = setTimeout(renew, ms);
  }

  // Renews the lock while the editor runs; a lost lock is taken again once
  // it is free (a save then checks that nobody changed the list meanwhile).
  async function renew() {
    renewTimer = null;
    let outcome = await askForLock();
    if (outcome === 'login') {
      outcome = await logInAndLock('Your teacher session has ended. Enter the password again to go on editing.');
    }
    if (lockState === 'none') {
      // The editor ended meanwhile: this renewal must not keep the lock.
      if (outcome === 'held') fetch('api/lock', { method: 'DELETE', credentials: 'same-origin' }).catch(() => {});
      return;
    }
    if (outcome === 'failed') {
      status('The classroom server does not answer. Your changes stay here until it is back.');
      renewSoon(RETRY_RENEW_MS);
      return;
    }
    if (outcome === 'busy') {
      lockState = 'lost';
      status('Another editor has the student list open: this page cannot save until it is closed.');
    } else {
      if (lockState === 'lost' || document.getElementById('status').textContent.startsWith('The classroom server')) {
        status('');
      }
      lockState = 'held';
    }
    renewSoon(RENEW_MS);
  }

  function releaseLock(keepalive) {
    if (renewTimer !== null) clearTimeout(renewTimer);
    renewTimer = null;
    const held = lockState === 'held';
    lockState = 'none';
    // (fetch with keepalive outlives the page that sends it.)
    if (held) fetch('api/lock', { method: 'DELETE', credentials: 'same-origin', keepalive }).catch(() => {});
  }

  // One PUT of the roster: 'saved', 'login', 'lost', 'refused', or 'failed'.
  async function putRoster(bytes) {
    const answer = await request('api/roster', { method: 'PUT', body: bytes });
    if (!answer) return ['failed', 'the classroom server does not answer'];
    if (answer.status === 204) return ['saved'];
    if (answer.status === 401) return ['login'];
    if (answer.status === 409) return ['lost'];
    const text = (await answer.text().catch(() => '')).trim();
    if (answer.status === 400) return ['refused', text || 'the server refused the list'];
    return ['failed', text || 'the server answered ' + answer.status];
  }

  // Saves the list on the server; resolves once it is saved there. Never
  // gives up by itself: the program waits in its save meanwhile. Before
  // each try, the server's list must still be the one this page read or
  // saved last: another list there means another editor saved while this
  // page's lock had lapsed, and only the teacher decides to replace it.
  async function saveRoster(bytes) {
    let pause = FIRST_RETRY_MS;
    const ask = (title, text, retryMs) => numboPanels.troubled(title, text, bytes, retryMs);
    const later = async (why) => {
      await ask('The list is not saved yet', why + ' Your list is kept here; the page tries again by itself in ' +
        Math.round(pause / 1000) + ' s.', pause);
      pause = Math.min(pause * 2, LONGEST_RETRY_MS);
    };
    for (;;) {
      const current = await getFile('numbo.cfg');
      if (current === undefined) {
        await later('The classroom server does not answer.');
        continue;
      }
      if (!same(current, baseline)) {
        await ask('The list on the server was changed elsewhere', 'Another editor saved a different list on the ' +
          'server while this page did not hold the student list. "Try again" replaces it with the list on show ' +
          'here; "Download the list" keeps yours in a file first.', 0);
        baseline = current;
        continue;
      }
      const outcome = await putRoster(bytes);
      if (outcome[0] === 'saved') {
        baseline = bytes;
        lockState = 'held';
        numboPanels.closeTrouble();
        return;
      }
      if (outcome[0] === 'login') {
        numboPanels.closeTrouble();
        holdLock(await logInAndLock('Your teacher session has ended. Enter the password again: the list is saved ' +
          'once you are logged in.'));
      } else if (outcome[0] === 'lost') {
        await ask('The list is not saved yet', 'Another editor has the student list open (this page\'s hold on it ' +
          'lapsed). Close the other editor, then choose "Try again"; or keep your list with "Download the list".', 0);
        holdLock(await logInAndLock('Enter the teacher\'s password again.'));
      } else if (outcome[0] === 'refused') {
        await ask('The list is not saved', 'The server refused the list (' + outcome[1] + '). Keep it with ' +
          '"Download the list".', 0);
      } else {
        await later('The list could not be saved: ' + outcome[1] + '.');
      }
    }
  }

  // Whole lines of Progress to the outbox; a piece of a line waits for its end.
  function sendLines(bytes) {
    const all = new Uint8Array(progressTail.length + bytes.length);
    all.set(progressTail, 0);
    all.set(bytes, progressTail.length);
    const end = all.lastIndexOf(10) + 1;
    progressTail = all.slice(end);
    return end > 0 ? numboOutbox.add(all.slice(0, end)) : Promise.resolve();
  }

  // The drill reads numbo.cfg at each sign-on: a list the teacher saved
  // meanwhile reaches a page that stays open.
  function watchRoster() {
    const look = async () => {
      if (document.visibilityState !== 'visible') return;
      const bytes = await getFile('numbo.cfg');
      if (bytes === undefined || bytes === null || same(bytes, rosterSeen)) return;
      rosterSeen = bytes;
      for (const listener of listeners) listener([{ name: 'numbo.cfg', bytes }]);
    };
    setInterval(look, POLL_ROSTER_MS);
    document.addEventListener('visibilitychange', look);
  }

  async function load() {
    const files = new Map();
    numboOutbox.start('api/progress');
    if (program === 'setup') {
      holdLock(await logInAndLock('The student list is for the teacher: enter the teacher\'s password.'));
      status('');
      window.addEventListener('pagehide', () => {
        if (!keepLockOnLeave) releaseLock(true);
      });
      window.addEventListener('pageshow', (event) => {
        if (event.persisted && lockState === 'none') {
          lockState = 'lost';
          renewSoon(0);
        }
      });
      // The program shows its own warning for a list open elsewhere.
      if (lockState !== 'held') return files;
    }
    // (The help file may fail: the page's own copy is used then.)
    const both = await Promise.all([waitForFile('numbo.cfg'), getFile('numbo.hlp')]);
    const roster = both[0];
    status('');
    baseline = roster;
    rosterSeen = roster;
    if (roster) files.set('numbo.cfg', roster);
    if (both[1]) files.set('numbo.hlp', both[1]);
    if (program === 'drill') watchRoster();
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

    // Only numbo.cfg can be read back (the server serves no other file of
    // the folder to the pages).
    async read(name) {
      if (!isRoster(name)) return null;
      const bytes = await getFile('numbo.cfg');
      if (bytes === undefined) throw new Error('the classroom server does not answer');
      return bytes;
    },

    async put(name, bytes) {
      if (isProgress(name)) {
        progressTail = new Uint8Array(0); // a new file
        await sendLines(bytes);
      } else if (isRoster(name)) {
        await saveRoster(bytes);
      }
    },

    async append(name, added, at, whole) {
      if (isProgress(name)) await sendLines(added);
      return whole;
    },

    async remove() {},

    async move(from, to, bytes) {
      if (isRoster(to)) await saveRoster(bytes);
    },

    // A roster from a file in place of the server's list, by the teacher who
    // holds the lock; one try. The editor then starts again on it.
    async importRoster(bytes) {
      if (lockState === 'none') holdLock(await logInAndLock('Enter the teacher\'s password.'));
      if (lockState !== 'held') throw new Error('the student list is open in another editor');
      const outcome = await putRoster(bytes);
      if (outcome[0] === 'login') throw new Error('the teacher session has ended: start the page again');
      if (outcome[0] === 'lost') throw new Error('the student list is open in another editor');
      if (outcome[0] !== 'saved') throw new Error(outcome[1]);
      baseline = bytes;
      keepLockOnLeave = true; // the page starts again at once, in the same session
      return [{ name: 'numbo.cfg', bytes }];
    },

    // The editor's lock: 1 held, 0 open elsewhere. Taken before the program
    // starts (load); taken again if the program asks after letting it go.
    async lock(name) {
      if (name !== 'numbo.lck') return 2;
      if (lockState === 'none') holdLock(await logInAndLock('Enter the teacher\'s password.'));
      return lockState === 'busy' ? 0 : 1;
    },

    unlock(name) {
      if (name === 'numbo.lck') releaseLock(false);
    },

    // Whether this page may change the server's list (for Import).
    holdsLock: () => lockState === 'held',

    async logOut() {
      releaseLock(false);
      keepLockOnLeave = true;
      await request('api/logout', { method: 'POST' });
    },
  };
})();
