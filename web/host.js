// The browser side of Numbo's PC: the calls of
// platform/web/browser/web_backend.cpp (Module.host.NAME), and the page's
// way into the program. The canvas, waits, key presses (and the queue of
// those the program reads one at a time), the speaker, what a screen reader
// is told, and the classroom folder in memory, filled from storage and
// stored on every change.
import { sameBytes } from './bytes.js';
import { createKeyQueue } from './key_queue.js';
import { KeyAnswer, ScreenState, StoreKind } from './protocol.js';

const WIDTH = 640;
const HEIGHT = 480;
const VOLUME = 0.06; // of full scale: clearly audible, not loud

// A plain name of a file in the classroom folder, as the program's own
// storage requests name them (platform/web/folder_store.h's IsFolderName).
export function isFolderName(name) {
  return typeof name === 'string' && name !== '.' && name !== '..' && /^[^/\\\x00-\x1f\x7f]{1,255}$/.test(name);
}

// `env`: the page's window. `canvas`: the 640 x 480 picture; `storage`:
// storage.js's; `helpFile`: a Promise of the page's numbo.hlp (an
// ArrayBuffer, or null); `onFatal(message)`: a run-time error ended the
// program; `onEnded(code)`: the program ended. Optional: `onFirstPicture()`:
// the program's first picture is on the canvas; `onScreenChanged()`: a new
// picture is on show (readScreen() tells what it says); `onAnnounce(words)`:
// the program's words for a screen reader.
export function createHost(env, {
  canvas, storage, helpFile, onFatal, onEnded,
  onFirstPicture = () => {}, onScreenChanged = () => {}, onAnnounce = () => {},
}) {
  // desynchronized: updates need not wait for the page's own frames, which
  // halves what a blink costs the browser.
  const picture = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const changesFromElsewhere = []; // other pages' (and Import's), taken when the program looks
  let program = null; // the program's module, once it runs
  let keyWaiter = null;
  let looked = false; // the program looked at an empty keyboard buffer since a key last went in
  let audio = null;
  let stage = 'loading'; // then 'running', then 'ended'
  let firstPicture = null;
  const queue = createKeyQueue();

  function present(heap, pointer, x, y, w, h) {
    const pixels = new Uint8ClampedArray(heap.buffer, pointer, WIDTH * HEIGHT * 4);
    picture.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0, x, y, w, h);
    if (firstPicture === null && !black(pixels, x, y, w, h)) {
      firstPicture = 0; // the frame that shows it, by the page's own clock
      env.performance.mark('numbo-first-picture-drawn');
      onFirstPicture();
      env.requestAnimationFrame(() => {
        firstPicture = env.performance.now();
      });
    }
  }

  // Whether a part of the picture is all black (the screen of a PC just
  // switched on), for the start-up time of the first real picture.
  function black(pixels, x, y, w, h) {
    for (let row = y; row < y + h; row++) {
      for (let at = (row * WIDTH + x) * 4, end = at + w * 4; at < end; at += 4) {
        if (pixels[at] | pixels[at + 1] | pixels[at + 2]) return false;
      }
    }
    return true;
  }

  // Resolves after `ms` (never when ms < 0), or at the next key press when
  // `wakeOnKey`: a waiting program costs nothing.
  function sleep(ms, wakeOnKey) {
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
  }

  function keyArrived() {
    if (keyWaiter) keyWaiter();
  }

  // Browsers allow sound only after the first key or touch: the speaker is
  // made then (not before: the browser would refuse it and say so in the
  // console), and kept suspended while it is silent. A speaker that cannot
  // start or stop stays silent without a word: the drill goes on without it.
  function startAudio() {
    if (audio || typeof env.AudioContext !== 'function') return;
    const activation = env.navigator && env.navigator.userActivation;
    if (activation && !activation.hasBeenActive) return;
    try {
      const context = new env.AudioContext();
      const oscillator = context.createOscillator();
      oscillator.type = 'square';
      const gain = context.createGain();
      gain.gain.value = 0;
      oscillator.connect(gain).connect(context.destination);
      oscillator.start();
      audio = { context, oscillator, gain };
      settle(context.suspend());
    } catch (e) {
      audio = null;
    }
  }

  function tone(hz) {
    if (!audio) return;
    const now = audio.context.currentTime;
    if (hz > 0) {
      if (audio.context.state !== 'running') settle(audio.context.resume());
      audio.oscillator.frequency.setValueAtTime(hz, now);
      audio.gain.gain.setValueAtTime(VOLUME, now);
    } else {
      audio.gain.gain.setValueAtTime(0, now);
    }
  }

  function quiet() {
    if (audio && audio.context.state === 'running') settle(audio.context.suspend());
  }

  // A promise of the speaker whose failure is no one's business.
  function settle(promise) {
    if (promise && typeof promise.catch === 'function') promise.catch(() => {});
  }

  // One press of the queue into the keyboard buffer; whether it went in.
  function deliver(entry) {
    const answer = entry.text !== undefined
      ? callWithStrings(program._numbo_web_text, [entry.text])
      : callWithStrings(program._numbo_web_key, [entry.key, entry.code], entry.modifiers, 1);
    return (answer & KeyAnswer.Typed) !== 0;
  }

  // Calls an exported C function with string arguments on the stack. The
  // program sleeps meanwhile (ASYNCIFY): the call runs below its stack and
  // gives it back whole. (ccall would take the sleeping program for a call
  // of its own that went asynchronous.)
  function callWithStrings(exported, strings, ...numbers) {
    const top = program.stackSave();
    try {
      const pointers = strings.map((text) => {
        const size = program.lengthBytesUTF8(text) + 1;
        const at = program.stackAlloc(size);
        program.stringToUTF8(text, at, size);
        return at;
      });
      return exported(...pointers, ...numbers);
    } finally {
      program.stackRestore(top);
    }
  }

  // The stored folder is read while the program loads; other pages' changes
  // are kept from then on, to go in after it.
  const storedFolder = storage.loadAll().then((stored) => {
    storage.onChange((changes) => {
      changesFromElsewhere.push(...changes);
      keyArrived(); // a waiting program takes them at once
    });
    return stored;
  });
  storedFolder.catch(() => {}); // reported when the program asks for the folder
  let folderFilled = false;

  function takeRemoteChanges(FS, dir) {
    if (!folderFilled) return; // kept until the stored folder is in
    while (changesFromElsewhere.length) {
      const { name, bytes } = changesFromElsewhere.shift();
      if (!isFolderName(name)) continue;
      try {
        if (bytes) {
          FS.writeFile(dir + '/' + name, bytes);
        } else {
          FS.unlink(dir + '/' + name);
        }
      } catch (e) {
        // a file already gone
      }
    }
  }

  return {
    // --- The program's calls (web_backend.cpp) ---
    present,
    sleep,
    tone,
    quiet,

    // The program has started (`module`: its module): it draws and takes
    // keys before it needs the folder. Keys typed while it loaded wait in the
    // queue for its first looks at the keyboard.
    begin(module) {
      program = module;
      env.performance.mark('numbo-main');
      stage = 'running';
    },

    // The program looks at an empty keyboard buffer: the next press of the
    // queue goes in. Answers 1 when one did.
    takeQueued() {
      if (stage !== 'running') return 0;
      const took = queue.takeOne(deliver);
      looked = !took;
      return took ? 1 : 0;
    },

    screenChanged: () => onScreenChanged(),
    announce: (words) => onAnnounce(words),

    // The program looks into its folder for the first time: the stored files
    // go in, then whatever other pages changed since they were read.
    // Answers 0, or 1 when storage failed.
    async fillFolder(FS, dir) {
      try {
        const stored = await storedFolder;
        for (const [name, bytes] of stored) {
          if (isFolderName(name) && bytes instanceof Uint8Array) FS.writeFile(dir + '/' + name, bytes);
        }
        // The page's help file, unless the folder has its own (numbo-server's).
        const help = await helpFile;
        if (help && !stored.has('numbo.hlp')) FS.writeFile(dir + '/numbo.hlp', new Uint8Array(help));
        folderFilled = true;
        takeRemoteChanges(FS, dir);
        env.performance.mark('numbo-folder-ready');
        return 0;
      } catch (e) {
        env.console.error(e);
        return 1;
      }
    },

    takeRemoteChanges,

    // The program changed the folder (a StoreKind). Answers 1 once storage
    // holds the change, 0 when it failed.
    async store(FS, dir, kind, name, from, bytes, at) {
      try {
        switch (kind) {
          case StoreKind.Put:
            await storage.put(name, bytes);
            break;
          case StoreKind.Append: {
            const path = dir + '/' + name;
            const whole = FS.readFile(path);
            const stored = await storage.append(name, bytes, at, whole);
            if (!sameBytes(stored, whole)) FS.writeFile(path, stored); // other pages appended too
            break;
          }
          case StoreKind.Remove:
            await storage.remove(name);
            break;
          case StoreKind.Move:
            await storage.move(from, name, bytes);
            break;
          default:
            return 0;
        }
        return 1;
      } catch (e) {
        env.console.error(e);
        return 0;
      }
    },

    // A LockAnswer.
    lock: (name) => storage.lock(name),
    unlock: (name) => storage.unlock(name),
    fatal: (message) => onFatal(message),
    ended(code) {
      stage = 'ended';
      looked = false;
      queue.clear();
      onEnded(code);
    },

    // --- The page's calls ---

    // One key press (a DOM key and code, Modifier bits) into the program;
    // answers its KeyAnswer bits. It goes straight into the keyboard buffer,
    // as a key of the PC does, unless presses wait in the queue: then it
    // waits behind them, so that what was typed keeps its order. While the
    // program loads, every press waits (answer 0: the browser does with it
    // what it does); once it has ended, none.
    press(key, code, modifiers) {
      startAudio();
      if (stage === 'loading') {
        queue.press(key, code, modifiers);
        return 0;
      }
      if (stage !== 'running') return 0;
      if (queue.isEmpty()) {
        const answer = callWithStrings(program._numbo_web_key, [key, code], modifiers, 1);
        if (answer & KeyAnswer.Typed) {
          looked = false;
          keyArrived();
        }
        return answer;
      }
      const answer = callWithStrings(program._numbo_web_key, [key, code], modifiers, 0);
      if (answer & KeyAnswer.Typed) {
        queue.press(key, code, modifiers);
        keyArrived();
      }
      return answer;
    },

    // Presses waiting in the queue are dropped (the page asked the person
    // something in the meantime).
    forgetQueued: () => queue.clear(),

    // Text that arrived at once (the device's keyboard, a paste, an input
    // method's commit): a key press a character, each when the program
    // looks for one.
    type(text) {
      startAudio();
      if (stage === 'ended' || !text) return;
      queue.text(text);
      if (stage === 'running') keyArrived();
    },

    // Changes the page made itself (Import) reach the program like other pages' do.
    changedHere(changes) {
      changesFromElsewhere.push(...changes);
      keyArrived();
    },

    // Whether the editor holds changes it has not saved.
    unsaved() {
      return stage === 'running' && typeof program._numbo_web_unsaved === 'function' &&
        program._numbo_web_unsaved() !== 0;
    },

    // The editor's list on show, as the bytes of numbo.cfg (null without one).
    listOnShow() {
      if (stage !== 'running' || typeof program._numbo_web_list !== 'function') return null;
      const size = program._numbo_web_list();
      const at = program._numbo_web_list_bytes();
      return program.HEAPU8.slice(at, at + size);
    },

    // The program's screen for a screen reader, as it is now: { changed,
    // graphics, words, news } (words and news when changed since the last
    // read), or null while the program does not run.
    readScreen() {
      if (stage !== 'running') return null;
      const state = program._numbo_web_screen_update();
      const screen = { changed: (state & ScreenState.Changed) !== 0, graphics: (state & ScreenState.Graphics) !== 0 };
      if (screen.changed) {
        screen.words = program.UTF8ToString(program._numbo_web_screen_words());
        screen.news = program.UTF8ToString(program._numbo_web_screen_news());
      }
      return screen;
    },

    isRunning: () => stage === 'running',
    // The program is at the keyboard for its next key (it waits for one, or
    // polls while its timer bar runs), and none waits in the queue: a press
    // now is the one it reads.
    waitingForKey: () => looked && queue.isEmpty(),
    // When the first picture that is not black was on show (performance.now()).
    firstPictureAt: () => firstPicture || null,
  };
}
