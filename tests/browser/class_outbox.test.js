// Kept drill lines in a school (numbo-server --school), in Debian's chromium:
// the outbox is the site's, one for every class of the origin, but a line a
// page of 4a kept while 4a's server could not be reached goes to 4a's
// Progress when a page of 4b opens later and sends what the browser kept,
// never to 4b's.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { launch, tempDir } from './support.js';
import { eventually, readOrEmpty } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const SERVER = process.env.NUMBO_SERVER;

function addClass(school, name) {
  const run = spawnSync(SERVER, ['--school', school, '--add-class', name, '--web', WEB], {
    input: 'password-of-' + name + '\n',
    encoding: 'utf8',
  });
  assert.equal(run.status, 0, 'numbo-server --add-class failed: ' + run.stderr);
}

// numbo-server --school on `school`; resolves with { url, stop() } once it listens.
function startSchool(school) {
  return new Promise((resolve, reject) => {
    const child = spawn(SERVER, ['--school', school, '--web', WEB, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stderr.on('data', (chunk) => {
      out += chunk;
    });
    child.on('exit', (code, signal) => reject(new Error(`numbo-server ended with ${code ?? signal}: ${out}`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const serving = /serving (http:\/\/[^/\s]+:\d+\/)/.exec(out);
      if (!serving) return;
      child.removeAllListeners('exit');
      const ended = new Promise((done) => child.once('exit', (code) => done(code)));
      resolve({ url: serving[1], stop: () => (child.kill('SIGTERM'), ended) });
    });
  });
}

const LINE = 'KEPT BY A PAGE OF 4A\r\n';

test('a line kept by a page of 4a goes to 4a\'s Progress when a page of 4b sends it', { timeout: 120000 }, async (t) => {
  assert.ok(WEB && fs.existsSync(path.join(WEB, 'drill.html')), 'NUMBO_WEB_DIR holds no built pages');
  assert.ok(SERVER && fs.existsSync(SERVER), 'NUMBO_SERVER names no numbo-server');
  const work = tempDir('numbo-class-outbox-');
  const school = path.join(work, 'school');
  fs.mkdirSync(school);
  addClass(school, '4a');
  addClass(school, '4b');
  const server = await startSchool(school);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.stop();
    fs.rmSync(work, { recursive: true, force: true });
  });
  // (No service worker: the test's own refusal of 4a's posts must be the
  // one the page meets.)
  const context = await browser.newContext({ serviceWorkers: 'block' });

  // 4a's page keeps a line while its posts get no answer.
  const pageA = await context.newPage();
  let refused = 0;
  await pageA.route('**/4a/api/progress', (route) => {
    refused++;
    return route.abort('connectionrefused');
  });
  await pageA.goto(server.url + '4a/drill.html');
  await pageA.waitForFunction(() => window.numbo !== undefined);
  await pageA.evaluate((line) => numbo.outbox.add(Uint8Array.from(line, (c) => c.charCodeAt(0))), LINE);
  await eventually(() => refused > 0, '4a\'s page tried to send its line');
  assert.equal(await pageA.evaluate(() => numbo.outbox.waiting()), 1);
  await pageA.close();

  // A page of 4b of the same browser opens: it sends what the site kept.
  const pageB = await context.newPage();
  await pageB.goto(server.url + '4b/drill.html');
  await pageB.waitForFunction(() => window.numbo !== undefined);
  await eventually(async () => (await pageB.evaluate(() => numbo.outbox.waiting())) === 0, 'the outbox empty');
  await eventually(() => readOrEmpty(path.join(school, '4a', 'Progress')).toString('latin1').includes(LINE),
    '4a\'s line in 4a\'s Progress');
  assert.ok(!readOrEmpty(path.join(school, '4b', 'Progress')).toString('latin1').includes(LINE),
    '4a\'s line landed in 4b\'s Progress');
});
