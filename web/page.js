'use strict';
// The page around the program: full screen, the key pad for touch screens,
// Export and Import of the classroom folder, the end of the program, run-time
// errors, and the question before leaving with unsaved changes. Served by
// numbo-server, the drill page has no Export or Import (the class's files
// are the teacher's), and the teacher's page exports the server's list,
// imports a list in its place, and logs out.
// Linked in front of the program's script (emcc --pre-js), where Module is
// the program's module object.
Module.onAbort = (what) => numboPage.showError('Numbo stopped: ' + what);

const numboPage = (() => {
  const $ = (id) => document.getElementById(id);
  const program = document.body.dataset.program; // "drill" or "setup"
  let ended = false;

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

  // Keys typed at the page go to the program, except in the page's own fields.
  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLInputElement || numboPanels.isOpen()) return;
    const answer = numboHost.press(event.key, event.code, event.shiftKey, event.ctrlKey, event.altKey, event.metaKey);
    if (answer & 1) event.preventDefault();
    if (answer & 4) toggleFullscreen();
  });

  // The key pad: each button is one key press, on touch as on a mouse click.
  for (const button of document.querySelectorAll('#keypad button[data-key]')) {
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault(); // no focus change, no delay, no double press
      if (numboPanels.isOpen()) return;
      numboHost.press(button.dataset.key, button.dataset.code || '', false, false, false, false);
    });
  }
  // The device's own keyboard, for typing a name.
  const typing = $('typing');
  $('keyboard').addEventListener('pointerdown', (event) => {
    event.preventDefault();
    typing.focus();
  });
  typing.addEventListener('input', () => {
    if (!numboPanels.isOpen()) numboHost.type(typing.value);
    typing.value = '';
  });
  typing.addEventListener('keydown', (event) => {
    // Named keys (Enter, Backspace, Esc, arrows) as keys; characters come as input.
    if (event.key.length > 1 && event.key !== 'Unidentified' && event.key !== 'Process') {
      const answer = numboHost.press(event.key, event.code, event.shiftKey, event.ctrlKey, event.altKey, event.metaKey);
      if (answer & 1) event.preventDefault();
    }
  });

  const touch = window.matchMedia('(pointer: coarse)').matches;
  $('keypad').hidden = !touch;
  $('keypad-toggle').addEventListener('click', () => {
    $('keypad').hidden = !$('keypad').hidden;
  });

  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('restart').addEventListener('click', () => location.reload());

  const download = numboPanels.download;
  let onServer = false;
  numboStorage.onServer.then((server) => {
    onServer = server;
    if (!server) return;
    if (program === 'drill') {
      $('export').hidden = true;
      $('import').hidden = true;
    } else {
      $('logout').hidden = false;
    }
  });

  // Export: numbo.cfg and Progress as the browser has stored them; from
  // numbo-server its numbo.cfg (its Progress is read through the report).
  $('export').addEventListener('click', async () => {
    const saved = [];
    try {
      for (const name of ['numbo.cfg', 'Progress']) {
        const bytes = await numboStorage.read(name);
        if (bytes) {
          download(name, bytes);
          saved.push(name);
        }
      }
    } catch (e) {
      status('Nothing was exported: ' + e.message + '.');
      return;
    }
    status(saved.length ? 'Exported ' + saved.join(' and ') + '.' : 'Nothing is stored yet.');
  });

  // Import: a numbo.cfg from a file (a list of 117-byte records, 1 to 200).
  $('import').addEventListener('click', () => $('import-file').click());
  $('import-file').addEventListener('change', async () => {
    const file = $('import-file').files[0];
    $('import-file').value = '';
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    const records = bytes.length / 117;
    if (!Number.isInteger(records) || records < 1 || records > 200) {
      status(file.name + ' is not a list of pupils (numbo.cfg): nothing was imported.');
      return;
    }
    if (program === 'setup' && unsaved() &&
        !window.confirm('The list on show has unsaved changes. Import ' + file.name + ' in its place?')) {
      return;
    }
    let changes;
    try {
      changes = await numboStorage.importRoster(bytes);
    } catch (e) {
      status('Nothing was imported: ' + e.message + '.');
      return;
    }
    status('Imported ' + file.name + ': ' + records + (records === 1 ? ' entry.' : ' entries.'));
    if (program === 'setup' && (numboHost.isRunning() || onServer)) {
      // The editor holds the list in memory: start it again on the new one.
      ended = true;
      location.reload();
    } else {
      numboHost.changedHere(changes);
    }
  });

  function unsaved() {
    return program === 'setup' && numboHost.isRunning() && typeof Module._numbo_web_unsaved === 'function' &&
      Module._numbo_web_unsaved() !== 0;
  }

  // Log out (numbo-server): the session ends, and with it the editor's lock.
  if ($('logout')) {
    $('logout').addEventListener('click', async () => {
      if (unsaved() && !window.confirm('The list on show has unsaved changes. Log out without saving them?')) return;
      ended = true;
      await numboServerStorage.logOut();
      location.href = 'index.html';
    });
  }

  window.addEventListener('beforeunload', (event) => {
    if (ended || !unsaved()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  return { showError, showEnded, status };
})();
