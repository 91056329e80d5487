// Export: numbo.cfg, Progress and Answers as the browser has stored them,
// and numbo.cfx, the list before the last save or import (to undo a
// mistaken import, import it); from numbo-server its numbo.cfg and numbo.cfx
// (its Progress and Answers are read through the report, and its storage
// gives none).

const NAMES = ['numbo.cfg', 'Progress', 'Answers', 'numbo.cfx'];

// Offers every file `storage` gives (`offer(name, bytes)`: a download);
// resolves with the words for the status line.
export async function exportFiles(storage, offer) {
  const saved = [];
  try {
    for (const name of NAMES) {
      const bytes = await storage.read(name);
      if (bytes) {
        offer(name, bytes);
        saved.push(name);
      }
    }
  } catch (e) {
    return 'Nothing more was exported: ' + e.message + '.';
  }
  if (!saved.length) return 'Nothing is stored yet.';
  const last = saved.pop();
  const names = saved.length ? saved.join(', ') + ' and ' + last : last;
  return 'Exported ' + names + (last === 'numbo.cfx' ? ' (numbo.cfx: the list before the last save or import).' : '.');
}
