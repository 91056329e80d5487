// Export and Import of the classroom folder: what Export offers and says,
// and Import's check, question and words before and after the list goes in.
import test from 'node:test';
import assert from 'node:assert/strict';
import { exportFiles } from '../../web/export_files.js';
import { importList } from '../../web/import_list.js';
import { NamesAnswer } from '../../web/protocol.js';
import { toBytes } from './fakes.js';

// A record: the name's length, the name, the rest of the 117 bytes.
const record = (name) => toBytes(String.fromCharCode(name.length) + name.padEnd(20, ' ') + '\0'.repeat(96));

test('Export offers each stored file and names them; a storage that fails says how far it got', async () => {
  const cases = [
    ['nothing stored', {}, [], 'Nothing is stored yet.'],
    ['the list only', { 'numbo.cfg': 'L' }, ['numbo.cfg'], 'Exported numbo.cfg.'],
    ['the list and Progress', { 'numbo.cfg': 'L', Progress: 'P' }, ['numbo.cfg', 'Progress'],
      'Exported numbo.cfg and Progress.'],
    ['all three', { 'numbo.cfg': 'L', Progress: 'P', 'numbo.cfx': 'X' }, ['numbo.cfg', 'Progress', 'numbo.cfx'],
      'Exported numbo.cfg, Progress and numbo.cfx (numbo.cfx: the list before the last save or import).'],
    ['with Answers', { 'numbo.cfg': 'L', Progress: 'P', Answers: 'A', 'numbo.cfx': 'X' },
      ['numbo.cfg', 'Progress', 'Answers', 'numbo.cfx'],
      'Exported numbo.cfg, Progress, Answers and numbo.cfx (numbo.cfx: the list before the last save or import).'],
  ];
  for (const [what, stored, offered, text] of cases) {
    const given = [];
    const storage = { read: async (name) => (stored[name] ? toBytes(stored[name]) : null) };
    assert.equal(await exportFiles(storage, (name) => given.push(name)), text, what);
    assert.deepEqual(given, offered, what);
  }
  const failing = { read: async (name) => {
    if (name === 'numbo.cfg') return toBytes('L');
    throw new Error('the classroom server does not answer');
  } };
  assert.equal(await exportFiles(failing, () => {}), 'Nothing more was exported: the classroom server does not answer.');
});

test('Import takes only a list, asks before replacing unsaved changes, and says what it brought', async () => {
  const imported = [];
  const storage = { importRoster: async (bytes) => (imported.push(bytes), [{ name: 'numbo.cfg', bytes }]) };
  const list = Uint8Array.from([...record('ANNA'), ...record('BEN')]);

  const refused = await importList(storage, 'photo.png', toBytes('\x89PNG\r\n'));
  assert.match(refused.text, /^photo\.png is not a list of pupils \(numbo\.cfg\): .*\. Nothing was imported\.$/);
  assert.equal(refused.changes, undefined);

  const declined = await importList(storage, 'numbo.cfg', list, { unsaved: true, confirmReplace: () => false });
  assert.deepEqual(declined, { text: null });
  assert.equal(imported.length, 0, 'imported though the teacher said no');

  const taken = await importList(storage, 'numbo.cfg', list, { unsaved: true, confirmReplace: () => true });
  assert.equal(taken.text, 'Imported numbo.cfg, 2 entries: ANNA, BEN. The list it replaced is numbo.cfx (Export gives it).');
  assert.deepEqual(taken.changes, [{ name: 'numbo.cfg', bytes: list }]);

  const failing = { importRoster: async () => {
    throw new Error('the student list is open in another editor');
  } };
  assert.deepEqual(await importList(failing, 'numbo.cfg', list),
    { text: 'Nothing was imported: the student list is open in another editor.' });
});

test('On the editor\'s page a file that is no list goes to the editor as names, and the page says its answer', async () => {
  const storage = { importRoster: async () => assert.fail('a names file replaced the list') };
  const cases = [
    [{ answer: NamesAnswer.Added, report: 'Added 1 pupil: ANNA.' },
      'names.csv: Added 1 pupil: ANNA. The list on show is not saved yet: S saves it.'],
    [{ answer: NamesAnswer.NoneAdded, report: 'No names were added. Refused 1 name: "ben" (line 1): why.' },
      'names.csv: No names were added. Refused 1 name: "ben" (line 1): why.'],
    [{ answer: NamesAnswer.Refused, report: 'it holds no names' },
      'names.csv is no list of pupils\' names: it holds no names. Nothing was added.'],
    [{ answer: NamesAnswer.Busy, report: '' }, /^names\.csv is a list of names: go back to the student list first/],
    [null, /^names\.csv is a list of names: they go into the editor's list while the editor runs/],
    // No text at all: what it lacks as a list of pupils.
    [{ answer: NamesAnswer.NotText, report: '' }, /^names\.csv is not a list of pupils \(numbo\.cfg\): /],
  ];
  for (const [outcome, says] of cases) {
    const handed = [];
    const bytes = toBytes('anna\n');
    const { text, changes } = await importList(storage, 'names.csv', bytes, {
      unsaved: true, confirmReplace: () => assert.fail('asked before adding names'),
      addNames: (b) => (handed.push(b), outcome),
    });
    if (typeof says === 'string') assert.equal(text, says); else assert.match(text, says);
    assert.equal(changes, undefined);
    assert.deepEqual(handed, [bytes]);
  }
  // A list of pupils never goes to the editor as names.
  const list = record('ANNA');
  const taken = await importList({ importRoster: async (b) => [{ name: 'numbo.cfg', bytes: b }] }, 'numbo.cfg', list,
    { addNames: () => assert.fail('a list went in as names') });
  assert.match(taken.text, /^Imported numbo\.cfg, 1 entry: ANNA\./);
});
