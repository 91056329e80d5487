'use strict';
// When the browser cannot store what the program wrote (storage full, or
// refused), the program ends with run-time error 101 as on a full disk, and
// the page shows the message in place of the canvas; nothing is reported as
// saved that was not.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer, launch } = require('./support');
const { whenWaitingForKey } = require('./play');

const WEB = process.env.NUMBO_WEB_DIR;

test('a change the browser cannot store ends the program with its run-time error on the page', { timeout: 120000 }, async (t) => {
  const server = await startServer(WEB);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.close();
  });
  const page = await browser.newPage();
  await page.goto(server.url + 'drill.html');
  await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
  // The browser's storage refuses every write from now on.
  await page.evaluate(() => {
    const refuse = () => Promise.reject(new DOMException('The quota has been exceeded.', 'QuotaExceededError'));
    numbo.storage.put = refuse;
    numbo.storage.append = refuse;
  });
  // An unknown pupil drills with the default settings: the drill's first
  // line goes to Progress.
  for (const key of ['z', 'o', 'e', 'Enter', 'Enter', '1']) {
    await whenWaitingForKey(page);
    await page.keyboard.press(key);
  }
  await page.waitForSelector('#message:not([hidden])', { timeout: 20000 });
  assert.match(await page.textContent('#message'), /Runtime error 101 at writing Progress/);
  assert.equal(await page.isVisible('#screen'), false, 'the canvas is still on show');
  assert.equal(await page.evaluate(() => numbo.storage.read('Progress')), null);
});
