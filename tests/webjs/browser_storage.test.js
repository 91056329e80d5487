// The browser's own classroom folder (IndexedDB), shared by the pages of a
// site: a change is stored in one step and reaches the other open pages;
// an append lands after what other pages appended; the editor's lock is
// one page's at a time.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createBrowserStorage } from '../../web/browser_storage.js';
import { LockAnswer } from '../../web/protocol.js';
import { createChannels, createEnv, createIndexedDB, createLocks, settle, toBytes, toText } from './fakes.js';

// Two pages of one site in one browser.
function twoPages({ locks = createLocks() } = {}) {
  const indexedDB = createIndexedDB();
  const BroadcastChannel = createChannels();
  const page = () => createBrowserStorage(createEnv({ indexedDB, locks, BroadcastChannel }).env);
  return { a: page(), b: page(), indexedDB };
}

const files = (indexedDB) => new Map([...indexedDB.contents('numbo-classroom', 'files')].map(([k, v]) => [k, toText(v)]));

test('appends of two pages both land, in order; a copy shorter than this page knew is replaced whole', async () => {
  const { a, b, indexedDB } = twoPages();
  const heard = [];
  b.onChange((changes) => heard.push(...changes.map((c) => [c.name, c.bytes && toText(c.bytes)])));
  await a.put('Progress', toBytes('A1\n'));
  // Page b appends to the 3 bytes it knew; a appended meanwhile.
  await a.append('Progress', toBytes('A2\n'), 3, toBytes('A1\nA2\n'));
  const stored = await b.append('Progress', toBytes('B1\n'), 3, toBytes('A1\nB1\n'));
  assert.equal(toText(stored), 'A1\nA2\nB1\n', 'page b\'s program is not given the whole file');
  // Storage holds less than the page knew (another page wrote the file
  // anew, or it was erased): the page's copy goes in.
  await a.put('Progress', toBytes('X\n'));
  assert.equal(toText(await b.append('Progress', toBytes('B2\n'), 9, toBytes('A1\nA2\nB1\nB2\n'))), 'A1\nA2\nB1\nB2\n');
  await a.remove('Progress');
  assert.equal(toText(await b.append('Progress', toBytes('B3\n'), 12, toBytes('A1\nA2\nB1\nB2\nB3\n'))),
    'A1\nA2\nB1\nB2\nB3\n');
  assert.equal(files(indexedDB).get('Progress'), 'A1\nA2\nB1\nB2\nB3\n');
  await settle();
  assert.deepEqual(heard, [['Progress', 'A1\n'], ['Progress', 'A1\nA2\n'], ['Progress', 'X\n'], ['Progress', null]]);
});

test('a move replaces in one step; an import keeps the list it replaces as numbo.cfx', async () => {
  const { a, b, indexedDB } = twoPages();
  await a.put('numbo.cfg.new', toBytes('NEW'));
  await a.put('numbo.cfg', toBytes('OLD'));
  await a.move('numbo.cfg.new', 'numbo.cfg', toBytes('NEW'));
  assert.deepEqual(files(indexedDB), new Map([['numbo.cfg', 'NEW']]));
  const changes = await b.importRoster(toBytes('IMPORTED'));
  assert.deepEqual(changes.map((c) => [c.name, toText(c.bytes)]), [['numbo.cfg', 'IMPORTED'], ['numbo.cfx', 'NEW']]);
  assert.deepEqual(files(indexedDB), new Map([['numbo.cfg', 'IMPORTED'], ['numbo.cfx', 'NEW']]));
  // The next page finds the folder as stored; a missing file reads as null.
  const next = createBrowserStorage(createEnv({ indexedDB }).env);
  assert.deepEqual([...(await next.loadAll()).keys()], ['numbo.cfg', 'numbo.cfx']);
  assert.equal(await next.read('Progress'), null);
});

test('a save the browser refuses waits, says why, and is stored on "Try again"; nothing changes meanwhile', async () => {
  const { a, b, indexedDB } = twoPages();
  const heard = [];
  b.onChange((changes) => heard.push(...changes.map((c) => c.name)));
  const states = [];
  a.watchState((state) => states.push(state));
  await a.put('numbo.cfg', toBytes('OLD'));
  await a.put('numbo.cfg.new', toBytes('NEW'));
  await settle();
  heard.length = 0;
  indexedDB.refuseWrites = true;
  let moved = false;
  const move = a.move('numbo.cfg.new', 'numbo.cfg', toBytes('NEW')).then(() => (moved = true));
  await settle();
  assert.equal(moved, false, 'the save went on without being stored');
  assert.deepEqual(states.at(-1).saveWaiting, { reason: 'storage-full', detail: 'The quota has been exceeded.',
    retryInMs: 0, bytes: null });
  // Still full: "Try again" waits again.
  a.retrySave();
  await settle();
  assert.equal(moved, false);
  assert.equal(states.at(-1).saveWaiting.reason, 'storage-full');
  assert.deepEqual(files(indexedDB), new Map([['numbo.cfg', 'OLD'], ['numbo.cfg.new', 'NEW']]));
  assert.deepEqual(heard, [], 'other pages were told of a change that is not stored');
  // Room again.
  indexedDB.refuseWrites = false;
  a.retrySave();
  await move;
  assert.equal(states.at(-1).saveWaiting, null);
  assert.deepEqual(files(indexedDB), new Map([['numbo.cfg', 'NEW']]));
  await settle();
  assert.deepEqual(heard, ['numbo.cfg', 'numbo.cfg.new']);
  // A refusal of another kind says what the browser said.
  const failing = createBrowserStorage({ ...createEnv({ indexedDB }).env });
  const failed = [];
  failing.watchState((state) => failed.push(state.saveWaiting));
  indexedDB.refuseWrites = new DOMException('The disk is gone.', 'UnknownError');
  const put = failing.put('numbo.cfg.new', toBytes('X'));
  await settle();
  assert.deepEqual(failed.at(-1), { reason: 'storage-failed', detail: 'The disk is gone.', retryInMs: 0, bytes: null });
  indexedDB.refuseWrites = false;
  failing.retrySave();
  await put;
  assert.equal(failed.at(-1), null);
});

test('Progress the browser refuses: the drill goes on, the status says so, the next stored append catches up', async () => {
  const { a, indexedDB } = twoPages();
  const { env, logged } = createEnv({ indexedDB });
  const page = createBrowserStorage(env);
  const states = [];
  page.watchState((state) => states.push(state));
  await page.put('Progress', toBytes('L1\n'));
  indexedDB.refuseWrites = true;
  // Neither a put nor an append waits or fails; the append gives back the
  // page's own copy, so the program keeps its lines.
  assert.equal(toText(await page.append('Progress', toBytes('L2\n'), 3, toBytes('L1\nL2\n'))), 'L1\nL2\n');
  assert.deepEqual(states.at(-1).status, { key: 'progress-not-stored', full: true, detail: 'The quota has been exceeded.' });
  assert.equal(states.at(-1).saveWaiting, null);
  await page.put('Progress', toBytes('P\n'));
  assert.equal(logged.warn.length, 2);
  assert.equal(files(indexedDB).get('Progress'), 'L1\n');
  indexedDB.refuseWrites = false;
  assert.equal(toText(await page.append('Progress', toBytes('L3\n'), 6, toBytes('L1\nL2\nL3\n'))), 'L1\nL2\nL3\n');
  assert.equal(files(indexedDB).get('Progress'), 'L1\nL2\nL3\n', 'the lines missed were not stored with the next');
  assert.equal(states.at(-1).status, null);
  // An import into full storage says so plainly.
  indexedDB.refuseWrites = true;
  await assert.rejects(a.importRoster(toBytes('LIST')), { message: 'the browser\'s storage is full' });
});

test('the editor\'s lock: one page holds it; the next gets it once it is given up; no locks, no locking', async () => {
  const { a, b } = twoPages();
  assert.equal(await a.lock('numbo.lck'), LockAnswer.Held);
  assert.equal(await b.lock('numbo.lck'), LockAnswer.Busy);
  a.unlock('numbo.lck');
  await settle();
  assert.equal(await b.lock('numbo.lck'), LockAnswer.Held);
  const noLocks = createBrowserStorage({ ...createEnv().env, navigator: {} });
  assert.equal(await noLocks.lock('numbo.lck'), LockAnswer.NoLocking);
});
