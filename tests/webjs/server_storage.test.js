// numbo-server's storage of the classroom folder: the teacher's password and
// the editor's lock before the list is read, the lock renewed, lost and
// taken again, and a save that waits (for the password, for the server, for
// the teacher's word) but is never lost; the drill's Progress lines and a
// list saved meanwhile.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createServerStorage, RENEW_MS } from '../../web/server_storage.js';
import { HANDOVER_MS, handOverPageId, takePageId } from '../../web/page_id.js';
import { LockAnswer, StoreKind, StoreNeed } from '../../web/protocol.js';
import { loginTexts, saveWaitingTexts, statusText } from '../../web/texts.js';
import { createClock, createEnv, createServer, createSessionStorage, networkDown, settle, toBytes, toText }
  from './fakes.js';

const PASSWORD = 'teacher-pass';
const LIST = toBytes('A'.repeat(117));

// The ETag numbo-server gives a list: the same for the same bytes.
const tagOf = (bytes) => '"' + [...bytes].reduce((hash, byte) => (hash * 31 + byte) >>> 0, 7).toString(16) + '"';

// numbo-server as the pages see it: one teacher's session (a cookie), the
// editor's lock (held by a page of this session, named by its id in
// `lockPage`, or by another editor), the folder's numbo.cfg and numbo.cfx.
// `down`: no answer at all.
function classroomServer(clock) {
  const room = { down: false, session: false, lock: null, lockPage: null, roster: LIST, backup: null, saves: [],
    outbox: [], refuseRoster: '' };
  const server = createServer(clock, (r) => {
    if (room.down) networkDown();
    const [path, query] = r.path.split('?');
    const route = r.method + ' ' + path;
    const page = /^page=([0-9a-f]{32})$/.exec(query || '');
    if ((path === 'api/lock' || path === 'api/roster') && !page) return { status: 400 };
    const held = room.lock === 'page' && page && room.lockPage === page[1];
    if (route === 'POST api/login') {
      if (toText(r.body) !== PASSWORD) return { status: 401 };
      room.session = true;
      return { status: 204 };
    }
    if (route === 'POST api/logout') {
      room.session = false;
      if (room.lock === 'page') room.lock = null;
      return { status: 204 };
    }
    if (route === 'GET api/file/numbo.cfg') {
      return room.roster ? { status: 200, body: room.roster, headers: { ETag: tagOf(room.roster) } } : { status: 404 };
    }
    if (route === 'GET api/file/numbo.cfx') return room.session && room.backup ? { status: 200, body: room.backup } : { status: 404 };
    if (route === 'GET api/file/numbo.hlp') return { status: 404 };
    if (route === 'POST api/progress') {
      room.outbox.push(toText(r.body));
      return { status: 204 };
    }
    if (!room.session) return { status: 401 };
    if (route === 'POST api/lock') {
      if (room.lock === 'other' || (room.lock === 'page' && !held)) return { status: 409 };
      room.lock = 'page';
      room.lockPage = page[1];
      return { status: 200 };
    }
    if (route === 'DELETE api/lock') {
      if (held) room.lock = null;
      return { status: 204 };
    }
    if (route === 'PUT api/roster') {
      if (!held) return { status: 409 };
      if (room.refuseRoster) return { status: 400, body: room.refuseRoster };
      const ifMatch = r.headers['If-Match'];
      const ifNoneMatch = r.headers['If-None-Match'];
      if ((ifMatch !== undefined && (!room.roster || ifMatch !== tagOf(room.roster))) ||
          (ifNoneMatch === '*' && room.roster)) {
        return { status: 412 };
      }
      room.backup = room.roster;
      room.roster = r.body;
      room.saves.push(r.body);
      return { status: 204, headers: { ETag: tagOf(r.body) } };
    }
    return { status: 404 };
  });
  return { room, server };
}

function setUp(program, { session = false, lock = null, visible = true, roster = LIST } = {}) {
  const clock = createClock();
  const { room, server } = classroomServer(clock);
  room.session = session;
  room.lock = lock;
  room.roster = roster;
  const outbox = { lines: [], answers: [], started: false, add: async (b) => outbox.lines.push(toText(b)),
    addAnswers: (b) => outbox.answers.push(toText(b)) && outbox.keptAnswers, keptAnswers: Promise.resolve(),
    start: () => (outbox.started = true) };
  const { env } = createEnv({ clock, fetch: server.fetch });
  const page = { visible };
  const storage = createServerStorage(env, { program, outbox, isVisible: () => page.visible });
  const states = [];
  storage.watchState((state) => {
    states.push(state);
    // The page has words for every state the storage reports.
    if (state.status) assert.ok(statusText(state.status), JSON.stringify(state.status));
    if (state.login) assert.ok(loginTexts(state.login).text, JSON.stringify(state.login));
    if (state.login && state.login.problem) assert.ok(loginTexts(state.login).problem, JSON.stringify(state.login));
    if (state.saveWaiting) assert.ok(saveWaitingTexts(state.saveWaiting).text, state.saveWaiting.reason);
  });
  const state = () => states.at(-1);
  return { storage, room, server, clock, outbox, page, states, state };
}

// The teacher's editor, logged in and holding the lock, its folder read.
async function openEditor(options = {}) {
  const t = setUp('setup', options);
  const loaded = t.storage.loadAll();
  await t.clock.advance(0);
  if (t.state().login) {
    t.storage.submitPassword(PASSWORD);
    await t.clock.advance(0);
  }
  t.files = await loaded;
  return t;
}

// Whether `promise` has settled (after letting everything pending run).
async function settled(promise) {
  let done = false;
  promise.then(() => (done = true), () => (done = true));
  await settle();
  return done;
}

test('the editor starts after the password: a wrong one is asked again with the problem, an empty form each time', async () => {
  const { storage, clock, state, room, states } = setUp('setup');
  const loaded = storage.loadAll();
  await clock.advance(0);
  assert.deepEqual(state().login, { reason: 'teacher-only', problem: null });
  assert.equal(await settled(loaded), false, 'the folder is read before the password');
  const firstAsk = state().login;
  storage.submitPassword('wrong');
  await clock.advance(0);
  assert.deepEqual(state().login, { reason: 'teacher-only', problem: { key: 'wrong-password' } });
  assert.notEqual(state().login, firstAsk, 'the same ask again: the page would not empty the form');
  storage.submitPassword(PASSWORD);
  await clock.advance(0);
  assert.equal(state().login, null);
  assert.equal(room.lock, 'page');
  assert.deepEqual([...(await loaded).keys()], ['numbo.cfg']);
  assert.equal(await storage.lock('numbo.lck'), LockAnswer.Held);
  assert.ok(states.every((s) => s.saveWaiting === null));
});

test('the login form says what the server answered', async () => {
  const cases = [
    [401, { key: 'wrong-password' }],
    [429, { key: 'too-many-tries' }],
    [503, { key: 'no-password-set' }],
    [500, { key: 'server-answered', code: 500 }],
    ['down', { key: 'server-silent' }],
  ];
  for (const [answer, problem] of cases) {
    const clock = createClock();
    const server = createServer(clock, (r) => {
      if (r.path === 'api/login') return answer === 'down' ? networkDown() : { status: answer };
      return { status: 401 };
    });
    const storage = createServerStorage(createEnv({ clock, fetch: server.fetch }).env,
      { program: 'setup', outbox: { start() {} } });
    let login = null;
    storage.watchState((s) => (login = s.login));
    storage.loadAll();
    await clock.advance(0);
    storage.submitPassword('whatever');
    await clock.advance(0);
    assert.deepEqual(login.problem, problem, `answer ${answer}`);
  }
});

test('another editor holds the list at start: the program is told (Busy) and no lock is renewed', async () => {
  const { storage, clock, server, state, files } = await openEditor({ session: true, lock: 'other' });
  assert.equal(state().login, null, 'a session from before needs no password');
  assert.equal(files.size, 0, 'the list of another editor was read');
  assert.equal(await storage.lock('numbo.lck'), LockAnswer.Busy);
  const before = server.requests.length;
  await clock.advance(3 * RENEW_MS);
  assert.equal(server.requests.length, before, 'the page asked for the lock of another editor');
});

test('the lock is renewed; a server that does not answer, or another editor, is said on the status line', async () => {
  const { clock, server, room, state } = await openEditor({ session: true });
  const lockPosts = () => server.requests.filter((r) => r.method === 'POST' && r.path.startsWith('api/lock?')).map((r) => r.at);
  await clock.advance(2 * RENEW_MS);
  assert.deepEqual(lockPosts(), [0, RENEW_MS, 2 * RENEW_MS]);
  // The server goes away: tried again every 5 s, the teacher told.
  room.down = true;
  await clock.advance(RENEW_MS + 10000);
  assert.deepEqual(state().status, { key: 'server-silent-changes-kept' });
  assert.deepEqual(lockPosts().slice(3), [3 * RENEW_MS, 3 * RENEW_MS + 5000, 3 * RENEW_MS + 10000]);
  room.down = false;
  await clock.advance(5000);
  assert.equal(state().status, null);
  // The lock lapsed meanwhile and another editor took it: the page says so,
  // and takes it back once it is free.
  room.lock = 'other';
  await clock.advance(RENEW_MS);
  assert.deepEqual(state().status, { key: 'list-open-elsewhere' });
  room.lock = null;
  await clock.advance(RENEW_MS);
  assert.equal(room.lock, 'page');
  assert.equal(state().status, null);
});

test('a save waits while the session is over: the password is asked, then the list is saved', async () => {
  const { storage, clock, room, state } = await openEditor({ session: true });
  // The server restarts during the save: first no answer, then no session.
  room.down = true;
  const edited = toBytes('B'.repeat(234));
  const saved = storage.move('numbo.cfg.new', 'numbo.cfg', edited);
  await clock.advance(0);
  assert.equal(state().saveWaiting.reason, 'server-silent');
  room.down = false;
  room.session = false;
  room.lock = null;
  await clock.advance(1000);
  assert.deepEqual(state().login, { reason: 'session-ended-saving', problem: null });
  assert.equal(state().saveWaiting, null, 'the save\'s panel stays over the password form');
  assert.equal(await settled(saved), false, 'the save ended without the password');
  storage.submitPassword(PASSWORD);
  await clock.advance(0);
  await saved;
  assert.deepEqual(room.roster, edited);
  assert.equal(state().login, null);
  assert.equal(state().saveWaiting, null);
});

test('a list changed elsewhere is replaced only when the teacher says so', async () => {
  const { storage, clock, room, state } = await openEditor({ session: true });
  const other = toBytes('C'.repeat(117));
  room.roster = other; // a desktop editor saved while this page's lock had lapsed
  const edited = toBytes('B'.repeat(234));
  const saved = storage.put('numbo.cfg', edited);
  await clock.advance(600000);
  assert.equal(state().saveWaiting.reason, 'changed-elsewhere');
  assert.equal(state().saveWaiting.retryInMs, 0);
  assert.deepEqual(state().saveWaiting.bytes, edited, 'Download would not give the list on show');
  assert.deepEqual(room.roster, other, 'replaced without the teacher\'s word');
  storage.retrySave();
  await clock.advance(0);
  await saved;
  assert.deepEqual(room.roster, edited);
  assert.equal(state().saveWaiting, null);
});

test('a save is one request, replacing only the list the page read or saved last', async () => {
  const { storage, clock, room, server } = await openEditor({ session: true });
  const read = tagOf(room.roster);
  const sent = () => server.requests.filter((r) => r.path.startsWith('api/roster?') || r.path === 'api/file/numbo.cfg');
  const before = sent().length;
  const first = toBytes('B'.repeat(117));
  await Promise.all([storage.put('numbo.cfg', first), clock.advance(0)]);
  const second = toBytes('D'.repeat(234));
  await Promise.all([storage.move('numbo.cfg.new', 'numbo.cfg', second), clock.advance(0)]);
  const saves = sent().slice(before);
  assert.deepEqual(saves.map((r) => [r.method, r.headers['If-Match']]), [['PUT', read], ['PUT', tagOf(first)]],
    'a save read the list first, or named another list than the one it replaces');
  assert.deepEqual(room.roster, second);
});

test('a folder without a list: the first save is only for a folder that still has none', async () => {
  const { storage, clock, room, server } = await openEditor({ session: true, roster: null });
  const first = toBytes('B'.repeat(117));
  room.roster = toBytes('C'.repeat(117)); // a desktop editor made one meanwhile
  const saved = storage.put('numbo.cfg', first);
  await clock.advance(0);
  const put = server.requests.find((r) => r.path.startsWith('api/roster?'));
  assert.equal(put.headers['If-None-Match'], '*');
  assert.notDeepEqual(room.roster, first, 'a list made meanwhile was replaced without the teacher\'s word');
  storage.retrySave();
  await clock.advance(0);
  await saved;
  assert.deepEqual(room.roster, first);
});

test('a save while the server does not answer tries again by itself, with growing pauses', async () => {
  const { storage, clock, room, state, server } = await openEditor({ session: true });
  room.down = true;
  const saved = storage.put('numbo.cfg', toBytes('B'.repeat(117)));
  await clock.advance(0);
  assert.deepEqual({ ...state().saveWaiting, bytes: null }, { reason: 'server-silent', detail: '', retryInMs: 1000, bytes: null });
  assert.match(saveWaitingTexts(state().saveWaiting).text, /tries again by itself in 1 s\.$/);
  await clock.advance(1000);
  assert.equal(state().saveWaiting.retryInMs, 2000);
  const puts = () => server.requests.filter((r) => r.path.startsWith('api/roster?')).length;
  assert.equal(puts(), 2, 'not one try after each pause');
  room.down = false;
  await clock.advance(2000);
  await saved;
  assert.equal(room.saves.length, 1);
  assert.equal(state().saveWaiting, null);
  assert.equal(puts(), 3);
});

test('a list the server refuses waits for the teacher, with the server\'s reason', async () => {
  const { storage, clock, room, state } = await openEditor({ session: true });
  room.refuseRoster = 'record 2 is not a pupil\n';
  const saved = storage.put('numbo.cfg', toBytes('B'.repeat(117)));
  await clock.advance(600000);
  assert.equal(state().saveWaiting.reason, 'refused');
  assert.equal(state().saveWaiting.detail, 'record 2 is not a pupil');
  assert.equal(room.saves.length, 0);
  room.refuseRoster = '';
  storage.retrySave();
  await clock.advance(0);
  await saved;
  assert.equal(room.saves.length, 1);
});

test('the lock lost at a save: the teacher closes the other editor, then the list is saved', async () => {
  const { storage, clock, room, state } = await openEditor({ session: true });
  room.lock = 'other';
  const saved = storage.put('numbo.cfg', toBytes('B'.repeat(117)));
  await clock.advance(60000);
  assert.equal(state().saveWaiting.reason, 'list-open-elsewhere');
  // "Try again" while the other editor still has it: asked again.
  const asked = state().saveWaiting;
  storage.retrySave();
  await clock.advance(0);
  assert.equal(state().saveWaiting.reason, 'list-open-elsewhere');
  assert.notEqual(state().saveWaiting, asked);
  assert.equal(room.saves.length, 0);
  // The other editor closes: the page takes the lock back by itself.
  room.lock = null;
  await clock.advance(RENEW_MS);
  assert.equal(room.lock, 'page');
  storage.retrySave();
  await clock.advance(0);
  await saved;
  assert.equal(room.saves.length, 1);
  assert.equal(room.lock, 'page');
});

test('leaving gives the lock up at once (a request that outlives the page), unless the page starts again', async () => {
  const left = await openEditor({ session: true });
  left.storage.leaving();
  await left.clock.advance(0);
  const release = left.server.requests.find((r) => r.method === 'DELETE' && r.path.startsWith('api/lock?'));
  assert.ok(release && release.keepalive);
  assert.equal(left.room.lock, null);
  // Back from the back-forward cache: the lock is taken again.
  left.storage.returned();
  await left.clock.advance(0);
  assert.equal(left.room.lock, 'page');

  const imported = await openEditor({ session: true });
  await imported.storage.importRoster(toBytes('D'.repeat(117)));
  imported.storage.leaving();
  await imported.clock.advance(0);
  assert.equal(imported.room.lock, 'page', 'the lock went before the page starts again on the imported list');
});

test('the drill: Progress goes to the outbox in whole lines; a new list reaches the page when it is on show', async () => {
  const { storage, clock, room, outbox, page } = setUp('drill');
  const changes = [];
  storage.onChange((c) => changes.push(...c));
  const files = await Promise.all([storage.loadAll(), clock.advance(0)]).then((r) => r[0]);
  assert.deepEqual(files.get('numbo.cfg'), LIST);
  assert.equal(outbox.started, true);
  await storage.put('Progress', toBytes('ANNA : Addition\r\nANNA fin'));
  await storage.append('Progress', toBytes('ished\r\n'), 24);
  await storage.append('Progress', toBytes('BEN'), 31);
  assert.deepEqual(outbox.lines, ['ANNA : Addition\r\n', 'ANNA finished\r\n']);

  room.roster = toBytes('E'.repeat(117));
  page.visible = false;
  await clock.advance(30000);
  assert.equal(changes.length, 0, 'a hidden page looked for the list');
  page.visible = true;
  storage.shown();
  await clock.advance(0);
  assert.deepEqual(changes, [{ name: 'numbo.cfg', bytes: room.roster }]);
  await clock.advance(60000);
  assert.equal(changes.length, 1, 'the same list given again');
});

test('the drill: Answers goes to the outbox in whole lines, and the drill never waits for it', async () => {
  const { storage, clock, outbox } = setUp('drill');
  await Promise.all([storage.loadAll(), clock.advance(0)]);
  assert.equal(storage.needs(StoreKind.Append, 'Answers'), StoreNeed.Bytes);
  assert.equal(storage.needs(StoreKind.Put, 'ANSWERS'), StoreNeed.Bytes);
  assert.equal(storage.needs(StoreKind.Append, 'Answers.bak'), StoreNeed.Nothing);
  // The outbox does not keep the lines (storage stuck, or refusing them):
  // the program's appends are done all the same.
  let refuse;
  outbox.keptAnswers = new Promise((resolve, reject) => (refuse = reject));
  const line = '2026-11-05\t10:37:12\tANNA\t3\t7x8\t56\t54\twrong\t2350\t1\r\n';
  assert.ok(await settled(storage.append('Answers', toBytes(line), 0)), 'the drill waited for Answers');
  assert.ok(await settled(storage.append('Answers', toBytes(line.slice(0, 20)), line.length)));
  assert.ok(await settled(storage.append('Answers', toBytes(line.slice(20)), line.length + 20)));
  refuse(new Error('storage refused'));
  await settle();
  assert.deepEqual(outbox.answers, [line, line]);
  assert.deepEqual(outbox.lines, [], 'Answers went to Progress');
});

test('an editor that ends while its renewal waits for the password does not keep the lock', async () => {
  const { storage, clock, room, state } = await openEditor({ session: true });
  room.session = false;
  room.lock = null;
  await clock.advance(RENEW_MS);
  assert.equal(state().login.reason, 'session-ended-editing');
  storage.unlock('numbo.lck'); // the teacher leaves the editor meanwhile
  storage.submitPassword(PASSWORD);
  await clock.advance(0);
  assert.equal(room.lock, null);
});

// Editor pages of one browser on one server, logged in (one session); each
// `tab` has its own sessionStorage, shared by the pages opened in it.
function oneBrowser() {
  const clock = createClock();
  const { room, server } = classroomServer(clock);
  room.session = true;
  const open = async (tab) => {
    const { env } = createEnv({ clock, fetch: server.fetch, sessionStorage: tab });
    const storage = createServerStorage(env, { program: 'setup', outbox: { start() {} } });
    const loaded = storage.loadAll();
    await clock.advance(0);
    await loaded;
    return storage;
  };
  const lockIds = () => server.requests.filter((r) => r.method === 'POST' && r.path.startsWith('api/lock?'))
    .map((r) => r.path.slice('api/lock?page='.length));
  return { clock, room, server, open, lockIds };
}

test('two tabs of one session: the second finds the list open and cannot save over the first', async () => {
  const { clock, room, open, lockIds } = oneBrowser();
  const first = await open(createSessionStorage());
  const second = await open(createSessionStorage());
  assert.equal(await first.lock('numbo.lck'), LockAnswer.Held);
  assert.equal(await second.lock('numbo.lck'), LockAnswer.Busy);
  const [a, b] = lockIds();
  assert.match(a, /^[0-9a-f]{32}$/);
  assert.notEqual(a, b);
  await first.put('numbo.cfg', toBytes('F'.repeat(117)));
  assert.equal(room.saves.length, 1);
  // The second page goes: the first page's lock stays.
  second.leaving();
  await clock.advance(0);
  assert.equal(room.lock, 'page');
  assert.equal(room.lockPage, a);
});

test('a page that goes for good hands its name to the next page of its tab; one kept for Back does not', async () => {
  const { clock, room, open, lockIds } = oneBrowser();
  const tab = createSessionStorage();
  // Import: the page starts again on the new list, keeping the lock.
  const before = await open(tab);
  await before.importRoster(toBytes('D'.repeat(117)));
  before.leaving(false);
  await clock.advance(0);
  const after = await open(tab);
  assert.equal(await after.lock('numbo.lck'), LockAnswer.Held, 'the page that started again found its own lock busy');
  assert.equal(lockIds()[1], lockIds()[0]);
  assert.equal(room.lockPage, lockIds()[0]);
  // A reload: the old page's lock is given up and taken again under the
  // same name, whichever request the server hears first.
  after.leaving(false);
  const reloaded = await open(tab);
  assert.equal(await reloaded.lock('numbo.lck'), LockAnswer.Held);
  assert.equal(lockIds()[2], lockIds()[0]);
  // Kept for Back: the next page of the tab is another page.
  reloaded.leaving(true);
  await clock.advance(0);
  const next = await open(tab);
  assert.notEqual(lockIds()[3], lockIds()[0]);
  assert.equal(await next.lock('numbo.lck'), LockAnswer.Held);
});

test('a handed-over name is taken once, and only soon after', () => {
  const tab = createSessionStorage();
  const env = { sessionStorage: tab, crypto: globalThis.crypto };
  const id = 'ab'.repeat(16);
  handOverPageId(env, id, 1000);
  assert.equal(takePageId(env, 1000 + HANDOVER_MS - 1), id);
  assert.notEqual(takePageId(env, 1000 + HANDOVER_MS - 1), id, 'taken twice');
  handOverPageId(env, id, 1000);
  assert.notEqual(takePageId(env, 1000 + HANDOVER_MS), id, 'taken when stale');
  tab.setItem('numbo-page-handover', JSON.stringify({ id: 'not-hex', at: 1000 }));
  assert.match(takePageId(env, 1000), /^[0-9a-f]{32}$/);
  // Without session storage (or with one that refuses), each page has a name of its own.
  const none = { crypto: globalThis.crypto };
  handOverPageId(none, id);
  assert.notEqual(takePageId(none), takePageId(none));
});

test('Export\'s files from the server: numbo.cfg for every page, numbo.cfx for the teacher\'s only', async () => {
  const { storage, room } = await openEditor({ session: true });
  assert.equal(await storage.read('numbo.cfx'), null);
  await storage.put('numbo.cfg', toBytes('G'.repeat(117)));
  assert.deepEqual(await storage.read('numbo.cfx'), LIST);
  assert.deepEqual(await storage.read('numbo.cfg'), room.roster);
  const drill = setUp('drill', { session: true });
  drill.room.backup = LIST;
  assert.equal(await drill.storage.read('numbo.cfx'), null);
  assert.equal(await drill.storage.read('Progress'), null);
});
