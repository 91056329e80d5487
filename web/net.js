// Requests to the site the pages came from. `env` is the page's window (or
// a test's stand-in): its fetch, setTimeout and clearTimeout.

// An answer that takes longer than this counts as none.
export const REQUEST_MS = 15000;

// Resolves after `ms`.
export function delay(env, ms) {
  return new Promise((resolve) => env.setTimeout(resolve, ms));
}

// fetch with the site's cookies, past every cache, and a time limit; the
// Response, or null when no answer came (network gone, server down, too slow).
export async function fetchWithin(env, url, options = {}, ms = REQUEST_MS) {
  const abort = new AbortController();
  const timer = env.setTimeout(() => abort.abort(), ms);
  try {
    return await env.fetch(url, { credentials: 'same-origin', cache: 'no-store', signal: abort.signal, ...options });
  } catch (e) {
    return null;
  } finally {
    env.clearTimeout(timer);
  }
}

// Whether the pages come from numbo-server: only it answers GET api/hello,
// with 200 and its name; any other web server says 404 or something else.
// No answer at all (the server the page just came from went away for a
// moment) is asked again, up to `tries` times, before settling on "no".
export async function askHello(env, tries = 1) {
  for (let attempt = 1; ; attempt++) {
    const answer = await fetchWithin(env, 'api/hello');
    if (answer) {
      if (answer.status !== 200) return false;
      const about = await answer.json().catch(() => null);
      return about !== null && typeof about === 'object' && about.server === 'numbo-server';
    }
    if (attempt >= tries) return false;
    await delay(env, 500 * attempt);
  }
}
