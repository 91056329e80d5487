// The classroom folder between the program and storage: the stored files go
// into the program's folder before anything else, other pages' changes
// (written, appended, moved, erased) after them, names that are no plain
// names never; each change of the program reaches storage as one call.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createFolderBridge } from '../../web/folder_bridge.js';
import { StoreKind, StoreNeed } from '../../web/protocol.js';
import { settle, toBytes, toText } from './fakes.js';

// emscripten's file system, as much as the bridge uses: files by path.
function createFS() {
  const files = new Map();
  return {
    files,
    writeFile(path, data, { flags = 'w' } = {}) {
      const before = flags === 'a' && files.has(path) ? files.get(path) : new Uint8Array(0);
      files.set(path, Uint8Array.from([...before, ...data]));
    },
    unlink(path) {
      if (!files.delete(path)) throw new Error('ENOENT');
    },
    rename(from, to) {
      if (!files.has(from)) throw new Error('ENOENT');
      files.set(to, files.get(from));
      files.delete(from);
    },
  };
}

// A storage that holds `stored`, tells its listener what a test sends, and
// keeps the calls it gets.
function createStorage(stored) {
  const storage = { calls: [], listener: null };
  storage.loadAll = async () => stored;
  storage.onChange = (listener) => (storage.listener = listener);
  storage.needs = (kind) => (kind === StoreKind.Move ? StoreNeed.Name : StoreNeed.Bytes);
  for (const call of ['put', 'append', 'remove', 'move']) {
    storage[call] = async (...args) => {
      if (storage.fail) throw new Error('storage failed');
      storage.calls.push([call, ...args.map((a) => (a instanceof Uint8Array ? toText(a) : a))]);
    };
  }
  return storage;
}

function setUp(stored = new Map(), help = null) {
  const storage = createStorage(stored);
  const logged = [];
  const env = { performance: { mark() {} }, console: { error: (...args) => logged.push(args) } };
  let woken = 0;
  const bridge = createFolderBridge(env, { storage, helpFile: Promise.resolve(help), wake: () => woken++ });
  const fs = createFS();
  const folder = () => new Map([...fs.files].map(([k, v]) => [k.replace('/room/', ''), toText(v)]));
  return { bridge, storage, fs, folder, logged, woken: () => woken };
}

test('the stored folder goes in first, the page\'s help file unless the folder has one; names that are no plain names never', async () => {
  const stored = new Map([['numbo.cfg', toBytes('LIST')], ['../escape', toBytes('X')], ['Progress\n000000000001', toBytes('R')]]);
  const { bridge, fs, folder } = setUp(stored, toBytes('HELP').buffer);
  assert.equal(await bridge.fillFolder(fs, '/room'), 0);
  assert.deepEqual(folder(), new Map([['numbo.cfg', 'LIST'], ['numbo.hlp', 'HELP']]));
  const own = setUp(new Map([['numbo.hlp', toBytes('SERVER HELP')]]), toBytes('PAGE HELP').buffer);
  await own.bridge.fillFolder(own.fs, '/room');
  assert.equal(own.folder().get('numbo.hlp'), 'SERVER HELP');
});

test('other pages\' changes go in once the folder is filled: written, appended, moved, erased', async () => {
  const { bridge, storage, fs, folder, woken } = setUp(new Map([['Progress', toBytes('A1\n')]]));
  await settle();
  storage.listener([{ name: 'Progress', added: toBytes('B1\n') }]);
  bridge.takeRemoteChanges(fs, '/room');
  assert.deepEqual(folder(), new Map(), 'a change went in before the stored folder');
  assert.equal(woken(), 1, 'a waiting program was not told');
  await bridge.fillFolder(fs, '/room');
  assert.deepEqual(folder(), new Map([['Progress', 'A1\nB1\n']]));
  const cases = [
    ['appended', { name: 'Progress', added: toBytes('B2\n') }, [['Progress', 'A1\nB1\nB2\n']]],
    ['written whole', { name: 'numbo.cfg.new', bytes: toBytes('NEW') }, [['Progress', 'A1\nB1\nB2\n'], ['numbo.cfg.new', 'NEW']]],
    ['moved', { name: 'numbo.cfg', from: 'numbo.cfg.new' }, [['Progress', 'A1\nB1\nB2\n'], ['numbo.cfg', 'NEW']]],
    ['moved from a name that is no plain name', { name: 'numbo.cfg', from: '../x' }, [['Progress', 'A1\nB1\nB2\n'], ['numbo.cfg', 'NEW']]],
    ['written to a name that is no plain name', { name: 'a/b', bytes: toBytes('X') }, [['Progress', 'A1\nB1\nB2\n'], ['numbo.cfg', 'NEW']]],
    ['erased', { name: 'Progress', bytes: null }, [['numbo.cfg', 'NEW']]],
    ['erased again (already gone)', { name: 'Progress', bytes: null }, [['numbo.cfg', 'NEW']]],
  ];
  for (const [what, change, after] of cases) {
    storage.listener([change]);
    bridge.takeRemoteChanges(fs, '/room');
    assert.deepEqual(folder(), new Map(after), what);
  }
  // The page's own Import comes in the same way.
  bridge.changedHere([{ name: 'numbo.cfg', bytes: toBytes('IMPORTED') }]);
  bridge.takeRemoteChanges(fs, '/room');
  assert.equal(folder().get('numbo.cfg'), 'IMPORTED');
});

test('each change of the program is one call of storage; a failure answers 0 and is logged', async () => {
  const { bridge, storage, logged } = setUp();
  assert.equal(bridge.storeNeeds(StoreKind.Move, 'numbo.cfg', 'numbo.cfg.new'), StoreNeed.Name);
  const cases = [
    [StoreKind.Put, 'numbo.cfg.new', '', 'LIST', 0, ['put', 'numbo.cfg.new', 'LIST']],
    [StoreKind.Append, 'Progress', '', 'L2\n', 3, ['append', 'Progress', 'L2\n', 3]],
    [StoreKind.Remove, 'numbo.cfx', '', '', 0, ['remove', 'numbo.cfx']],
    [StoreKind.Move, 'numbo.cfg', 'numbo.cfg.new', '', 0, ['move', 'numbo.cfg.new', 'numbo.cfg', '']],
  ];
  for (const [kind, name, from, bytes, at, call] of cases) {
    assert.equal(await bridge.store(kind, name, from, toBytes(bytes), at), 1, name);
    assert.deepEqual(storage.calls.at(-1), call);
  }
  assert.equal(await bridge.store(99, 'x', '', toBytes(''), 0), 0, 'an unknown kind was taken');
  storage.fail = true;
  assert.equal(await bridge.store(StoreKind.Put, 'numbo.cfg', '', toBytes('X'), 0), 0);
  assert.equal(logged.length, 1);
});

test('a program that looks into its folder before the page wanted it gets it: the page is told, and the help comes', async () => {
  // The drill's page fetches its help only once the folder is wanted (after
  // its first picture); a program that asks first must not wait for that.
  const storage = createStorage(new Map());
  const env = { performance: { mark() {} }, console: { error() {} } };
  let wanted;
  const folderWanted = new Promise((resolve) => (wanted = resolve));
  const helpFile = folderWanted.then(() => toBytes('HELP').buffer);
  const bridge = createFolderBridge(env, { storage, helpFile, wake() {}, onFolderWanted: () => wanted() });
  const fs = createFS();
  assert.equal(await bridge.fillFolder(fs, '/room'), 0);
  assert.equal(toText(fs.files.get('/room/numbo.hlp')), 'HELP');
});
