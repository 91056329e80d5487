// The pages' one way to the classroom folder: numbo-server's folder when the
// pages come from numbo-server, the browser's own storage on any other web
// server. Chosen once, as the page starts; every call waits for the choice.
//
// Both storages have the same calls. What the page shows of the one chosen
// is its state, watched with watchState(listener):
//   status       null, or { key, ... } for the status line:
//                'waiting-for-file' (name), 'server-silent-retrying',
//                'server-silent-changes-kept', 'list-open-elsewhere',
//                'progress-not-stored', 'answers-not-stored' (full,
//                detail: the browser refused);
//   login        null, or the password is wanted: { reason, problem }, reason
//                'teacher-only', 'needed', 'again', 'session-ended-editing',
//                'session-ended-saving'; problem null or { key } of the last
//                try: 'wrong-password', 'too-many-tries', 'no-password-set',
//                'server-silent', 'server-answered' (code);
//   saveWaiting  null, or a save waits for the teacher: { reason, detail,
//                retryInMs (0: only "Try again"), bytes (the list, or null:
//                the program's list on show) }, reason 'server-silent',
//                'failed', 'changed-elsewhere', 'list-open-elsewhere',
//                'refused', 'storage-full', 'storage-failed'.
// The page answers with submitPassword(password) and retrySave().
//
// Besides the calls below, each storage answers needs(kind, name, from) at
// once: what a change of the folder must carry to it (a StoreNeed), so that
// the program reads and hands over only the bytes that storage uses.
import { StoreNeed } from './protocol.js';

export const CALLS = ['loadAll', 'onChange', 'watchState', 'read', 'put', 'append', 'remove', 'move', 'importRoster',
  'lock', 'unlock', 'submitPassword', 'retrySave', 'shown', 'leaving', 'returned', 'logOut'];

// `onServer`: a Promise of whether the pages come from numbo-server
// (net.js's askHello); `browserStorage`: the browser's own, made at once so
// that it reads the folder meanwhile; `makeServerStorage()`: numbo-server's,
// made when chosen; `folderWanted`: a Promise that the page wants the
// server's folder, whose files come over the network.
export function chooseStorage(onServer, browserStorage, makeServerStorage, folderWanted = Promise.resolve()) {
  const chosen = onServer.then((server) => {
    if (!server) return browserStorage;
    // The server's folder starts as soon as it is wanted (the editor's at
    // once: the teacher's password form, the files), while the program
    // itself may still load.
    const storage = makeServerStorage();
    folderWanted.then(() => storage.loadAll());
    return storage;
  });
  let current = null;
  chosen.then((one) => {
    current = one;
  });
  const storage = {
    onServer,
    // Asked at once, as the program stores a change: the program reads its
    // folder (which waits for the choice) before it changes it, so the
    // choice is made by then; before, every change carries its bytes.
    needs: (...args) => (current ? current.needs(...args) : StoreNeed.Bytes),
  };
  for (const call of CALLS) storage[call] = async (...args) => (await chosen)[call](...args);
  // The server's folder is read once it is wanted (the browser's own is
  // read from the start).
  storage.loadAll = async () => {
    const one = await chosen;
    if (one !== browserStorage) await folderWanted;
    return one.loadAll();
  };
  return storage;
}
