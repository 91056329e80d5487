// The browser's own classroom folder (IndexedDB), shared by the pages of a
// site: a change is stored in one step and reaches the other open pages;
// an append stores only the bytes added, after what other pages appended;
// the editor's lock is one page's at a time.
import test from 'node:test';
import assert from 'node:assert/strict';
import { appendKey, createBrowserStorage, lastLines, MOST_ANSWERS_KEPT } from '../../web/browser_storage.js';
import { LockAnswer, StoreKind, StoreNeed } from '../../web/protocol.js';
import { createChannels, createEnv, createIndexedDB, createLocks, settle, toBytes, toText } from './fakes.js';

// Two pages of one site in one browser.
function twoPages({ locks = createLocks() } = {}) {
  const indexedDB = createIndexedDB();
  const BroadcastChannel = createChannels();
  const page = () => createBrowserStorage(createEnv({ indexedDB, locks, BroadcastChannel }).env);
  return { a: page(), b: page(), indexedDB };
}

// The stored values by key (records under appendKey; their counters left out).
const files = (indexedDB) => new Map([...indexedDB.contents('numbo-classroom', 'files')]
  .filter(([, v]) => v instanceof Uint8Array).map(([k, v]) => [k, toText(v)]));

test('appends of two pages both land, in order, each stored as the bytes it added; a file written whole drops them', async () => {
  const { a, b, indexedDB } = twoPages();
  const heard = [];
  b.onChange((changes) => heard.push(...changes.map((c) => [c.name, c.bytes && toText(c.bytes), c.added && toText(c.added)])));
  await a.put('Progress', toBytes('A1\n'));
  await a.append('Progress', toBytes('A2\n'), 3);
  await b.append('Progress', toBytes('B1\n'), 3); // b knew 3 bytes; a appended meanwhile
  assert.deepEqual(files(indexedDB), new Map([
    ['Progress', 'A1\n'], [appendKey('Progress', 0), 'A2\n'], [appendKey('Progress', 1), 'B1\n']]),
  'an append rewrote what was stored');
  assert.equal(toText(await b.read('Progress')), 'A1\nA2\nB1\n');
  assert.equal(toText((await createBrowserStorage(createEnv({ indexedDB }).env).loadAll()).get('Progress')), 'A1\nA2\nB1\n',
    'the next page does not find the file whole');
  // Written whole, the file's records go with the old bytes.
  await a.put('Progress', toBytes('X\n'));
  await a.append('Progress', toBytes('X2\n'), 2);
  assert.deepEqual(files(indexedDB), new Map([['Progress', 'X\n'], [appendKey('Progress', 0), 'X2\n']]));
  await a.remove('Progress');
  assert.deepEqual(files(indexedDB), new Map());
  assert.equal(await a.read('Progress'), null);
  // Appended to from nothing: the records are the file.
  await b.append('Progress', toBytes('B2\n'), 0);
  assert.equal(toText(await a.read('Progress')), 'B2\n');
  await settle();
  assert.deepEqual(heard, [['Progress', 'A1\n', undefined], ['Progress', undefined, 'A2\n'], ['Progress', 'X\n', undefined],
    ['Progress', undefined, 'X2\n'], ['Progress', null, undefined]]);
});

test('a folder stored whole by an older version reads as it was, and takes appends after it', async () => {
  const { a, b, indexedDB } = twoPages();
  await a.put('Progress', toBytes('OLD1\nOLD2\n')); // as the older version left it: one value
  await a.put('numbo.cfg', toBytes('LIST'));
  await b.append('Progress', toBytes('NEW\n'), 10);
  const next = await createBrowserStorage(createEnv({ indexedDB }).env).loadAll();
  assert.deepEqual([...next].map(([k, v]) => [k, toText(v)]), [['Progress', 'OLD1\nOLD2\nNEW\n'], ['numbo.cfg', 'LIST']]);
});

test('a move is made inside the store, without the file\'s bytes; an import keeps the list it replaces as numbo.cfx', async () => {
  const { a, b, indexedDB } = twoPages();
  assert.equal(a.needs(StoreKind.Move, 'numbo.cfg', 'numbo.cfg.new'), StoreNeed.Name);
  assert.equal(a.needs(StoreKind.Remove, 'numbo.cfx'), StoreNeed.Name);
  assert.equal(a.needs(StoreKind.Put, 'numbo.cfg.new'), StoreNeed.Bytes);
  assert.equal(a.needs(StoreKind.Append, 'Progress'), StoreNeed.Bytes);
  const heard = [];
  b.onChange((changes) => heard.push(...changes));
  await a.put('numbo.cfg.new', toBytes('NEW'));
  await a.put('numbo.cfg', toBytes('OLD'));
  await a.move('numbo.cfg.new', 'numbo.cfg');
  assert.deepEqual(files(indexedDB), new Map([['numbo.cfg', 'NEW']]));
  await settle();
  assert.deepEqual(heard.at(-1), { name: 'numbo.cfg', from: 'numbo.cfg.new' });
  // A file that is not stored cannot be moved: the program hears of the failure.
  await assert.rejects(a.move('numbo.cfx.new', 'numbo.cfx'), /numbo.cfx.new/);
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
  const move = a.move('numbo.cfg.new', 'numbo.cfg').then(() => (moved = true));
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
  assert.deepEqual(heard, ['numbo.cfg']);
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

test('Progress the browser refuses: the drill goes on, the status says so, the next stored write takes what was missed', async () => {
  const { a, indexedDB } = twoPages();
  const { env, logged } = createEnv({ indexedDB });
  const page = createBrowserStorage(env);
  const states = [];
  page.watchState((state) => states.push(state));
  await page.put('Progress', toBytes('L1\n'));
  indexedDB.refuseWrites = true;
  // An append neither waits nor fails.
  await page.append('Progress', toBytes('L2\n'), 3);
  assert.deepEqual(states.at(-1).status, { key: 'progress-not-stored', full: true, detail: 'The quota has been exceeded.' });
  assert.equal(states.at(-1).saveWaiting, null);
  assert.equal(logged.warn.length, 1);
  indexedDB.refuseWrites = false;
  await page.append('Progress', toBytes('L3\n'), 6);
  assert.equal(toText(await page.read('Progress')), 'L1\nL2\nL3\n', 'the lines missed were not stored with the next');
  assert.equal(states.at(-1).status, null);
  // A file written anew that was refused goes in whole with the next append.
  indexedDB.refuseWrites = true;
  await page.put('Progress', toBytes('P1\n'));
  await page.append('Progress', toBytes('P2\n'), 3);
  indexedDB.refuseWrites = false;
  await page.append('Progress', toBytes('P3\n'), 6);
  assert.deepEqual(files(indexedDB), new Map([['Progress', 'P1\nP2\nP3\n']]));
  // An import into full storage says so plainly.
  indexedDB.refuseWrites = true;
  await assert.rejects(a.importRoster(toBytes('LIST')), { message: 'the browser\'s storage is full' });
});

test('Answers: appended as records, read whole, never read into the folder nor told to other pages', async () => {
  const { a, b, indexedDB } = twoPages();
  const heard = [];
  b.onChange((changes) => heard.push(...changes.map((c) => c.name)));
  await a.put('Progress', toBytes('P1\n'));
  await a.append('Answers', toBytes('A1\r\n'), 0);
  await b.append('Answers', toBytes('B1\r\nB2\r\n'), 0);
  await a.append('Progress', toBytes('P2\n'), 3);
  await a.put('numbo.cfg', toBytes('LIST'));
  await a.put('Answers.old', toBytes('NOT ANSWERS')); // a name after Answers' records in key order
  assert.deepEqual(files(indexedDB), new Map([['Answers.old', 'NOT ANSWERS'], [appendKey('Answers', 0), 'A1\r\n'],
    [appendKey('Answers', 1), 'B1\r\nB2\r\n'], ['Progress', 'P1\n'], [appendKey('Progress', 0), 'P2\n'], ['numbo.cfg', 'LIST']]));
  assert.equal(toText(await a.read('Answers')), 'A1\r\nB1\r\nB2\r\n');
  const next = await createBrowserStorage(createEnv({ indexedDB }).env).loadAll();
  assert.deepEqual([...next].map(([k, v]) => [k, toText(v)]).sort(),
    [['Answers.old', 'NOT ANSWERS'], ['Progress', 'P1\nP2\n'], ['numbo.cfg', 'LIST']]);
  await settle();
  assert.ok(!heard.includes('Answers'), 'another page was told of Answers lines');
});

test('Answers the browser refuses: the drill goes on, its own status says so, the latest lines go with the next write', async () => {
  const { indexedDB } = twoPages();
  const { env, logged } = createEnv({ indexedDB });
  const page = createBrowserStorage(env);
  const states = [];
  page.watchState((state) => states.push(state));
  await page.append('Answers', toBytes('A1\r\n'), 0);
  indexedDB.refuseWrites = true;
  await page.append('Progress', toBytes('P1\r\n'), 0);
  await page.append('Answers', toBytes('A2\r\n'), 4);
  assert.deepEqual(states.at(-1).status, { key: 'answers-not-stored', full: true, detail: 'The quota has been exceeded.' });
  assert.equal(states.at(-1).saveWaiting, null, 'a refused answer waits like a save of the list');
  assert.equal(logged.warn.length, 2);
  // Hours of answers while full: only the latest whole lines are kept.
  const line = 'x'.repeat(38) + '\r\n';
  const many = Math.ceil(MOST_ANSWERS_KEPT / line.length) + 10;
  for (let i = 0; i < many; i += 1000) await page.append('Answers', toBytes(line.repeat(Math.min(1000, many - i))), 0);
  indexedDB.refuseWrites = false;
  await page.append('Answers', toBytes('LAST\r\n'), 0);
  const stored = Buffer.from(await page.read('Answers')).toString('latin1'); // too long for toText
  assert.ok(stored.startsWith('A1\r\n' + line), 'the kept lines do not start on a whole line: ' + stored.slice(0, 50));
  assert.ok(stored.endsWith(line + 'LAST\r\n'));
  assert.ok(stored.length <= 4 + MOST_ANSWERS_KEPT + 6 + 'LAST\r\n'.length, 'more than the bound was kept');
  assert.ok(stored.length > MOST_ANSWERS_KEPT - line.length, 'less than the bound was kept');
  // Room again: the status goes, and Progress's kept line goes with its next.
  assert.equal(states.at(-1).status, null);
  await page.append('Progress', toBytes('P2\r\n'), 0);
  assert.equal(toText(await page.read('Progress')), 'P1\r\nP2\r\n');
});

test('lastLines keeps the last whole lines that fit', () => {
  const cases = [
    ['a\nbb\nccc\n', 100, 'a\nbb\nccc\n'],
    ['a\nbb\nccc\n', 9, 'a\nbb\nccc\n'],
    ['a\nbb\nccc\n', 8, 'bb\nccc\n'],
    ['a\nbb\nccc\n', 7, 'bb\nccc\n'],
    ['a\nbb\nccc\n', 6, 'ccc\n'],
    ['a\nbb\nccc\n', 3, ''],
  ];
  for (const [text, most, kept] of cases) assert.equal(toText(lastLines(toBytes(text), most)), kept, `${most}`);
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
