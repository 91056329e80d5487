// Progress goes to numbo-server in whole lines: a piece of a line waits for
// its end, and a file written anew forgets the piece of the old one.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createProgressLines } from '../../web/progress_lines.js';
import { toBytes, toText } from './fakes.js';

test('only whole lines go to the outbox, each once, in order', async () => {
  const cases = [
    // what, the program's writes ([kind, text]), what the outbox is given
    ['a line in one piece', [['add', 'ANNA : Addition\r\n']], ['ANNA : Addition\r\n']],
    ['a line in pieces waits for its end', [['add', 'ANNA : Add'], ['add', 'ition\r'], ['add', '\n']],
      ['ANNA : Addition\r\n']],
    ['two lines and a piece', [['add', 'A\r\nB\r\nC'], ['add', 'C\r\n']], ['A\r\nB\r\n', 'CC\r\n']],
    ['an empty write sends nothing', [['add', '']], []],
    ['a file written anew drops the old piece', [['add', 'OLD PIE'], ['restart', 'NEW\r\n']], ['NEW\r\n']],
    ['a new file\'s own piece waits too', [['restart', 'NEW\r\nPART'], ['add', '\r\n']], ['NEW\r\n', 'PART\r\n']],
  ];
  for (const [what, writes, want] of cases) {
    const given = [];
    const lines = createProgressLines({ add: async (bytes) => given.push(toText(bytes)) });
    for (const [kind, text] of writes) await lines[kind](toBytes(text));
    assert.deepEqual(given, want, what);
  }
});
