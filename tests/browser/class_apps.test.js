// Each class of a school installs as an app of its own: chromium's app id
// of /4a/ and of /4b/ differ and each names its class ("Numbo 4a"), so that
// installing one does not replace the other; a one-folder site is one app.
// Every manifest names a maskable icon that is served.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { launch, startServer, tempDir } from './support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const SERVER = process.env.NUMBO_SERVER;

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

// The app chromium would install from `url`: its id, its manifest, and
// what the maskable icon's address answers.
async function appOf(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  const cdp = await context.newCDPSession(page);
  const { appId } = await cdp.send('Page.getAppId');
  const got = await cdp.send('Page.getAppManifest');
  assert.deepEqual(got.errors, [], `${url}: the manifest has errors`);
  const manifest = JSON.parse(got.data);
  const maskable = manifest.icons.find((icon) => icon.purpose === 'maskable');
  assert.ok(maskable, `${url}: no maskable icon`);
  const icon = await page.request.get(new URL(maskable.src, got.url).href);
  await page.close();
  return { appId, manifest, icon: { status: icon.status(), type: icon.headers()['content-type'], size: (await icon.body()).length } };
}

test('two classes of a school are two apps; a one-folder site is one', { timeout: 120000 }, async (t) => {
  const work = tempDir('numbo-class-apps-');
  const school = path.join(work, 'school');
  fs.mkdirSync(school);
  for (const name of ['4a', '4b']) {
    const run = spawnSync(SERVER, ['--school', school, '--add-class', name, '--web', WEB], { input: 'password-of-' + name + '\n' });
    assert.equal(run.status, 0, String(run.stderr));
  }
  const server = await startSchool(school);
  const plain = await startServer(WEB);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.stop();
    await plain.close();
    fs.rmSync(work, { recursive: true, force: true });
  });
  const context = await browser.newContext({ serviceWorkers: 'block' });
  const cases = [
    { url: server.url + '4a/', id: server.url + '4a/', name: 'Numbo 4a' },
    { url: server.url + '4b/drill.html', id: server.url + '4b/', name: 'Numbo 4b' },
    { url: plain.url, id: plain.url, name: 'Numbo' },
  ];
  for (const want of cases) {
    const app = await appOf(context, want.url);
    assert.equal(app.appId, want.id, `${want.url}: the app's id`);
    assert.equal(app.manifest.name, want.name, `${want.url}: the app's name`);
    assert.equal(app.manifest.short_name, want.name, `${want.url}: the app's short name`);
    assert.deepEqual(app.icon, { status: 200, type: 'image/png', size: fs.statSync(path.join(WEB, 'numbo-maskable-512.png')).size });
  }
});
