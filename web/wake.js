// The program's sleep in the page: a wait for a time, for the next key
// press (or another page's change to the folder), or for whichever comes
// first. A waiting program costs nothing: it is a Promise and a timer.

// `env`: the page's window (setTimeout, clearTimeout) or a test's stand-in.
export function createWake(env) {
  let keyWaiter = null;
  return {
    // Resolves after `ms` (never when ms < 0), or at the next wake() when
    // `wakeOnKey`.
    sleep(ms, wakeOnKey) {
      return new Promise((resolve) => {
        let timer = null;
        const done = () => {
          if (timer !== null) env.clearTimeout(timer);
          if (keyWaiter === done) keyWaiter = null;
          resolve();
        };
        if (ms >= 0) timer = env.setTimeout(done, ms);
        if (wakeOnKey) keyWaiter = done;
      });
    },
    // A key arrived (or something else the waiting program takes at once).
    wake() {
      if (keyWaiter) keyWaiter();
    },
    // Whether the program sleeps until the next key.
    waitsForKey: () => keyWaiter !== null,
  };
}
