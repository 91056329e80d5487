// The classroom folder between the program and the page's storage
// (storage.js): the program's folder lives in its memory (emscripten's file
// system); the stored files go in when it first looks into it, the changes
// of other pages (and of Import) go in whenever it looks at the keyboard,
// and each change it makes goes to storage, carrying only what that storage
// needs (web_backend.cpp asks storeNeeds first).
import { StoreKind } from './protocol.js';

// A plain name of a file in the classroom folder, as the program's own
// storage requests name them (platform/web/folder_store.h's IsFolderName;
// tests/web/folder_names.txt holds both to one table).
export function isFolderName(name) {
  return typeof name === 'string' && name !== '.' && name !== '..' && /^[^/\\\x00-\x1f\x7f]{1,255}$/.test(name);
}

// `env`: the page's window (console, performance); `storage`: storage.js's;
// `helpFile`: a Promise of the page's numbo.hlp (an ArrayBuffer, or null);
// `wake()`: tells a waiting program that changes came; `onFolderWanted()`:
// the program looks into its folder (the page fetches what the folder
// needs from the network then, if not before).
export function createFolderBridge(env, { storage, helpFile, wake, onFolderWanted = () => {} }) {
  const changesFromElsewhere = []; // taken when the program looks
  let folderFilled = false;

  // The stored folder is read while the program loads; other pages' changes
  // are kept from then on, to go in after it.
  const storedFolder = storage.loadAll().then((stored) => {
    storage.onChange((changes) => {
      changesFromElsewhere.push(...changes);
      wake(); // a waiting program takes them at once
    });
    return stored;
  });
  storedFolder.catch(() => {}); // reported when the program asks for the folder

  // Other pages' changes into the program's folder: a file written whole
  // ({ name, bytes }), erased (bytes null), appended to ({ name, added }) or
  // moved ({ name, from }).
  function takeRemoteChanges(FS, dir) {
    if (!folderFilled) return; // kept until the stored folder is in
    while (changesFromElsewhere.length) {
      const { name, bytes, added, from } = changesFromElsewhere.shift();
      if (!isFolderName(name) || (from !== undefined && !isFolderName(from))) continue;
      try {
        if (added) {
          FS.writeFile(dir + '/' + name, added, { flags: 'a' });
        } else if (from !== undefined) {
          FS.rename(dir + '/' + from, dir + '/' + name);
        } else if (bytes) {
          FS.writeFile(dir + '/' + name, bytes);
        } else {
          FS.unlink(dir + '/' + name);
        }
      } catch (e) {
        // a file already gone
      }
    }
  }

  return {
    // The program looks into its folder for the first time: the stored files
    // go in, then whatever other pages changed since they were read.
    // Answers 0, or 1 when storage failed.
    async fillFolder(FS, dir) {
      onFolderWanted();
      try {
        const stored = await storedFolder;
        for (const [name, bytes] of stored) {
          if (isFolderName(name) && bytes instanceof Uint8Array) FS.writeFile(dir + '/' + name, bytes);
        }
        // The page's help file, unless the folder has its own (numbo-server's).
        const help = await helpFile;
        if (help && !stored.has('numbo.hlp')) FS.writeFile(dir + '/numbo.hlp', new Uint8Array(help));
        folderFilled = true;
        takeRemoteChanges(FS, dir);
        env.performance.mark('numbo-folder-ready');
        return 0;
      } catch (e) {
        env.console.error(e);
        return 1;
      }
    },

    takeRemoteChanges,

    // What storage needs of a change the program is about to hand it (a
    // StoreNeed), before the program reads the file.
    storeNeeds: (kind, name, from) => storage.needs(kind, name, from),

    // The program changed the folder (a StoreKind): `bytes` the file's
    // (Put, and Move when storage needs them) or the bytes added (Append).
    // Answers 1 once storage holds the change, 0 when it failed.
    async store(kind, name, from, bytes, at) {
      try {
        switch (kind) {
          case StoreKind.Put:
            await storage.put(name, bytes);
            break;
          case StoreKind.Append:
            await storage.append(name, bytes, at);
            break;
          case StoreKind.Remove:
            await storage.remove(name);
            break;
          case StoreKind.Move:
            await storage.move(from, name, bytes);
            break;
          default:
            return 0;
        }
        return 1;
      } catch (e) {
        env.console.error(e);
        return 0;
      }
    },

    // Changes the page made itself (Import) reach the program like other pages' do.
    changedHere(changes) {
      changesFromElsewhere.push(...changes);
      wake();
    },
  };
}
