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

test('a write the browser refuses fails and changes nothing', async () => {
  const { a, indexedDB } = twoPages();
  await a.put('numbo.cfg', toBytes('OLD'));
  await a.put('numbo.cfg.new', toBytes('NEW'));
  indexedDB.refuseWrites = true;
  await assert.rejects(a.move('numbo.cfg.new', 'numbo.cfg', toBytes('NEW')), { name: 'QuotaExceededError' });
  await assert.rejects(a.append('numbo.cfg', toBytes('X'), 3, toBytes('OLDX')));
  indexedDB.refuseWrites = false;
  assert.deepEqual(files(indexedDB), new Map([['numbo.cfg', 'OLD'], ['numbo.cfg.new', 'NEW']]));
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
