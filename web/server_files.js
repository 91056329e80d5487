// The files numbo-server serves the pages from its classroom folder
// (GET api/file/NAME): numbo.cfg, numbo.hlp, and numbo.cfx for the teacher.
import { delay } from './net.js';
import { COPY_HEADER } from './offline.js';

export const FIRST_RETRY_MS = 1000;
export const LONGEST_RETRY_MS = 30000;

// `ctx`: the storage's { env, request, program, setStatus }.
export function createServerFiles({ env, request, program, setStatus }) {
  // A file of the folder: { bytes, tag } (its ETag), null when the folder
  // has none, or undefined when the server did not answer. Offline, the
  // pages' service worker answers with the last copy it kept (offline.js):
  // good enough for a pupil's sign-on and for help, never for the teacher's
  // list.
  async function tagged(name) {
    const answer = await request('api/file/' + name);
    const copy = answer && answer.headers.get(COPY_HEADER) !== null;
    if (copy && program !== 'drill' && name !== 'numbo.hlp') return undefined;
    if (answer && answer.status === 200) {
      return { bytes: new Uint8Array(await answer.arrayBuffer()), tag: answer.headers.get('ETag') || undefined };
    }
    if (answer && answer.status === 404) return null;
    return undefined;
  }

  return {
    tagged,

    // A file's bytes, null or undefined as tagged() says.
    async bytes(name) {
      const file = await tagged(name);
      return file ? file.bytes : file;
    },

    // tagged(), tried again until the server answers; the status line says
    // what the page waits for meanwhile.
    async waitFor(name) {
      for (let pause = FIRST_RETRY_MS; ; pause = Math.min(pause * 2, LONGEST_RETRY_MS)) {
        const file = await tagged(name);
        if (file !== undefined) return file;
        setStatus('waiting-for-file', { name });
        await delay(env, pause);
      }
    },
  };
}
