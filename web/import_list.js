// Import: a numbo.cfg from a file, checked to be a list of pupils
// (roster_check.js) before anything is stored, in place of the folder's
// list (the one it replaces becomes numbo.cfx).
import { checkRoster, namesText, problemText } from './roster_check.js';

// What an import said, kept for the page that starts again on the new list.
export const IMPORT_NOTE = 'numbo-import-note';

// Imports file `name` of `bytes` into `storage`. `confirmReplace()`: whether
// the teacher lets it replace unsaved changes on show (asked only when there
// are some: `unsaved`). Resolves with { text } for the status line and, when
// the list went in, the storage's `changes`.
export async function importList(storage, name, bytes, { unsaved = false, confirmReplace = () => true } = {}) {
  const checked = checkRoster(bytes);
  if (checked.problem) {
    return { text: name + ' is not a list of pupils (numbo.cfg): ' + problemText(checked.problem) + '. Nothing was imported.' };
  }
  if (unsaved && !confirmReplace()) return { text: null };
  let changes;
  try {
    changes = await storage.importRoster(bytes);
  } catch (e) {
    return { text: 'Nothing was imported: ' + e.message + '.' };
  }
  const count = checked.names.length;
  return {
    changes,
    text: 'Imported ' + name + ', ' + count + (count === 1 ? ' entry: ' : ' entries: ') + namesText(checked.names) +
      '. The list it replaced is numbo.cfx (Export gives it).',
  };
}
