// A classroom for the pages' input and loading tests: a folder whose list
// numbo-headless made (ANNA: ten sorted Addition problems 0+0 ... 9+0, no
// time limit, silent; PIA: the default settings), the pictures
// numbo-headless shows for a key script on a copy of it, and the pages
// serving it either way: from a plain web server (the list put into the
// browser's own storage) or from numbo-server (the list in its folder).
import fs from 'node:fs';
import path from 'node:path';
import { SOURCE, EXPECTED_ANSWERS, startServer, runHeadless } from './support.js';
import { startNumboServer } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const HEADLESS = process.env.NUMBO_HEADLESS;

// The teacher's keys: ANNA as the acceptance run prepares her, then PIA.
function pupilsKeys() {
  const prep = fs.readFileSync(path.join(SOURCE, 'tests/acceptance/prep.keys'), 'utf8');
  const anna = prep.slice(0, prep.indexOf('key F10'));
  return anna + 'key F10\ntype a\ntype pia\nkey Enter\nkey F10\ntype s\nkey Enter\nkey Esc\n';
}

// A classroom folder under `work`: { room, roster (numbo.cfg's bytes) }.
function prepareClassroom(work) {
  const room = path.join(work, 'room');
  fs.mkdirSync(room, { recursive: true });
  fs.copyFileSync(path.join(SOURCE, 'data/numbo.hlp'), path.join(room, 'numbo.hlp'));
  const keys = path.join(work, 'pupils.keys');
  fs.writeFileSync(keys, pupilsKeys());
  const run = runHeadless(HEADLESS, 'setup', room, keys, path.join(work, 'pupils-out'));
  if (run.code !== 0) throw new Error('numbo-headless could not make the list: ' + run.stderr);
  fs.rmSync(path.join(room, 'numbo.lck'), { force: true });
  return { room, roster: fs.readFileSync(path.join(room, 'numbo.cfg')) };
}

// numbo-headless's drill on a copy of `room` with key script `script`: the
// folder of its pictures (NAME.png for every "snap NAME").
function drillPictures(work, room, label, script) {
  const copy = path.join(work, label + '-room');
  fs.cpSync(room, copy, { recursive: true });
  const keys = path.join(work, label + '.keys');
  fs.writeFileSync(keys, script);
  const out = path.join(work, label + '-out');
  runHeadless(HEADLESS, 'drill', copy, keys, out);
  return out;
}

// The pages of `room` served in `mode`: 'web' (a plain web server) or
// 'server' (numbo-server on the folder). Resolves to { url, close(),
// expected (the failed answers the browser logs that are no problem),
// setUp(page) (after the page's first load: the list where the page finds it) }.
async function serveClassroom(mode, room, roster) {
  if (mode === 'server') {
    const server = await startNumboServer(room, WEB);
    return { url: server.url, close: () => server.stop(), expected: [...EXPECTED_ANSWERS], setUp: async () => {} };
  }
  const server = await startServer(WEB);
  return {
    url: server.url,
    close: server.close,
    expected: [...EXPECTED_ANSWERS],
    // The list goes into the browser's storage; the page reads it on its next load.
    setUp: async (page) => {
      await page.waitForFunction(() => window.numbo !== undefined);
      await page.evaluate((bytes) => numbo.storage.put('numbo.cfg', Uint8Array.from(bytes)), [...roster]);
    },
  };
}

export { prepareClassroom, drillPictures, serveClassroom };
