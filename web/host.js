// The browser side of Numbo's PC: the calls of
// platform/web/browser/web_backend.cpp (Module.host.NAME), and the page's
// way into the program. The canvas, waits, key presses, the speaker, and the
// classroom folder in memory, filled from storage and stored on every change.
import { sameBytes } from './bytes.js';
import { KeyAnswer, StoreKind } from './protocol.js';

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
// program; `onEnded(code)`: the program ended.
export function createHost(env, { canvas, storage, helpFile, onFatal, onEnded }) {
  // desynchronized: updates need not wait for the page's own frames, which
  // halves what a blink costs the browser.
  const picture = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const changesFromElsewhere = []; // other pages' (and Import's), taken when the program looks
  let program = null; // the program's module, once it runs
  let keyWaiter = null;
  let audio = null;
  let running = false;
  let firstPicture = null;

  function present(heap, pointer, x, y, w, h) {
    const pixels = new Uint8ClampedArray(heap.buffer, pointer, WIDTH * HEIGHT * 4);
    picture.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0, x, y, w, h);
    if (firstPicture === null && !black(pixels, x, y, w, h)) {
      firstPicture = 0; // the frame that shows it, by the page's own clock
      env.performance.mark('numbo-first-picture-drawn');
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
  // made then, and kept suspended while it is silent.
  function startAudio() {
    if (audio || typeof env.AudioContext !== 'function') return;
    try {
      const context = new env.AudioContext();
      const oscillator = context.createOscillator();
      oscillator.type = 'square';
      const gain = context.createGain();
      gain.gain.value = 0;
      oscillator.connect(gain).connect(context.destination);
      oscillator.start();
      audio = { context, oscillator, gain };
      context.suspend();
    } catch (e) {
      audio = null;
    }
  }

  function tone(hz) {
    if (!audio) return;
    const now = audio.context.currentTime;
    if (hz > 0) {
      if (audio.context.state !== 'running') audio.context.resume();
      audio.oscillator.frequency.setValueAtTime(hz, now);
      audio.gain.gain.setValueAtTime(VOLUME, now);
    } else {
      audio.gain.gain.setValueAtTime(0, now);
    }
  }

  function quiet() {
    if (audio && audio.context.state === 'running') audio.context.suspend();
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
    // keys before it needs the folder.
    begin(module) {
      program = module;
      env.performance.mark('numbo-main');
      running = true;
    },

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
      running = false;
      onEnded(code);
    },

    // --- The page's calls ---

    // One key press (a DOM key and code, Modifier bits) into the program;
    // answers its KeyAnswer bits (0 while the program does not run).
    press(key, code, modifiers) {
      startAudio();
      if (!running) return 0;
      const answer = callWithStrings(program._numbo_web_key, [key, code], modifiers);
      if (answer & KeyAnswer.Typed) keyArrived();
      return answer;
    },

    // Text from an on-screen keyboard, one key press a character.
    type(text) {
      startAudio();
      if (!running || !text) return;
      if (callWithStrings(program._numbo_web_text, [text]) & KeyAnswer.Typed) keyArrived();
    },

    // Changes the page made itself (Import) reach the program like other pages' do.
    changedHere(changes) {
      changesFromElsewhere.push(...changes);
      keyArrived();
    },

    // Whether the editor holds changes it has not saved.
    unsaved() {
      return running && typeof program._numbo_web_unsaved === 'function' && program._numbo_web_unsaved() !== 0;
    },

    // The editor's list on show, as the bytes of numbo.cfg (null without one).
    listOnShow() {
      if (!running || typeof program._numbo_web_list !== 'function') return null;
      const size = program._numbo_web_list();
      const at = program._numbo_web_list_bytes();
      return program.HEAPU8.slice(at, at + size);
    },

    isRunning: () => running,
    // The program sleeps until the next key press.
    waitingForKey: () => keyWaiter !== null,
    // When the first picture that is not black was on show (performance.now()).
    firstPictureAt: () => firstPicture || null,
  };
}
