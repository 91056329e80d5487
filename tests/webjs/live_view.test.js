// The live view's rows: what each event of the server does to the class on
// show, what is said when a pupil comes to need help, and the words of a row.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createLiveClass, rowTexts, sinceText } from '../../web/live_view.js';

const pupil = (fields) => ({ id: 1, name: 'ANNA', drill: 3, done: 2, total: 20, errors: 1, missed: '7x8', ago: 0,
  answered: true, help: '', phase: 'drilling', ...fields });

test('a pupil newly needing help is said once; the class as it was on connecting is not', () => {
  const live = createLiveClass();
  assert.deepEqual(live.apply('class', { pupils: [pupil({ help: 'misses' })] }, 0), []);
  assert.deepEqual(live.apply('pupil', pupil({ help: 'misses', errors: 4 }), 10), []);
  assert.deepEqual(live.apply('pupil', pupil({ help: '' }), 20), []);
  assert.deepEqual(live.apply('pupil', pupil({ help: 'silence' }), 30), ['ANNA needs help: no answer for 30 s']);
  assert.deepEqual(live.apply('pupil', pupil({ id: 2, name: 'BEN', help: 'misses', missed: '6x7' }), 40),
    ['BEN needs help: 6x7 missed 3 times']);
  assert.deepEqual(live.apply('gone', { id: 1 }, 50), []);
  assert.deepEqual([...live.pupils.keys()], [2]);
});

test('rows: help first, then drilling, then finished, by name within each', () => {
  const live = createLiveClass();
  live.apply('class', { pupils: [pupil({ id: 1, name: 'CARL', phase: 'finished' }), pupil({ id: 2, name: 'BEN' }),
    pupil({ id: 3, name: 'ZOE', help: 'silence' }), pupil({ id: 4, name: 'AMY' })] }, 0);
  assert.deepEqual(live.sorted().map((p) => p.name), ['ZOE', 'AMY', 'BEN', 'CARL']);
});

test('a row says the drill, done of the total, the last miss and the time since the last answer', () => {
  const live = createLiveClass();
  live.apply('pupil', pupil({ ago: 1500 }), 100000);
  const p = live.pupils.get(1);
  assert.deepEqual(rowTexts(p, 100000 + 3000), { name: 'ANNA', drill: 'Multiplication', done: '2 of 20', errors: '1',
    missed: '7x8', since: '4 s', state: '' });
  assert.equal(rowTexts({ ...p, total: 0, missed: '', phase: 'left' }, p.at).done, '2');
  assert.equal(rowTexts({ ...p, phase: 'left' }, p.at).state, 'Left');
  assert.equal(rowTexts({ ...p, help: 'misses' }, p.at).state, 'Needs help: 7x8 missed 3 times');
  assert.equal(sinceText(125000), '2 min 05 s');
  assert.equal(sinceText(3725000), '1 h 02 min');
});
