// Import: a numbo.cfg from a file, checked to be a list of pupils
// (roster_check.js) before anything is stored, in place of the folder's
// list (the one it replaces becomes numbo.cfx); or, on the editor's page, a
// text or CSV file of pupils' names, which the running editor adds to the
// list on show, unsaved, as Add does (its rules are the program's own,
// profile/name_list.h).
import { NamesAnswer } from './protocol.js';
import { checkRoster, namesText, problemText } from './roster_check.js';

// What an import said, kept for the page that starts again on the new list.
export const IMPORT_NOTE = 'numbo-import-note';

// What the page says of a names file, from the editor's answer
// ({ answer, report }: host.addNames), or null when it is no text at all.
export function namesImportText(name, outcome) {
  if (!outcome) {
    return name + ' is a list of names: they go into the editor\'s list while the editor runs. Start it, then ' +
      'import the file again. Nothing was added.';
  }
  switch (outcome.answer) {
    case NamesAnswer.Added:
      return name + ': ' + outcome.report + ' The list on show is not saved yet: S saves it.';
    case NamesAnswer.NoneAdded:
      return name + ': ' + outcome.report;
    case NamesAnswer.Refused:
      return name + ' is no list of pupils\' names: ' + outcome.report + '. Nothing was added.';
    case NamesAnswer.Busy:
      return name + ' is a list of names: go back to the student list first (Esc leaves the screen on show), ' +
        'then import it again. Nothing was added.';
    default:
      return null;
  }
}

// Imports file `name` of `bytes` into `storage`. `confirmReplace()`: whether
// the teacher lets it replace unsaved changes on show (asked only when there
// are some: `unsaved`). `addNames(bytes)`: the editor's page hands a file
// that is no numbo.cfg to the program as a file of names (host.addNames).
// Resolves with { text } for the status line and, when the list went in,
// the storage's `changes`.
export async function importList(storage, name, bytes, { unsaved = false, confirmReplace = () => true, addNames } = {}) {
  const checked = checkRoster(bytes);
  if (checked.problem) {
    const saidOfNames = addNames ? namesImportText(name, addNames(bytes)) : null;
    if (saidOfNames) return { text: saidOfNames };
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
