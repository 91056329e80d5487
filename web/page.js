// The page around the program: it makes the storage and the host, loads and
// starts the program (program_loading.js), and shows what they report.
// "Loading" until the first picture, or what kept the program from
// starting; full screen, the key pad for touch screens and the device's
// keyboard (keypad.js), the screen's words for a screen reader, Export
// (export_files.js) and Import (import_list.js) of the classroom folder, the
// end of the program, run-time errors, the status line, and the question
// before leaving with unsaved changes. Served by numbo-server, the drill
// page has no Export or Import (the class's files are the teacher's), and
// the teacher's page exports the server's list, imports a list in its
// place, and logs out.
import { createAnnouncer } from './announce.js';
import { createBrowserStorage } from './browser_storage.js';
import { download } from './download.js';
import { exportFiles } from './export_files.js';
import { createHost } from './host.js';
import { IMPORT_NOTE, importList } from './import_list.js';
import { onPageKeydown } from './keys.js';
import { wireKeypad } from './keypad.js';
import { askHello } from './net.js';
import { buildsOf, takeOneBuild } from './one_build.js';
import { classTargets, createOutbox } from './outbox.js';
import { createPanels } from './panels.js';
import { CARRIED_CODE, beginLoading, runProgram } from './program_loading.js';
import { registerWorker } from './register_worker.js';
import { createServerStorage } from './server_storage.js';
import { chooseStorage } from './storage.js';
import { statusText } from './texts.js';

const HELLO_TRIES = 3;
// The build this script is of (scripts/build-web.sh names it; none in tests).
/* global NUMBO_BUILD */
const SCRIPT_BUILD = typeof NUMBO_BUILD === 'string' ? NUMBO_BUILD : null;

// Starts the page's `program` ("drill" or "setup"): `importProgram()`
// imports its module (numbo-drill.js or numbo-setup.js, built by
// emscripten), whose default export is the program's factory. The page's
// script runs as soon as it is in (async), before the browser has laid out
// the page: the program's module and code start loading at once, and the
// rest waits for the document.
export function startPage(program, importProgram) {
  const programFiles = { page: program + '.html', js: 'numbo-' + program + '.js', wasm: 'numbo-' + program + '.wasm' };
  const loading = beginLoading(window, importProgram, programFiles);
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', () => makePage(program, programFiles, loading), { once: true });
  } else {
    makePage(program, programFiles, loading);
  }
}

// The page around the program, once the document is there.
function makePage(program, programFiles, loading) {
  const $ = (id) => document.getElementById(id);
  let ended = false;

  // The folder's files from the network (the page's help, numbo-server's
  // class files) are fetched once the program wants its folder: the editor
  // at once, the drill when a pupil signs on - after its first picture, so
  // that over a slow link they do not share it with the program's own files.
  let wantFolder;
  const folderWanted = new Promise((resolve) => (wantFolder = resolve));
  if (program !== 'drill') wantFolder();
  const outbox = createOutbox(window, classTargets(location.href));
  const storage = chooseStorage(askHello(window, HELLO_TRIES), createBrowserStorage(window), () =>
    createServerStorage(window, { program, outbox, isVisible: () => document.visibilityState === 'visible' }),
  folderWanted);
  const helpFile = folderWanted.then(() => fetch('numbo.hlp'))
    .then((response) => (response.ok ? response.arrayBuffer() : null))
    .catch(() => null);

  function status(text) {
    $('status').textContent = text;
  }

  function showMessage(title, text, offerRestart) {
    $('message-title').textContent = title;
    $('message-text').textContent = text;
    $('restart').hidden = !offerRestart;
    $('message').hidden = false;
  }

  function showError(message, title = 'Numbo has stopped') {
    ended = true;
    loaded();
    $('screen').hidden = true;
    showMessage(title, message, true);
  }

  // "Loading" goes once the first picture is on show (or a panel asks the
  // teacher first, or the program could not start).
  function loaded() {
    $('loading').hidden = true;
    // The picture runs: its fallback text (for browsers without canvas)
    // would be read as the picture's content, so it reads as its name only.
    $('screen').replaceChildren();
  }

  // The picture takes the keys when the program starts and when a panel of
  // the page closes, unless the person put the focus elsewhere meanwhile (the
  // tool bar, the key pad's field).
  function focusPicture() {
    const canvas = $('screen');
    const active = document.activeElement;
    const free = !active || active === document.body || Boolean(active.closest && active.closest('.panel'));
    if (free && !canvas.hidden && !panels.isOpen()) canvas.focus({ preventScroll: true });
  }
  function firstPicture() {
    loaded();
    focusPicture();
    wantFolder();
  }

  function showEnded(code) {
    ended = true;
    loaded();
    if (!$('message').hidden) return; // a run-time error is already on show
    $('screen').hidden = true;
    showMessage(
      'Numbo has ended',
      code === 0 ? 'The program has ended.' : 'The program ended with code ' + code + '.',
      true,
    );
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  const announcer = createAnnouncer(window, document, {
    region: $('announce'), screenText: $('screen-text'), readScreen: () => host.readScreen(),
  });
  const host = createHost(window, {
    canvas: $('screen'), storage, helpFile, onFatal: showError, onEnded: showEnded, onFirstPicture: firstPicture,
    onFolderWanted: wantFolder, onScreenChanged: announcer.screenChanged, onAnnounce: announcer.say,
  });
  const panels = createPanels(document, storage, { listOnShow: () => host.listOnShow() });

  // The storage's state: the status line (when the storage's text changes;
  // the page's own messages stay until then) and the panels.
  let shownStatus = null;
  storage.watchState((state) => {
    if (state.status !== shownStatus) {
      const text = statusText(state.status);
      if (text || statusText(shownStatus) === $('status').textContent) status(text);
      shownStatus = state.status;
    }
    const wasOpen = panels.isOpen();
    panels.show(state);
    if (panels.isOpen()) {
      loaded();
      host.forgetQueued(); // keys typed before the page asked are not the program's
    } else if (wasOpen) {
      focusPicture();
    }
  });

  const pageForKeys = { panelOpen: panels.isOpen, toggleFullscreen };
  document.addEventListener('keydown', (event) => onPageKeydown(event, host, pageForKeys));

  // The picture takes the keys: it has the focus from the start, and again
  // after a tool bar button was clicked or tapped (a button pressed from the
  // keyboard keeps it, so that Tab goes on from there).
  const canvas = $('screen');
  if (!document.activeElement || document.activeElement === document.body) canvas.focus({ preventScroll: true });
  // A ring around the picture says that it has the keys, once Tab is in use.
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Tab') document.body.classList.add('tabbing');
  }, true);
  document.addEventListener('pointerdown', () => document.body.classList.remove('tabbing'), true);
  $('tools').addEventListener('click', (event) => {
    if (event.detail > 0 && event.target.closest('button') && !$('screen').hidden) canvas.focus({ preventScroll: true });
  });

  wireKeypad(document, $, { host, page: pageForKeys, touch: window.matchMedia('(pointer: coarse)').matches });

  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('restart').addEventListener('click', () => location.reload());

  let onServer = false;
  storage.onServer.then((server) => {
    onServer = server;
    if (!server) return;
    if (program === 'drill') {
      $('export').hidden = true;
      $('import').hidden = true;
    } else {
      $('logout').hidden = false;
    }
  });

  $('export').addEventListener('click', async () => {
    status(await exportFiles(storage, (name, bytes) => download(document, name, bytes)));
  });

  // The editor's Import also takes a text or CSV file of pupils' names.
  if (program === 'setup') $('import-file').accept += ',.txt,.TXT,.csv,.CSV';
  $('import').addEventListener('click', () => $('import-file').click());
  $('import-file').addEventListener('change', async () => {
    const file = $('import-file').files[0];
    $('import-file').value = '';
    if (!file) return;
    const { text, changes } = await importList(storage, file.name, new Uint8Array(await file.arrayBuffer()), {
      unsaved: program === 'setup' && host.unsaved(),
      confirmReplace: () => window.confirm('The list on show has unsaved changes. Import ' + file.name + ' in its place?'),
      addNames: program === 'setup' ? (names) => host.addNames(names) : undefined,
    });
    if (text) status(text);
    if (!changes) return;
    if (program === 'setup' && (host.isRunning() || onServer)) {
      // The editor holds the list in memory: start it again on the new one,
      // and say there what was imported.
      ended = true;
      try {
        window.sessionStorage.setItem(IMPORT_NOTE, text);
      } catch (e) {
        // (no session storage: the note goes with the page)
      }
      location.reload();
    } else {
      host.changedHere(changes);
    }
  });
  try {
    const note = window.sessionStorage.getItem(IMPORT_NOTE);
    if (note) {
      window.sessionStorage.removeItem(IMPORT_NOTE);
      status(note);
    }
  } catch (e) {
    // (no session storage)
  }

  // Log out (numbo-server): the session ends, and with it the editor's lock.
  if ($('logout')) {
    $('logout').addEventListener('click', async () => {
      if (host.unsaved() && !window.confirm('The list on show has unsaved changes. Log out without saving them?')) return;
      ended = true;
      await storage.logOut();
      location.href = 'index.html';
    });
  }

  window.addEventListener('beforeunload', (event) => {
    if (ended || !host.unsaved()) return;
    event.preventDefault();
    event.returnValue = '';
  });
  // The storage's part in the page's comings and goings.
  window.addEventListener('pagehide', (event) => storage.leaving(event.persisted));
  window.addEventListener('pageshow', (event) => {
    if (event.persisted) storage.returned();
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') storage.shown();
  });
  window.addEventListener('online', () => outbox.send());

  registerWorker(window, { afterMark: 'numbo-first-picture-drawn' });

  // For the browser tests and the benchmark, which look into the page.
  window.numbo = { host, storage, outbox };

  // The page is made (the benchmark's step before the program's main).
  performance.mark('numbo-page-made');
  runProgram(window, loading, programFiles, host, showError, {
    sameBuild: async (module, code) => {
      const builds = buildsOf(window, document, { script: SCRIPT_BUILD, module, code });
      window.numbo.builds = builds;
      const files = [location.href, programFiles.js, program + '_page.js', 'numbo.css'];
      if (!document.getElementById(CARRIED_CODE)) files.push(programFiles.wasm);
      return !(await takeOneBuild(window, builds, files));
    },
  });
}
