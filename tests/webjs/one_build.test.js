// One build per page load: a part of another build than the page's fetches
// the page's files again past the browser's cache and reloads, once per
// build in a tab; a page of one build, or one that names none, just starts.
import test from 'node:test';
import assert from 'node:assert/strict';
import { staleParts, takeOneBuild } from '../../web/one_build.js';

const same = { page: 'b2', script: 'b2', style: 'b2', program: 'b2', code: 'b2' };

function fakeWindow(tried = null) {
  const seen = { fetched: [], reloads: 0, warnings: 0 };
  const stored = new Map(tried ? [['numbo-one-build-tried', tried]] : []);
  return {
    seen,
    fetch: async (url, options) => {
      seen.fetched.push([url, options.cache]);
      return {};
    },
    location: { reload: () => seen.reloads++ },
    sessionStorage: { getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => stored.set(k, v) },
    console: { warn: () => seen.warnings++ },
  };
}

test('which parts are of another build than the page', () => {
  const cases = [
    [same, []],
    [{ ...same, script: 'b1', style: 'b1' }, ['script', 'style']],
    [{ ...same, code: null }, ['code']], // code that names no build is of another
    [{ ...same, page: null, script: 'b1' }, []], // a page without a name checks nothing
  ];
  for (const [builds, stale] of cases) assert.deepEqual(staleParts(builds), stale, JSON.stringify(builds));
});

test('stale parts: the files fetched again past the cache, one reload per build in a tab', async () => {
  const files = ['drill.html', 'numbo-drill.js'];
  const fresh = fakeWindow();
  assert.equal(await takeOneBuild(fresh, same, files), false);
  assert.deepEqual(fresh.seen, { fetched: [], reloads: 0, warnings: 0 });

  const stale = fakeWindow();
  assert.equal(await takeOneBuild(stale, { ...same, program: 'b1' }, files), true);
  assert.deepEqual(stale.seen, { fetched: [['drill.html', 'reload'], ['numbo-drill.js', 'reload']], reloads: 1, warnings: 0 });

  // Reloaded once for this build already: the page starts, with a warning.
  const again = fakeWindow('b2');
  assert.equal(await takeOneBuild(again, { ...same, program: 'b1' }, files), false);
  assert.deepEqual(again.seen, { fetched: [], reloads: 0, warnings: 1 });
  // A newer build after that tries again.
  const newer = fakeWindow('b2');
  assert.equal(await takeOneBuild(newer, { ...same, page: 'b3' }, files), true);
});
