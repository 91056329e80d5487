// One page load runs one build. A web server that sends no cache headers
// leaves the browser to guess how long a file stays fresh, so a reload may
// bring the new drill.html with the old program, script or style. Each of
// them names its build (scripts/build-web.sh writes it: drill.html's
// <meta name="numbo-build">, the page's script, the style's --numbo-build,
// the program's module's `build` and a custom section "numbo-build" of its
// code); before the program starts, the page compares them, and when one is
// of another build it fetches the files again past the browser's cache and
// loads the page once more.

const TRIED = 'numbo-one-build-tried';

// The build each part came from: { page, script, style, program, code }
// (null where unnamed). `module`: the program's module; `code`: its
// WebAssembly.Module.
export function buildsOf(env, document, { script, module, code }) {
  const meta = document.querySelector('meta[name="numbo-build"]');
  const style = env.getComputedStyle(document.documentElement).getPropertyValue('--numbo-build').trim();
  let codeBuild = null;
  const sections = code ? env.WebAssembly.Module.customSections(code, 'numbo-build') : [];
  if (sections.length) codeBuild = new TextDecoder().decode(sections[0]);
  return {
    page: meta ? meta.content : null,
    script,
    style: style ? style.replace(/^"|"$/g, '') : null,
    program: module && typeof module.build === 'string' ? module.build : null,
    code: codeBuild,
  };
}

// The parts whose build is not the page's. A page that names no build (a
// build without names, such as a test's) has none.
export function staleParts(builds) {
  if (!builds.page) return [];
  return Object.keys(builds).filter((part) => part !== 'page' && builds[part] !== builds.page);
}

// When parts are stale: fetches `urls` again from the server (which puts
// them into the browser's cache) and reloads the page; true then. Only once
// per build of the page in a tab, so that a server that really serves two
// builds leaves the page running rather than reloading it for ever.
export async function takeOneBuild(env, builds, urls) {
  const stale = staleParts(builds);
  if (stale.length === 0) return false;
  let tried = null;
  try {
    tried = env.sessionStorage.getItem(TRIED);
    env.sessionStorage.setItem(TRIED, builds.page);
  } catch (e) {
    // (no session storage: try once per load, which the check below ends)
  }
  if (tried === builds.page) {
    env.console.warn('Numbo: parts of another build of the pages on this server:', stale.join(', '));
    return false;
  }
  await Promise.all(urls.map((url) => env.fetch(url, { cache: 'reload', credentials: 'same-origin' }).catch(() => null)));
  env.location.reload();
  return true;
}
