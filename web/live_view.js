// The live view's rows: the pupils at work as the server's events tell them
// (numbo-server's GET api/live), their words for the table, and what is
// said to a screen reader when a pupil comes to need help.

// The menu's drills, by number.
const DRILLS = ['Addition', 'Subtraction', 'Multiplication', 'Division', 'Add/Sub Mixed', 'Mult/Div Mixed',
  'All Mixed Up'];

export function drillName(drill) {
  return DRILLS[drill - 1] || '';
}

// "4 s", "2 min 05 s", "1 h 02 min".
export function sinceText(ms) {
  const s = Math.max(0, Math.floor(ms / 1000));
  if (s < 60) return s + ' s';
  const m = Math.floor(s / 60);
  if (m < 60) return m + ' min ' + String(s % 60).padStart(2, '0') + ' s';
  return Math.floor(m / 60) + ' h ' + String(m % 60).padStart(2, '0') + ' min';
}

// Why the pupil needs help, in words; '' when the pupil does not.
export function helpText(pupil) {
  if (pupil.help === 'misses') return 'Needs help: ' + pupil.missed + ' missed 3 times';
  if (pupil.help === 'silence') return 'Needs help: no answer for 30 s';
  return '';
}

// The words of the pupil's row at `now` (ms, the page's clock).
export function rowTexts(pupil, now) {
  const state = pupil.phase === 'finished' ? 'Finished' : pupil.phase === 'left' ? 'Left' : helpText(pupil);
  return {
    name: pupil.name,
    drill: drillName(pupil.drill),
    done: pupil.total > 0 ? pupil.done + ' of ' + pupil.total : String(pupil.done),
    errors: String(pupil.errors),
    missed: pupil.missed || '\u2014',
    since: sinceText(now - pupil.at),
    state,
  };
}

// Who comes first: pupils who need help, then those drilling, then those who
// finished or left; by name within each.
export function rowOrder(a, b) {
  const rank = (p) => (p.help ? 0 : p.phase === 'drilling' ? 1 : 2);
  return rank(a) - rank(b) || (a.name < b.name ? -1 : a.name > b.name ? 1 : a.id - b.id);
}

// The class's pupils by id. apply(kind, data, now) takes one event ('class',
// 'pupil' or 'gone') and returns what to announce: a line for each pupil who
// newly needs help (none for the class as it was when the page connected).
export function createLiveClass() {
  const pupils = new Map();
  const take = (p, now) => ({ ...p, at: now - p.ago });
  return {
    pupils,
    apply(kind, data, now) {
      if (kind === 'class') {
        pupils.clear();
        for (const p of data.pupils) pupils.set(p.id, take(p, now));
        return [];
      }
      if (kind === 'gone') {
        pupils.delete(data.id);
        return [];
      }
      const before = pupils.get(data.id);
      const after = take(data, now);
      pupils.set(data.id, after);
      if (!after.help || (before && before.help === after.help)) return [];
      return [after.name + ' ' + helpText(after).replace('Needs help', 'needs help')];
    },
    sorted: () => [...pupils.values()].sort(rowOrder),
  };
}
