// The pages' script repeats a few rules of the C++ side (the program's and
// numbo-server's); each copy is held to the C++ it mirrors, as
// protocol.test.js does for the numbers that cross between them.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createBrowserStorage } from '../../web/browser_storage.js';
import { isFolderName } from '../../web/folder_bridge.js';
import { MAX_POST } from '../../web/outbox.js';
import { PAGE_ID_DIGITS } from '../../web/page_id.js';
import { MOST_RECORDS, NAME_CAPACITY, RECORD_SIZE } from '../../web/roster_check.js';
import { createServerStorage, RENEW_MS } from '../../web/server_storage.js';
import { CALLS } from '../../web/storage.js';
import { createEnv, createServer, createClock } from './fakes.js';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// Every C++ file of the folders that hold the rules (a constant may move
// between them).
function cppSources() {
  const files = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const at = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(at);
      else if (/\.(h|cpp)$/.test(entry.name)) files.push(at);
    }
  };
  for (const dir of ['folder', 'platform', 'profile', 'setup', 'server']) walk(path.join(SOURCE, dir));
  return files.map((file) => fs.readFileSync(file, 'utf8').replace(/\/\/[^\n]*/g, ''));
}

// The value of C++ constant `name` (`constexpr TYPE name = VALUE;`), as a
// number: plain integers, and std::chrono durations in milliseconds.
function cppConstant(sources, name) {
  const found = [];
  for (const code of sources) {
    const match = new RegExp(`constexpr\\s+[\\w:<>, ]+?\\b${name}\\s*=\\s*([^;]+);`).exec(code);
    if (match) found.push(match[1].trim());
  }
  assert.equal(found.length, 1, `C++ constant ${name} is defined ${found.length} times`);
  const value = found[0];
  const duration = /^std::chrono::(seconds|milliseconds)\((\d+)\)$/.exec(value);
  if (duration) return Number(duration[2]) * (duration[1] === 'seconds' ? 1000 : 1);
  const number = /^(\d+)u?$/.exec(value);
  assert.ok(number, `${name} = ${value}: not a plain number`);
  return Number(number[1]);
}

test('the script\'s limits are those of the program and the server', () => {
  const sources = cppSources();
  const cases = [
    // what, the script's value, the C++ constant
    ['a record of the list', RECORD_SIZE, 'kRecordSize'],
    ['a pupil\'s name', NAME_CAPACITY, 'kNameCapacity'],
    ['records of a list', MOST_RECORDS, 'kRosterCapacity'],
    ['a post of Progress lines', MAX_POST, 'kMaxProgressBody'],
    ['a page\'s name', PAGE_ID_DIGITS, 'kPageIdLength'],
  ];
  for (const [what, script, cpp] of cases) assert.equal(script, cppConstant(sources, cpp), what);
  // The lock is renewed at least twice before the server lets it lapse.
  assert.ok(RENEW_MS * 2 < cppConstant(sources, 'kLockLapse'), 'the lock lapses between two renewals');
});

test('a plain name of the folder is one in the page as in the program (tests/web/folder_names.txt)', () => {
  const table = fs.readFileSync(path.join(SOURCE, 'tests/web/folder_names.txt'), 'latin1');
  let cases = 0;
  for (const line of table.split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const [answer, hex = ''] = line.split(' ');
    const name = Buffer.from(hex, 'hex').toString('latin1');
    assert.equal(isFolderName(name), answer === 'yes', `${JSON.stringify(name)}: ${answer} in the table`);
    cases++;
  }
  assert.ok(cases > 0, 'the table holds no names');
});

test('both storages answer every call storage.js passes on, and no other', () => {
  const clock = createClock();
  const { env } = createEnv({ clock, fetch: createServer(clock, () => ({ status: 404 })).fetch });
  const storages = {
    'browser_storage.js': createBrowserStorage(env),
    'server_storage.js': createServerStorage(env, { program: 'drill', outbox: { add: async () => {}, start() {} } }),
  };
  const expected = [...CALLS, 'needs'].sort();
  for (const [file, storage] of Object.entries(storages)) {
    assert.deepEqual(Object.keys(storage).sort(), expected, `${file}'s calls`);
    for (const call of expected) assert.equal(typeof storage[call], 'function', `${file}: ${call}`);
  }
});
