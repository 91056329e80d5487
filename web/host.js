'use strict';
// The browser side of Numbo's PC (platform/web/browser/web_backend.cpp calls
// these): the canvas, waits, the page's key presses, the speaker, the
// classroom folder in memory and its storage.
const numboHost = (() => {
  const WIDTH = 640;
  const HEIGHT = 480;
  const VOLUME = 0.06; // of full scale: clearly audible, not loud
  const canvas = document.getElementById('screen');
  // desynchronized: updates need not wait for the page's own frames, which
  // halves what a blink costs the browser.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const helpFile = fetch('numbo.hlp')
    .then((response) => (response.ok ? response.arrayBuffer() : null))
    .catch(() => null);
  const remote = []; // other pages' changes, applied when the program looks
  let keyWaiter = null;
  let audio = null;
  let running = false;
  let firstPicture = null;

  function isFolderName(name) {
    return typeof name === 'string' && name !== '.' && name !== '..' && /^[^/\\\x00-\x1f\x7f]{1,255}$/.test(name);
  }

  function present(heap, pointer, x, y, w, h) {
    const pixels = new Uint8ClampedArray(heap.buffer, pointer, WIDTH * HEIGHT * 4);
    context.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0, x, y, w, h);
    if (firstPicture === null && !black(pixels, x, y, w, h)) {
      firstPicture = 0; // the frame that shows it, by the page's own clock
      performance.mark('numbo-first-picture-drawn');
      requestAnimationFrame(() => {
        firstPicture = performance.now();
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
        if (timer !== null) clearTimeout(timer);
        if (keyWaiter === done) keyWaiter = null;
        resolve();
      };
      if (ms >= 0) timer = setTimeout(done, ms);
      if (wakeOnKey) keyWaiter = done;
    });
  }

  function keyArrived() {
    if (keyWaiter) keyWaiter();
  }

  // Browsers allow sound only after the first key or touch: the speaker is
  // made then, and kept suspended while it is silent.
  function startAudio() {
    if (audio || typeof AudioContext !== 'function') return;
    try {
      const c = new AudioContext();
      const oscillator = c.createOscillator();
      oscillator.type = 'square';
      const gain = c.createGain();
      gain.gain.value = 0;
      oscillator.connect(gain).connect(c.destination);
      oscillator.start();
      audio = { c, oscillator, gain };
      c.suspend();
    } catch (e) {
      audio = null;
    }
  }

  function tone(hz) {
    if (!audio) return;
    const now = audio.c.currentTime;
    if (hz > 0) {
      if (audio.c.state !== 'running') audio.c.resume();
      audio.oscillator.frequency.setValueAtTime(hz, now);
      audio.gain.gain.setValueAtTime(VOLUME, now);
    } else {
      audio.gain.gain.setValueAtTime(0, now);
    }
  }

  function quiet() {
    if (audio && audio.c.state === 'running') audio.c.suspend();
  }

  // Calls an exported C function with string arguments on the stack. The
  // program sleeps meanwhile (ASYNCIFY): the call runs below its stack and
  // gives it back whole. (ccall would take the sleeping program for a call
  // of its own that went asynchronous.)
  function callWithStrings(exported, strings, ...numbers) {
    const top = Module.stackSave();
    try {
      const pointers = strings.map((text) => {
        const size = Module.lengthBytesUTF8(text) + 1;
        const at = Module.stackAlloc(size);
        Module.stringToUTF8(text, at, size);
        return at;
      });
      return exported(...pointers, ...numbers);
    } finally {
      Module.stackRestore(top);
    }
  }

  // One key press into the program: keyboard events and the key pad.
  // Answers the program's bits: 1 keep from the browser, 2 typed, 4 full screen.
  function press(key, code, shift, ctrl, alt, meta) {
    startAudio();
    if (!running) return 0;
    const modifiers = (shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0) | (meta ? 8 : 0);
    const answer = callWithStrings(Module._numbo_web_key, [key, code], modifiers);
    if (answer & 2) keyArrived();
    return answer;
  }

  // Text from an on-screen keyboard, one key press a character.
  function type(text) {
    startAudio();
    if (!running || !text) return;
    if (callWithStrings(Module._numbo_web_text, [text]) & 2) keyArrived();
  }

  // The stored folder is read while the program loads; other pages' changes
  // are kept from then on, to go in after it.
  const storedFolder = numboStorage.loadAll().then((stored) => {
    numboStorage.onChange((changes) => {
      remote.push(...changes);
      keyArrived(); // a waiting program takes them at once
    });
    return stored;
  });
  storedFolder.catch(() => {}); // reported when the program asks for the folder
  let folderFilled = false;

  // The program has started: it draws and takes keys before it needs the folder.
  function begin() {
    performance.mark('numbo-main');
    running = true;
  }

  // The program looks into its folder for the first time: the stored files
  // go in, then whatever other pages changed since they were read.
  async function fillFolder(FS, dir) {
    try {
      // (No destructuring here: emscripten's JavaScript optimiser mangles it in a for-of.)
      const stored = await storedFolder;
      for (const name of stored.keys()) {
        const bytes = stored.get(name);
        if (isFolderName(name) && bytes instanceof Uint8Array) FS.writeFile(dir + '/' + name, bytes);
      }
      // The page's help file, unless the folder has its own (numbo-server's).
      const help = await helpFile;
      if (help && !stored.has('numbo.hlp')) FS.writeFile(dir + '/numbo.hlp', new Uint8Array(help));
      folderFilled = true;
      takeRemoteChanges(FS, dir);
      performance.mark('numbo-folder-ready');
      return 0;
    } catch (e) {
      console.error(e);
      return 1;
    }
  }

  function takeRemoteChanges(FS, dir) {
    if (!folderFilled) return; // kept until the stored folder is in
    while (remote.length) {
      const change = remote.shift();
      const name = change.name;
      const bytes = change.bytes;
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

  function same(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // The program changed the folder: 1 Put, 2 Append, 3 Remove, 4 Move. Answers
  // 1 once storage holds the change, 0 when it failed.
  async function store(FS, dir, kind, name, from, bytes, at) {
    try {
      switch (kind) {
        case 1:
          await numboStorage.put(name, bytes);
          break;
        case 2: {
          const path = dir + '/' + name;
          const whole = FS.readFile(path);
          const stored = await numboStorage.append(name, bytes, at, whole);
          if (!same(stored, whole)) FS.writeFile(path, stored); // other pages appended too
          break;
        }
        case 3:
          await numboStorage.remove(name);
          break;
        case 4:
          await numboStorage.move(from, name, bytes);
          break;
        default:
          return 0;
      }
      return 1;
    } catch (e) {
      console.error(e);
      return 0;
    }
  }

  // Changes the page made itself (Import) reach the program like other pages' do.
  function changedHere(changes) {
    remote.push(...changes);
    keyArrived();
  }

  return {
    present,
    sleep,
    yieldToPage: () => sleep(0, false),
    tone,
    quiet,
    press,
    type,
    startAudio,
    begin,
    fillFolder,
    takeRemoteChanges,
    store,
    changedHere,
    lock: (name) => numboStorage.lock(name),
    unlock: (name) => numboStorage.unlock(name),
    fatal: (message) => numboPage.showError(message),
    ended: (code) => {
      running = false;
      numboPage.showEnded(code);
    },
    isRunning: () => running,
    // The program sleeps until the next key press.
    waitingForKey: () => keyWaiter !== null,
    // When the first picture that is not black was on show (performance.now()).
    firstPictureAt: () => firstPicture || null,
  };
})();
