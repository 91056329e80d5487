// A new version's help reaches the classes on numbo-server: a class folder
// whose numbo.hlp an earlier version put there gets the new one, and the
// pages read it; a help file the school wrote itself stays. With --dir and
// with --school (a class's at its first use).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { SOURCE, launch, tempDir } from './support.js';
import { startNumboServer, setPassword } from './server_support.js';

const WEB = process.env.NUMBO_WEB_DIR;
const SERVER = process.env.NUMBO_SERVER;
const SHIPPED = fs.readFileSync(path.join(SOURCE, 'data/numbo.hlp'));
const OWN = Buffer.from('Our own help: ask Ms Lee.\r\n');

function startSchool(school, web) {
  return new Promise((resolve, reject) => {
    const child = spawn(SERVER, ['--school', school, '--web', web, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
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

test('a new version\'s help replaces the help an earlier one shipped and keeps the school\'s own', { timeout: 120000 }, async (t) => {
  const work = tempDir('numbo-help-update-');
  // The new version: the pages with another help file.
  const web = path.join(work, 'web');
  fs.cpSync(WEB, web, { recursive: true });
  const newer = Buffer.concat([SHIPPED, Buffer.from('A help entry of the next version\r\n')]);
  fs.writeFileSync(path.join(web, 'numbo.hlp'), newer);
  // (A build writes compressed copies of its own help; the old ones would
  // not be this file, which numbo-server refuses.)
  for (const copy of ['numbo.hlp.br', 'numbo.hlp.gz']) fs.rmSync(path.join(web, copy), { force: true });
  // Folders that an earlier version served: one with its help, one with the school's.
  const room = path.join(work, 'room');
  const school = path.join(work, 'school');
  for (const dir of [room, path.join(school, '4a'), path.join(school, '4b')]) fs.mkdirSync(dir, { recursive: true });
  setPassword(room);
  fs.writeFileSync(path.join(room, 'numbo.hlp'), SHIPPED);
  fs.writeFileSync(path.join(school, '4a', 'numbo.hlp'), SHIPPED);
  fs.writeFileSync(path.join(school, '4b', 'numbo.hlp'), OWN);

  const one = await startNumboServer(room, web);
  const many = await startSchool(school, web);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await one.stop();
    await many.stop();
    fs.rmSync(work, { recursive: true, force: true });
  });
  const context = await browser.newContext({ serviceWorkers: 'block' });
  const page = await context.newPage();
  const cases = [
    [one.url, path.join(room, 'numbo.hlp'), newer],
    [many.url + '4a/', path.join(school, '4a', 'numbo.hlp'), newer],
    [many.url + '4b/', path.join(school, '4b', 'numbo.hlp'), OWN],
  ];
  for (const [url, file, want] of cases) {
    await page.goto(url + 'drill.html');
    await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
    const read = await page.evaluate(() => fetch('api/file/numbo.hlp').then((r) => r.arrayBuffer()).then((b) => Array.from(new Uint8Array(b))));
    assert.deepEqual(Buffer.from(read), want, `${url}: the help the pages read`);
    assert.deepEqual(fs.readFileSync(file), want, `${file}`);
  }
});
