// The page's side of offline use: it registers the pages' service worker
// (service_worker.js, offline.js) once the page has loaded and, on a
// program's page, shown its first picture, so that fetching the files for
// next time never holds up this start. Browsers without service workers,
// and pages not served over HTTPS or from this machine (where browsers allow
// none), work as before, online only.

const LONGEST_WAIT_MS = 10000; // a page whose program never draws registers anyway

// `afterMark`: the name of a performance mark to wait for (or none).
export function registerWorker(env, { afterMark = null } = {}) {
  const workers = env.navigator.serviceWorker;
  if (!workers) return;
  const loaded = new Promise((resolve) => {
    if (env.document.readyState === 'complete') resolve();
    else env.addEventListener('load', resolve, { once: true });
  });
  const marked = afterMark === null ? Promise.resolve() : new Promise((resolve) => {
    env.setTimeout(resolve, LONGEST_WAIT_MS);
    if (typeof env.PerformanceObserver !== 'function') return;
    const observer = new env.PerformanceObserver((list) => {
      if (list.getEntriesByName(afterMark).length) {
        observer.disconnect();
        resolve();
      }
    });
    observer.observe({ type: 'mark', buffered: true });
  });
  Promise.all([loaded, marked]).then(() => workers.register('service_worker.js')).catch((error) => {
    env.console.warn('Numbo works online only here: the service worker was not registered:', error);
  });
}
