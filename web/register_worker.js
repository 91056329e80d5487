// The page's side of offline use: it registers the pages' service worker
// (service_worker.js, offline.js) once the page has loaded, so that keeping
// the files for next time never holds up this start. Browsers without
// service workers, and pages not served over HTTPS or from this machine
// (where browsers allow none), work as before, online only.
export function registerWorker(env) {
  const workers = env.navigator.serviceWorker;
  if (!workers) return;
  const register = () => {
    workers.register('service_worker.js').catch((error) => {
      env.console.warn('Numbo works online only here: the service worker was not registered:', error);
    });
  };
  if (env.document.readyState === 'complete') register();
  else env.addEventListener('load', register, { once: true });
}
