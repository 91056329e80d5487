// The browser side of Numbo's PC: the calls of
// platform/web/browser/web_backend.cpp (Module.host.NAME), and the page's
// way into the program. Each of its parts is a module of its own: the
// canvas (canvas_screen.js), sleep and wake (wake.js), the speaker
// (speaker.js), key presses and their queue (program_keys.js), the
// classroom folder between the program and storage (folder_bridge.js) and
// what a screen reader is told (screen_reader.js); here they are put
// together, with the program's life: loading, running, ended.
import { createCanvasScreen } from './canvas_screen.js';
import { createFolderBridge } from './folder_bridge.js';
import { createProgramKeys } from './program_keys.js';
import { readScreen } from './screen_reader.js';
import { createSpeaker } from './speaker.js';
import { createWake } from './wake.js';

export { isFolderName } from './folder_bridge.js';

// `env`: the page's window. `canvas`: the 640 x 480 picture; `storage`:
// storage.js's; `helpFile`: a Promise of the page's numbo.hlp (an
// ArrayBuffer, or null); `onFatal(message)`: a run-time error ended the
// program; `onEnded(code)`: the program ended. Optional: `onFirstPicture()`:
// the program's first picture is on the canvas; `onFolderWanted()`: the
// program looks into its folder (fillFolder); `onScreenChanged()`: a new
// picture is on show (readScreen() tells what it says); `onAnnounce(words)`:
// the program's words for a screen reader.
export function createHost(env, {
  canvas, storage, helpFile, onFatal, onEnded,
  onFirstPicture = () => {}, onFolderWanted = () => {}, onScreenChanged = () => {}, onAnnounce = () => {},
}) {
  const run = { program: null, stage: 'loading' }; // stage: then 'running', then 'ended'
  const screen = createCanvasScreen(env, canvas, onFirstPicture);
  const wake = createWake(env);
  const speaker = createSpeaker(env);
  const keys = createProgramKeys(run, { wake: wake.wake, onActivity: speaker.start });
  const folder = createFolderBridge(env, { storage, helpFile, wake: wake.wake, onFolderWanted });
  const running = () => run.stage === 'running';

  return {
    // --- The program's calls (web_backend.cpp) ---
    present: screen.present,
    sleep: wake.sleep,
    tone: speaker.tone,
    quiet: speaker.quiet,

    // The program has started (`module`: its module): it draws and takes
    // keys before it needs the folder. Keys typed while it loaded wait in the
    // queue for its first looks at the keyboard.
    begin(module) {
      run.program = module;
      env.performance.mark('numbo-main');
      run.stage = 'running';
    },

    takeQueued: keys.takeQueued,
    screenChanged: () => onScreenChanged(),
    announce: (words) => onAnnounce(words),
    fillFolder: folder.fillFolder,
    takeRemoteChanges: folder.takeRemoteChanges,
    storeNeeds: folder.storeNeeds,
    store: folder.store,

    // A LockAnswer.
    lock: (name) => storage.lock(name),
    unlock: (name) => storage.unlock(name),
    fatal: (message) => onFatal(message),
    ended(code) {
      run.stage = 'ended';
      keys.forget();
      onEnded(code);
    },

    // --- The page's calls ---

    // One key press (a DOM key and code, Modifier bits) into the program;
    // answers its KeyAnswer bits (program_keys.js).
    press: keys.press,
    // Presses waiting in the queue are dropped (the page asked the person
    // something in the meantime).
    forgetQueued: keys.forget,
    // Text that arrived at once (the device's keyboard, a paste, an input
    // method's commit).
    type: keys.type,
    // Changes the page made itself (Import) reach the program like other pages' do.
    changedHere: folder.changedHere,

    // Whether the editor holds changes it has not saved.
    unsaved() {
      return running() && typeof run.program._numbo_web_unsaved === 'function' && run.program._numbo_web_unsaved() !== 0;
    },

    // The editor's list on show, as the bytes of numbo.cfg (null without one).
    listOnShow() {
      if (!running() || typeof run.program._numbo_web_list !== 'function') return null;
      const size = run.program._numbo_web_list();
      const at = run.program._numbo_web_list_bytes();
      return run.program.HEAPU8.slice(at, at + size);
    },

    // A file of pupils' names into the editor's list on show (the program's
    // numbo_web_add_names): { answer: a NamesAnswer, report: its words }, or
    // null while no editor runs. Names that went in wake the waiting list.
    addNames(bytes) {
      if (!running() || typeof run.program._numbo_web_add_names !== 'function') return null;
      const at = run.program._numbo_web_names_room(bytes.length);
      if (at) run.program.HEAPU8.set(bytes, at);
      const answer = run.program._numbo_web_add_names();
      const report = run.program.UTF8ToString(run.program._numbo_web_names_report());
      wake.wake();
      return { answer, report };
    },

    // The program's screen for a screen reader (screen_reader.js), or null
    // while the program does not run.
    readScreen: () => (running() ? readScreen(run.program) : null),

    isRunning: running,
    // The program is at the keyboard for its next key, and none waits in the
    // queue (program_keys.js).
    waitingForKey: () => running() && keys.atKeyboard(),
    // When the first picture that is not black was on show (performance.now()).
    firstPictureAt: screen.firstPictureAt,
  };
}
