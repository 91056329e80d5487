// The page's storage, chosen by numbo-server's hello: the server's folder is
// read over the network only once the page wants it (the drill's after its
// first picture, so that it does not share a slow link with the program's
// own files), the browser's own from the start.
import test from 'node:test';
import assert from 'node:assert/strict';
import { chooseStorage } from '../../web/storage.js';
import { settle } from './fakes.js';

// A storage that counts its loadAll calls and answers `folder`.
function createCountingStorage(folder) {
  const storage = { loads: 0 };
  storage.loadAll = async () => {
    storage.loads++;
    return folder;
  };
  return storage;
}

test('numbo-server\'s folder is read once it is wanted; the browser\'s own does not wait', async () => {
  const cases = [
    { what: 'numbo-server', server: true, waits: true },
    { what: 'the browser\'s own storage', server: false, waits: false },
  ];
  for (const { what, server, waits } of cases) {
    const browserStorage = createCountingStorage(new Map([['numbo.cfg', 'BROWSER']]));
    const serverStorage = createCountingStorage(new Map([['numbo.cfg', 'SERVER']]));
    let want;
    const folderWanted = new Promise((resolve) => (want = resolve));
    const storage = chooseStorage(Promise.resolve(server), browserStorage, () => serverStorage, folderWanted);
    let folder = null;
    storage.loadAll().then((loaded) => (folder = loaded));
    await settle();
    assert.equal(serverStorage.loads, 0, `${what}: the server's folder was read before it was wanted`);
    assert.equal(folder !== null, !waits, `${what}: the folder ${waits ? 'came before it was wanted' : 'waited'}`);
    want();
    await settle();
    assert.equal(folder.get('numbo.cfg'), server ? 'SERVER' : 'BROWSER', what);
    assert.equal(serverStorage.loads > 0, server, what);
  }
});
