'use strict';
// The pages' one way to the classroom folder: numbo-server's folder when the
// pages come from numbo-server (GET api/hello answers 200 and names it),
// the browser's own storage on any other web server (which answers 404 or
// something else there). Chosen once, as the page starts; every call waits
// for the choice.
const numboStorage = (() => {
  const HELLO_TRIES = 3;

  async function askServer() {
    for (let tries = 1; ; tries++) {
      try {
        const answer = await fetch('api/hello', { cache: 'no-store', credentials: 'same-origin' });
        if (answer.status !== 200) return false;
        const about = await answer.json().catch(() => null);
        return about !== null && typeof about === 'object' && about.server === 'numbo-server';
      } catch (e) {
        // No answer at all: the server the page just came from went away for
        // a moment. Ask again before settling on the browser's storage.
        if (tries >= HELLO_TRIES) return false;
        await new Promise((resolve) => setTimeout(resolve, 500 * tries));
      }
    }
  }

  const onServer = askServer();
  const chosen = onServer.then((server) => (server ? numboServerStorage : numboBrowserStorage));
  // The server's folder starts at once (the teacher's password form, the
  // files), while the program itself still loads.
  chosen.then((storage) => {
    if (storage === numboServerStorage) storage.loadAll();
  });

  const forward = (call) => async (...args) => (await chosen)[call](...args);

  return {
    onServer,
    loadAll: forward('loadAll'),
    onChange: forward('onChange'),
    read: forward('read'),
    put: forward('put'),
    append: forward('append'),
    remove: forward('remove'),
    move: forward('move'),
    importRoster: forward('importRoster'),
    lock: forward('lock'),
    unlock: forward('unlock'),
  };
})();
