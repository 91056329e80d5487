// The pages' service worker (offline.js says what it does). scripts/build-web.sh
// builds it with NUMBO_VERSION, a hash of the pages' files, and NUMBO_FILES,
// their names; a new build is a new worker.
import { createOffline } from './offline.js';

/* global NUMBO_VERSION, NUMBO_FILES */
const offline = createOffline({
  caches: self.caches,
  fetch: (...args) => self.fetch(...args),
  version: NUMBO_VERSION,
  files: NUMBO_FILES,
  scope: self.registration.scope,
});

// The browser answers the pages' files from the cache itself where it can
// (offline.js); where it cannot, or refuses the routes, this worker does.
async function addRoutes(event) {
  if (typeof event.addRoutes !== 'function') return;
  try {
    await event.addRoutes(offline.routes());
  } catch (error) {
    console.warn('Numbo: the browser took no routes; the service worker answers every file:', error);
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(Promise.all([addRoutes(event), offline.install()]).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(offline.activate().then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const answer = offline.respond(event.request);
  if (answer) event.respondWith(answer);
});
