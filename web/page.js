// The page around the program: it makes the storage and the host, starts the
// program, and shows what they report. Full screen, the key pad for touch
// screens, Export and Import of the classroom folder, the end of the
// program, run-time errors, the status line, and the question before leaving
// with unsaved changes. Served by numbo-server, the drill page has no
// Export or Import (the class's files are the teacher's), and the teacher's
// page exports the server's list, imports a list in its place, and logs out.
import { createBrowserStorage } from './browser_storage.js';
import { download } from './download.js';
import { createHost } from './host.js';
import { onKeypadButton, onPageKeydown } from './keys.js';
import { askHello } from './net.js';
import { createOutbox } from './outbox.js';
import { createPanels } from './panels.js';
import { registerWorker } from './register_worker.js';
import { checkRoster, namesText, problemText } from './roster_check.js';
import { createServerStorage } from './server_storage.js';
import { chooseStorage } from './storage.js';
import { statusText } from './texts.js';

const HELLO_TRIES = 3;
// What an import said, kept for the page that starts again on the new list.
const IMPORT_NOTE = 'numbo-import-note';

// Starts the page's program: `createProgram` is its module's factory
// (numbo-drill.js or numbo-setup.js, built by emscripten).
export function startPage(createProgram) {
  const $ = (id) => document.getElementById(id);
  const program = document.body.dataset.program; // "drill" or "setup"
  let ended = false;

  const outbox = createOutbox(window);
  const storage = chooseStorage(askHello(window, HELLO_TRIES), createBrowserStorage(window), () =>
    createServerStorage(window, { program, outbox, isVisible: () => document.visibilityState === 'visible' }));
  const helpFile = fetch('numbo.hlp')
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

  function showError(message) {
    ended = true;
    $('screen').hidden = true;
    showMessage('Numbo has stopped', message, true);
  }

  function showEnded(code) {
    ended = true;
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

  const host = createHost(window, { canvas: $('screen'), storage, helpFile, onFatal: showError, onEnded: showEnded });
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
    panels.show(state);
  });

  const pageForKeys = { panelOpen: panels.isOpen, toggleFullscreen };
  document.addEventListener('keydown', (event) => onPageKeydown(event, host, pageForKeys));

  // The key pad: each button is one key press, on touch as on a mouse click.
  for (const button of document.querySelectorAll('#keypad button[data-key]')) {
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault(); // no focus change, no delay, no double press
      onKeypadButton(button.dataset, host, pageForKeys);
    });
  }
  // The device's own keyboard, for typing a name.
  const typing = $('typing');
  $('keyboard').addEventListener('pointerdown', (event) => {
    event.preventDefault();
    typing.focus();
  });
  typing.addEventListener('input', () => {
    if (!panels.isOpen()) host.type(typing.value);
    typing.value = '';
  });

  const touch = window.matchMedia('(pointer: coarse)').matches;
  $('keypad').hidden = !touch;
  $('keypad-toggle').addEventListener('click', () => {
    $('keypad').hidden = !$('keypad').hidden;
  });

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

  // Export: numbo.cfg and Progress as the browser has stored them, and
  // numbo.cfx, the list before the last save or import (to undo a mistaken
  // import, import it); from numbo-server its numbo.cfg and numbo.cfx (its
  // Progress is read through the report).
  $('export').addEventListener('click', async () => {
    const saved = [];
    try {
      for (const name of ['numbo.cfg', 'Progress', 'numbo.cfx']) {
        const bytes = await storage.read(name);
        if (bytes) {
          download(document, name, bytes);
          saved.push(name);
        }
      }
    } catch (e) {
      status('Nothing more was exported: ' + e.message + '.');
      return;
    }
    if (!saved.length) {
      status('Nothing is stored yet.');
      return;
    }
    const last = saved.pop();
    const names = saved.length ? saved.join(', ') + ' and ' + last : last;
    status('Exported ' + names + (last === 'numbo.cfx' ? ' (numbo.cfx: the list before the last save or import).' : '.'));
  });

  // Import: a numbo.cfg from a file, checked to be a list of pupils.
  $('import').addEventListener('click', () => $('import-file').click());
  $('import-file').addEventListener('change', async () => {
    const file = $('import-file').files[0];
    $('import-file').value = '';
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    const checked = checkRoster(bytes);
    if (checked.problem) {
      status(file.name + ' is not a list of pupils (numbo.cfg): ' + problemText(checked.problem) +
        '. Nothing was imported.');
      return;
    }
    if (program === 'setup' && host.unsaved() &&
        !window.confirm('The list on show has unsaved changes. Import ' + file.name + ' in its place?')) {
      return;
    }
    let changes;
    try {
      changes = await storage.importRoster(bytes);
    } catch (e) {
      status('Nothing was imported: ' + e.message + '.');
      return;
    }
    const count = checked.names.length;
    const note = 'Imported ' + file.name + ', ' + count + (count === 1 ? ' entry: ' : ' entries: ') +
      namesText(checked.names) + '. The list it replaced is numbo.cfx (Export gives it).';
    status(note);
    if (program === 'setup' && (host.isRunning() || onServer)) {
      // The editor holds the list in memory: start it again on the new one,
      // and say there what was imported.
      ended = true;
      try {
        window.sessionStorage.setItem(IMPORT_NOTE, note);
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

  createProgram({ host, onAbort: (what) => showError('Numbo stopped: ' + what) }).catch(() => {
    // (onAbort has said why.)
  });
}
