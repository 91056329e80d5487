// A real numbo-server for the browser tests: a scratch classroom folder with
// the teacher's password set, the built pages, a port of its own; stopped
// (SIGTERM) or killed (SIGKILL) and started again on the same port and
// folder. Also a desktop editor's lock on the folder, held as numbo-setup
// holds it (flock on numbo.lck).
import fs from 'node:fs';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';

const SERVER = process.env.NUMBO_SERVER;
const PASSWORD = 'teacher-pass';

function setPassword(room, password = PASSWORD) {
  const run = spawnSync(SERVER, ['--dir', room, '--set-password'], { input: password + '\n', encoding: 'utf8' });
  if (run.status !== 0) throw new Error('numbo-server --set-password failed: ' + run.stderr);
}

// Starts numbo-server on `room` with the pages of `web`; resolves once it
// listens, with { url, port, stop(signal) }. `port` 0: any free port;
// `extra`: more of its options.
function startNumboServer(room, web, port = 0, extra = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(SERVER, ['--dir', room, '--web', web, '--port', String(port), ...extra], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    const fail = (why) => reject(new Error(`numbo-server did not start (${why}): ${out}${err}`));
    child.stderr.on('data', (chunk) => {
      err += chunk;
    });
    child.on('error', (e) => fail(e.message));
    child.on('exit', (code, signal) => fail(`ended with ${code === null ? signal : code}`));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const serving = /serving (http:\/\/[^/\s]+:(\d+)\/)/.exec(out);
      if (!serving) return;
      child.removeAllListeners('exit');
      const ended = new Promise((done) => child.once('exit', (code, signal) => done({ code, signal })));
      resolve({
        url: serving[1],
        port: Number(serving[2]),
        stderr: () => err,
        // Ends it; resolves with how it ended.
        stop: (signal = 'SIGTERM') => {
          if (child.exitCode === null && child.signalCode === null) child.kill(signal);
          return ended;
        },
      });
    });
  });
}

// Holds the editor's lock on `room` as a desktop numbo-setup does, until
// release() (flock(1) from util-linux on numbo.lck).
async function holdDesktopLock(room) {
  // Its own process group, so that flock and its sleep end together.
  const child = spawn('flock', ['--exclusive', path.join(room, 'numbo.lck'), 'sleep', '600'], {
    stdio: 'ignore',
    detached: true,
  });
  // flock opens and locks before it starts sleep: wait until the lock is taken.
  const lockFile = path.join(room, 'numbo.lck');
  await eventually(() => child.exitCode === null && spawnSync('flock', ['--nonblock', lockFile, 'true']).status !== 0,
    'the desktop editor\'s lock on ' + lockFile);
  return {
    release: () =>
      new Promise((done) => {
        child.once('exit', done);
        process.kill(-child.pid, 'SIGTERM');
      }),
  };
}

// Waits until `check()` is true (polled), or fails with `what`.
async function eventually(check, what, ms = 20000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('timed out: ' + what);
}

function readOrEmpty(file) {
  return fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(0);
}

export { PASSWORD, setPassword, startNumboServer, holdDesktopLock, eventually, readOrEmpty };
