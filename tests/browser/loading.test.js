// The program's files on a real school's web server: one may be missing, cut
// short on its way, or slow to come. The page says "loading" until the first
// picture; a file that cannot be loaded is told in plain words in the page's
// role=alert element (which file, and that reloading or the school's IT may
// help), never a developer's message or a black page; and a name typed while
// the program still loads is kept and signs the pupil on once it runs.
// Served by a plain web server and by numbo-server.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, watchPage, tempDir } from './support.js';
import { see } from './play.js';
import { prepareClassroom, drillPictures, serveClassroom } from './classroom.js';

const SCREENS = process.env.NUMBO_SCREENS;

// A file answering 404, or cut to its first half on the way.
const missing = (route) => route.fulfill({ status: 404, contentType: 'text/plain', body: 'not found' });
async function cutShort(route) {
  const whole = await route.fetch();
  const body = await whole.body();
  await route.fulfill({ response: whole, body: body.subarray(0, Math.floor(body.length / 2)) });
}

const BROKEN = [
  // page, file, answer, what the page must say, modes
  ['drill.html', 'numbo-drill.js', missing, /The file numbo-drill\.js is missing on the web server \(it answered 404/],
  // (drill.html carries the program's code: cut short, it brings only part.)
  ['drill.html', 'drill.html', cutShort, /The file drill\.html arrived damaged or incomplete/],
  ['setup.html', 'numbo-setup.wasm', missing, /The file numbo-setup\.wasm is missing on the web server \(it answered 404/, ['web']],
  ['setup.html', 'numbo-setup.wasm', cutShort, /The file numbo-setup\.wasm arrived damaged or incomplete/, ['web']],
];

for (const mode of ['web', 'server']) {
  test(`a missing or broken program file is told in plain words (${mode})`, { timeout: 120000 }, async (t) => {
    const work = tempDir('numbo-loading-');
    const { room, roster } = prepareClassroom(work);
    const site = await serveClassroom(mode, room, roster);
    const browser = await launch();
    t.after(async () => {
      await browser.close();
      await site.close();
    });
    for (const [name, file, answer, says, modes = ['web', 'server']] of BROKEN) {
      if (!modes.includes(mode)) continue;
      const what = `${name} with ${file} ${answer === missing ? 'missing' : 'cut short'}`;
      const context = await browser.newContext();
      const page = await context.newPage();
      const problems = [];
      watchPage(page, problems, [...site.expected, { path: '/' + file, status: 404 }]);
      await page.route('**/' + file, answer);
      await page.goto(site.url + name);
      await page.waitForSelector('#message:not([hidden])', { timeout: 20000 });
      assert.equal(await page.getAttribute('#message', 'role'), 'alert', what);
      assert.equal(await page.textContent('#message-title'), 'Numbo could not start', what);
      const text = await page.textContent('#message-text');
      assert.match(text, says, what);
      assert.match(text, /Reload the page/, what);
      assert.match(text, /school's IT/, what);
      assert.doesNotMatch(text, /ASSERTIONS|Aborted|RuntimeError|CompileError/, what);
      assert.equal(await page.isVisible('#loading'), false, what + ': still "loading"');
      assert.equal(await page.isVisible('#screen'), false, what + ': the black picture is still on show');
      assert.equal(await page.isVisible('#restart'), true, what + ': nothing offers to start again');
      if (SCREENS && answer === missing) await page.screenshot({ path: path.join(SCREENS, `loading-error-${mode}.png`) });
      assert.deepEqual(problems, [], what + ': errors on the page');
      await context.close();
    }
    fs.rmSync(work, { recursive: true, force: true });
  });

  test(`a name typed while the program loads signs the pupil on (${mode})`, { timeout: 120000 }, async (t) => {
    const work = tempDir('numbo-loading-');
    const failures = path.join(work, 'differences');
    const { room, roster } = prepareClassroom(work);
    const out = drillPictures(work, room, 'anna', 'type anna\nkey Enter\nsnap menu\n');
    const site = await serveClassroom(mode, room, roster);
    const browser = await launch();
    t.after(async () => {
      await browser.close();
      await site.close();
    });
    const page = await browser.newPage();
    const problems = [];
    watchPage(page, problems, site.expected);
    await page.goto(site.url + 'drill.html');
    await site.setUp(page);

    // A slow network: the program's module (and its code, where the page
    // fetches it) comes only after the name is typed.
    let release;
    const released = new Promise((resolve) => (release = resolve));
    await page.route(/\/numbo-drill\.(js|wasm)$/, async (route) => {
      await released;
      await route.continue();
    });
    await page.reload();
    await page.waitForFunction(() => window.numbo !== undefined);
    assert.equal(await page.isVisible('#loading'), true, 'nothing says the program is loading');
    assert.match(await page.textContent('#loading'), /Loading Numbo Drill/);
    if (SCREENS) await page.screenshot({ path: path.join(SCREENS, `loading-${mode}.png`) });
    for (const key of ['a', 'n', 'n', 'a', 'Enter']) await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => numbo.host.isRunning()), false, 'the program ran before the keys were typed');
    release();

    await see(page, out, 'menu', 'loading ' + mode, failures);
    assert.equal(await page.isVisible('#loading'), false, '"loading" stays after the first picture');
    assert.deepEqual(problems, [], 'errors or policy violations on the page');
    fs.rmSync(work, { recursive: true, force: true });
  });
}
