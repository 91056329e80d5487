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

self.addEventListener('install', (event) => {
  event.waitUntil(offline.install().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(offline.activate().then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const answer = offline.respond(event.request);
  if (answer) event.respondWith(answer);
});
