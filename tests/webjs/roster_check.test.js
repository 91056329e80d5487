// What Import takes as a list of pupils: every list the programs write and
// lists from elsewhere with names the programs show, but no file of another
// kind that happens to have a size of whole records.
import test from 'node:test';
import assert from 'node:assert/strict';
import { checkRoster, namesText, problemText } from '../../web/roster_check.js';

// A record as the editor writes it: the length, the name padded with
// blanks to 20, four operations of eight 16-bit settings, 16 colours.
function record(name, { settings = [0, 9, 0, 9, 100, 0, 5, 2], colours = 7, nameBytes = null } = {}) {
  const bytes = new Uint8Array(117);
  const raw = nameBytes || Uint8Array.from(name, (c) => c.charCodeAt(0));
  bytes[0] = raw.length;
  bytes.fill(0x20, 1, 21);
  bytes.set(raw.subarray(0, 20), 1);
  const view = new DataView(bytes.buffer);
  for (let op = 0; op < 4; op++) settings.forEach((value, j) => view.setInt16(21 + op * 16 + j * 2, value, true));
  for (let i = 0; i < 16; i++) view.setUint16(85 + i * 2, colours, true);
  return bytes;
}

function list(...records) {
  const out = new Uint8Array(records.length * 117);
  records.forEach((r, i) => out.set(r, i * 117));
  return out;
}

// Every character the editor takes into a name (0x20-0x7D, as capitals
// where they are letters), spread over records of 20.
const typeable = [];
for (let c = 0x20; c <= 0x7d; c++) {
  const ch = String.fromCharCode(c).toUpperCase();
  if (!typeable.includes(ch)) typeable.push(ch);
}
const typeableNames = [];
for (let i = 0; i < typeable.length; i += 20) typeableNames.push('X' + typeable.slice(i, i + 19).join(''));

// A PNG's first bytes (signature and the start of its header chunk), padded
// with zeros to three records.
const png = new Uint8Array(351);
png.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52, 0, 0, 0, 0x40]);

const JOERG = Uint8Array.from([0x4a, 0x99, 0x52, 0x47]); // JÖRG in code page 437

test('lists the programs write, and lists from elsewhere they handle, are taken with their names', () => {
  const cases = [
    ['the first list of the editor', list(record('*** DEFAULT PROFILE')), ['*** DEFAULT PROFILE']],
    ['names of 1 and 20 characters', list(record('A'), record('ABCDEFGHIJKLMNOPQRST')), ['A', 'ABCDEFGHIJKLMNOPQRST']],
    ['every character the editor takes', list(...typeableNames.map((n) => record(n))), typeableNames],
    ['a name with Ö', list(record('', { nameBytes: JOERG })), ['JÖRG']],
    ['a name with blanks inside', list(record('ANNA MARIA')), ['ANNA MARIA']],
    ['settings out of range', list(record('BEN', { settings: [-1, 32767, -32768, 500, 0, 7, 99, -5], colours: 0xffff })),
      ['BEN']],
    ['200 pupils', list(...Array.from({ length: 200 }, (_, i) => record('P' + i))),
      Array.from({ length: 200 }, (_, i) => 'P' + i)],
  ];
  for (const [what, bytes, names] of cases) {
    const checked = checkRoster(bytes);
    assert.equal(checked.problem, undefined, what + ': ' + (checked.problem && problemText(checked.problem)));
    assert.deepEqual(checked.names, names, what);
  }
  // Bytes after the name's length are not part of it, whatever they are.
  const trailing = record('ANNA');
  trailing.fill(0x00, 5, 21);
  assert.deepEqual(checkRoster(trailing).names, ['ANNA']);
});

test('files that cannot be lists are refused, and the page says which record and what', () => {
  const bad = (name) => record('', { nameBytes: Uint8Array.from(name) });
  const zero = record('X');
  zero[0] = 0;
  const long = record('ABCDEFGHIJKLMNOPQRST');
  long[0] = 21;
  const cases = [
    ['a PNG padded to 351 bytes', png, { key: 'name-length', record: 1, length: 0x89 },
      /^record 1 gives its name a length of 137; a name has 1 to 20 characters$/],
    ['a name of length 0 in record 2', list(record('ANNA'), zero), { key: 'name-length', record: 2, length: 0 }, /record 2/],
    ['a name of length 21', list(long), { key: 'name-length', record: 1, length: 21 }, /length of 21/],
    ['a control byte in a name', list(record('ANNA'), record('BEN'), bad([0x42, 0x01, 0x4e])),
      { key: 'name-byte', record: 3, place: 2, byte: 1 }, /^character 2 of the name in record 3 is the byte 0x01,/],
    ['a line end in a name', list(bad([0x41, 0x0d, 0x0a])), { key: 'name-byte', record: 1, place: 2, byte: 0x0d }, /0x0D/],
    ['DEL in a name', list(bad([0x41, 0x7f])), { key: 'name-byte', record: 1, place: 2, byte: 0x7f }, /0x7F/],
    ['0xFF in a name', list(bad([0xff, 0x41])), { key: 'name-byte', record: 1, place: 1, byte: 0xff }, /0xFF/],
    ['an empty file', new Uint8Array(0), { key: 'empty' }, /empty/],
    ['a size that is not whole records', new Uint8Array(118).fill(0x41), { key: 'size', size: 118 }, /118 bytes/],
    ['201 records', list(...Array.from({ length: 201 }, () => record('A'))), { key: 'too-many', records: 201 }, /201/],
  ];
  for (const [what, bytes, problem, text] of cases) {
    const checked = checkRoster(bytes);
    assert.deepEqual(checked.problem, problem, what);
    assert.equal(checked.names, undefined, what);
    assert.match(problemText(checked.problem), text, what);
  }
});

test('the names an import brought: all of a short list, the first ones of a long one', () => {
  assert.equal(namesText(['*** DEFAULT PROFILE', 'ANNA', 'JÖRG']), '*** DEFAULT PROFILE, ANNA, JÖRG');
  const many = Array.from({ length: 30 }, (_, i) => 'P' + i);
  assert.equal(namesText(many, 3), 'P0, P1, P2 and 27 more');
});
