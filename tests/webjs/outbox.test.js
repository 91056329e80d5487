// The outbox of Progress lines: kept first, sent oldest first in posts of
// whole lines, forgotten only once the server has written them, and kept
// and sent later, in order, while the server does not take them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { classTargets, createOutbox, splitAtLineEnds, MAX_POST } from '../../web/outbox.js';
import { inTransaction, openDatabase } from '../../web/idb.js';
import { createClock, createEnv, createIndexedDB, createLocks, createServer, networkDown, toBytes, toText } from './fakes.js';

// Lines of `length` bytes each (CR LF included), numbered from `from`.
function lines(count, length = 40, from = 0) {
  let out = '';
  for (let i = from; i < from + count; i++) {
    const head = `LINE ${i} `;
    out += head + 'x'.repeat(length - head.length - 2) + '\r\n';
  }
  return out;
}

test('lines are split at line ends into posts the server takes', () => {
  const cases = [
    ['fits whole', lines(3), 4096, [lines(3)]],
    ['exactly the limit', lines(4, 25), 100, [lines(4, 25)]],
    ['one byte over: the last line goes on its own', lines(4, 25) + 'y\n', 100, [lines(4, 25), 'y\n']],
    ['split at the last line end before the limit', lines(5, 30), 100, [lines(3, 30), lines(2, 30, 3)]],
    ['a line end just past the limit is not taken', 'ab\n' + 'c'.repeat(97) + '\nd\n', 100,
      ['ab\n', 'c'.repeat(97) + '\nd\n']],
    ['a line longer than the limit stays whole', 'ab\n' + 'z'.repeat(150) + '\nc\n', 100,
      ['ab\n', 'z'.repeat(150) + '\n', 'c\n']],
    ['a long last piece without a line end stays whole', 'ab\n' + 'z'.repeat(150), 100, ['ab\n', 'z'.repeat(150)]],
    ['nothing', '', 100, []],
  ];
  for (const [what, input, max, want] of cases) {
    assert.deepEqual(splitAtLineEnds(toBytes(input), max).map(toText), want, what);
  }
});

// An outbox on a fresh browser with a server that answers `answer(request)`.
function setUp(answer, { indexedDB = createIndexedDB(), locks = createLocks(), clock = createClock(), at } = {}) {
  const server = createServer(clock, answer);
  const { env, logged } = createEnv({ clock, indexedDB, locks, fetch: server.fetch });
  return { outbox: createOutbox(env, at), server, clock, logged, indexedDB, locks };
}

const posted = (server) => server.requests.filter((r) => r.method === 'POST').map((r) => toText(r.body));
const written = (server, accepted) => posted(server).filter((_, i) => accepted[i]).join('');

test('a post the server wrote (204) is forgotten; lines added meanwhile go together, oldest first', async () => {
  const { outbox, server, clock } = setUp(() => ({ status: 204 }));
  outbox.start();
  await outbox.add(toBytes(lines(1)));
  // Kept before the send: three more pieces while the first post is out.
  await Promise.all([outbox.add(toBytes(lines(2, 40, 1))), outbox.add(toBytes(lines(1, 40, 3)))]);
  await clock.advance(0);
  assert.equal(posted(server).join(''), lines(4));
  assert.ok(server.requests.every((r) => r.path === 'api/progress'));
  assert.ok(posted(server).every((body) => body.length <= MAX_POST));
  assert.equal(await outbox.waiting(), 0);
});

test('many kept lines go in posts of at most the server\'s limit, in order', async () => {
  const { outbox, server, clock } = setUp(() => ({ status: 204 }));
  await outbox.add(toBytes(lines(300))); // kept before start: sent by the next page
  outbox.start();
  await clock.advance(0);
  assert.ok(posted(server).length >= 3, 'sent in one post');
  assert.ok(posted(server).every((body) => body.length <= MAX_POST && body.endsWith('\r\n')));
  assert.equal(posted(server).join(''), lines(300));
  assert.equal(await outbox.waiting(), 0);
});

test('refused posts (400, 413) are dropped and logged; the lines with them still go', async () => {
  for (const status of [400, 413]) {
    const accepted = [];
    const { outbox, server, clock, logged } = setUp((r) => {
      const ok = !toText(r.body).includes('BAD');
      accepted.push(ok);
      return { status: ok ? 204 : status };
    });
    // Kept together, then sent in one post: the refused piece is found.
    await outbox.add(toBytes('BEFORE\r\n'));
    await outbox.add(toBytes('BAD\x01LINE\r\n'));
    await outbox.add(toBytes('AFTER\r\n'));
    outbox.start();
    await clock.advance(60000);
    assert.equal(written(server, accepted), 'BEFORE\r\nAFTER\r\n', `status ${status}`);
    assert.equal(logged.error.length, 1, `status ${status}: the dropped lines are not logged once`);
    assert.match(toText(logged.error[0][1]), /BAD/);
    assert.equal(await outbox.waiting(), 0);
    assert.equal(posted(server).filter((b) => b.includes('BAD')).length, 2, 'a refused post was sent again');
  }
});

test('busy answers (429, 503) keep the lines until Retry-After, then send them in order', async () => {
  for (const status of [429, 503]) {
    let busy = true;
    const { outbox, server, clock } = setUp(() => (busy ? { status, headers: { 'Retry-After': '5' } } : { status: 204 }));
    outbox.start();
    await outbox.add(toBytes(lines(1)));
    await clock.advance(0);
    assert.equal(server.requests.length, 1);
    busy = false;
    // A line added meanwhile waits behind the first, and for the server.
    await outbox.add(toBytes(lines(1, 40, 1)));
    await clock.advance(4900);
    assert.equal(server.requests.length, 1, `status ${status}: sent again before Retry-After`);
    await clock.advance(100);
    assert.equal(server.requests.length, 2);
    assert.equal(server.requests[1].at, 5000);
    assert.equal(posted(server)[1], lines(2), `status ${status}`);
    assert.equal(await outbox.waiting(), 0);
  }
});

test('no answer keeps the lines; tries come after growing pauses, and at once when asked', async () => {
  let down = true;
  const { outbox, server, clock } = setUp(() => (down ? networkDown() : { status: 204 }));
  outbox.start();
  await outbox.add(toBytes(lines(2)));
  await clock.advance(120000);
  const gaps = server.requests.slice(1).map((r, i) => r.at - server.requests[i].at);
  assert.deepEqual(gaps.slice(0, 6), [1000, 2000, 4000, 8000, 16000, 30000]);
  assert.equal(await outbox.waiting(), 1);
  // Back online: the next try comes now, not after the pause.
  down = false;
  const tries = server.requests.length;
  outbox.send();
  await clock.advance(0);
  assert.equal(server.requests.length, tries + 1);
  assert.equal(posted(server).at(-1), lines(2));
  assert.equal(await outbox.waiting(), 0);
  // A success starts the pauses from the first again.
  down = true;
  await outbox.add(toBytes(lines(1, 40, 2)));
  await clock.advance(1000);
  assert.equal(server.requests.length, tries + 3);
});

test('a post without an answer counts as failed after the time limit', async () => {
  const clock = createClock();
  const requests = [];
  const { env } = createEnv({
    clock,
    fetch: (url, options) => {
      requests.push(clock.now());
      return new Promise((_, reject) => options.signal.addEventListener('abort', () => reject(new Error('aborted'))));
    },
  });
  const outbox = createOutbox(env);
  outbox.start();
  await outbox.add(toBytes(lines(1)));
  await clock.advance(16000);
  assert.deepEqual(requests, [0, 16000], 'no second try 1 s after the first timed out');
  assert.equal(await outbox.waiting(), 1);
});

test('the lines of a page that went are sent by the next page of the site; nothing before start', async () => {
  const indexedDB = createIndexedDB();
  const first = setUp(networkDown, { indexedDB });
  first.outbox.start();
  await first.outbox.add(toBytes(lines(2)));
  await first.clock.advance(0);
  // The page is closed; the next one opens with the server back.
  const next = setUp(() => ({ status: 204 }), { indexedDB });
  next.outbox.send(); // (as when the browser comes online on a page without the server)
  await next.clock.advance(0);
  assert.equal(next.server.requests.length, 0, 'sent before start');
  next.outbox.start();
  await next.clock.advance(0);
  assert.deepEqual(posted(next.server), [lines(2)]);
});

test('two open pages never send the same lines', async () => {
  const indexedDB = createIndexedDB();
  const locks = createLocks();
  const clock = createClock();
  const answer = () => ({ status: 204 });
  const a = setUp(answer, { indexedDB, locks, clock });
  const b = setUp(answer, { indexedDB, locks, clock });
  a.outbox.start();
  b.outbox.start();
  await Promise.all([a.outbox.add(toBytes(lines(1))), b.outbox.add(toBytes(lines(1, 40, 1)))]);
  await clock.advance(0);
  const all = [...posted(a.server), ...posted(b.server)].join('');
  assert.equal(all.length, lines(2).length, 'a line went twice');
  assert.ok(all.includes(lines(1)) && all.includes(lines(1, 40, 1)));
});

test('storage full: lines go from memory, after those stored, in order', async () => {
  let down = true;
  const written = [];
  const { outbox, clock, indexedDB, logged } = setUp((r) => {
    if (down) networkDown();
    written.push(toText(r.body));
    return { status: 204 };
  });
  outbox.start();
  await outbox.add(toBytes(lines(1)));
  indexedDB.refuseWrites = true;
  await outbox.add(toBytes(lines(1, 40, 1)));
  indexedDB.refuseWrites = false; // memory only from now on all the same
  await outbox.add(toBytes(lines(1, 40, 2)));
  assert.equal(logged.warn.length, 1);
  assert.equal(await outbox.waiting(), 3);
  await clock.advance(0);
  down = false;
  outbox.send();
  await clock.advance(0);
  assert.equal(written.join(''), lines(3));
  assert.equal(await outbox.waiting(), 0);
});

test('each page knows its class\'s progress and answers addresses, and whether lines of no class are its own', () => {
  const cases = [
    ['http://school:8080/4a/drill.html', 'http://school:8080/4a/api/', null],
    ['http://school:8080/year-5/setup.html?x=1', 'http://school:8080/year-5/api/', null],
    ['http://room:8080/drill.html', 'http://room:8080/api/', 'http://room:8080/api/progress'],
    ['http://room:8080/', 'http://room:8080/api/', 'http://room:8080/api/progress'],
  ];
  for (const [href, api, unclassed] of cases) {
    assert.deepEqual(classTargets(href), { target: api + 'progress', answers: api + 'answers', unclassed }, href);
  }
});

const CLASS_A = classTargets('http://school/4a/drill.html');
const CLASS_B = classTargets('http://school/4b/drill.html');
const sentTo = (server, path) => server.requests.filter((r) => r.path === path).map((r) => toText(r.body)).join('');

test('a line kept by one class\'s page goes to that class, whichever page of the site sends it', async () => {
  const indexedDB = createIndexedDB();
  const clock = createClock();
  const a = setUp(networkDown, { indexedDB, clock, at: CLASS_A });
  a.outbox.start();
  await a.outbox.add(toBytes(lines(2)));
  await clock.advance(0);
  assert.equal(await a.outbox.waiting(), 1);
  // 4a's page is closed; a page of 4b opens with the server back, and adds its own.
  const b = setUp(() => ({ status: 204 }), { indexedDB, clock, at: CLASS_B });
  b.outbox.start();
  await b.outbox.add(toBytes(lines(1, 40, 2)));
  await clock.advance(0);
  assert.equal(sentTo(b.server, CLASS_A.target), lines(2), '4a\'s lines did not reach 4a');
  assert.equal(sentTo(b.server, CLASS_B.target), lines(1, 40, 2), '4b\'s own line did not reach 4b');
  assert.equal(await b.outbox.waiting(), 0);
});

test('a class whose server does not take its lines holds back only its own, in order', async () => {
  const indexedDB = createIndexedDB();
  const clock = createClock();
  let aBusy = true;
  const taken = [];
  const answer = (r) => {
    if (r.path === CLASS_A.target && aBusy) return { status: 503, headers: { 'Retry-After': '10' } };
    taken.push(r);
    return { status: 204 };
  };
  const a = setUp(networkDown, { indexedDB, clock, at: CLASS_A });
  await a.outbox.add(toBytes(lines(1)));
  const b = setUp(answer, { indexedDB, clock, at: CLASS_B });
  await b.outbox.add(toBytes(lines(1, 40, 1)));
  await a.outbox.add(toBytes(lines(1, 40, 2))); // 4a's second, kept after 4b's
  b.outbox.start();
  await clock.advance(0);
  const server = { requests: taken };
  assert.equal(sentTo(server, CLASS_B.target), lines(1, 40, 1), '4b waited behind 4a');
  assert.equal(sentTo(server, CLASS_A.target), '');
  assert.equal(await b.outbox.waiting(), 2);
  aBusy = false;
  await clock.advance(10000);
  assert.equal(sentTo(server, CLASS_A.target), lines(1) + lines(1, 40, 2));
  assert.equal(await b.outbox.waiting(), 0);
});

test('lines kept by an older version (no class) go to a classroom at the site\'s root, and stay kept in a school', async () => {
  for (const [at, sent] of [[classTargets('http://room/drill.html'), true], [CLASS_A, false]]) {
    const indexedDB = createIndexedDB();
    const old = await openDatabase(indexedDB, 'numbo-outbox', (db) => db.createObjectStore('lines', { autoIncrement: true }));
    await inTransaction(old, 'lines', 'readwrite', (store) => store.add(toBytes(lines(1))));
    const { outbox, server, clock, logged } = setUp(() => ({ status: 204 }), { indexedDB, at });
    outbox.start();
    await outbox.add(toBytes(lines(1, 40, 1)));
    await clock.advance(60000);
    if (sent) {
      assert.equal(sentTo(server, at.target), lines(2), 'the old line was not sent first, to the one classroom');
      assert.equal(await outbox.waiting(), 0);
    } else {
      assert.equal(sentTo(server, at.target), lines(1, 40, 1), 'a line of no class went to a class of the school');
      assert.equal(await outbox.waiting(), 1, 'the old line was lost');
      assert.equal(logged.warn.length, 1, 'the kept old line is not told once');
    }
  }
});

test('Answers lines go to the class\'s answers address as Progress lines go to its own; a budget hit holds back only them', async () => {
  let answersBusy = true;
  const taken = [];
  const { outbox, clock, logged } = setUp((r) => {
    if (r.path === CLASS_A.answers && answersBusy) return { status: 429, headers: { 'Retry-After': '20' } };
    if (toText(r.body).includes('BAD')) return { status: 400 };
    taken.push(r);
    return { status: 204 };
  }, { at: CLASS_A });
  const server = { requests: taken };
  outbox.start();
  await outbox.addAnswers(toBytes(lines(1)));
  await outbox.add(toBytes('ANNA : Addition\r\n'));
  await clock.advance(0);
  assert.equal(sentTo(server, CLASS_A.target), 'ANNA : Addition\r\n', 'Progress waited behind Answers');
  assert.equal(sentTo(server, CLASS_A.answers), '');
  assert.equal(await outbox.waiting(), 1);
  // Kept while the budget is spent, sent in order once the server said.
  await outbox.addAnswers(toBytes(lines(1, 40, 1)));
  answersBusy = false;
  await clock.advance(19000);
  assert.equal(sentTo(server, CLASS_A.answers), '', 'sent again before Retry-After');
  await clock.advance(1000);
  assert.equal(sentTo(server, CLASS_A.answers), lines(2));
  // Lines the server refuses are dropped, and the console says which file's.
  await outbox.addAnswers(toBytes('BAD\r\n'));
  await clock.advance(0);
  assert.equal(logged.error.length, 1);
  assert.match(logged.error[0][0], /Answers/);
  assert.equal(await outbox.waiting(), 0);
  assert.ok(taken.every((r) => r.method === 'POST'));
});
