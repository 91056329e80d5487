'use strict';
// Benchmark of the browser pages over a slow school link (not a test), in
// Debian's headless chromium: drill.html's first picture with the page's
// network throttled (CDP Network.emulateNetworkConditions: 1.6 Mbit/s down
// and up, 150 ms latency), from four servers of the same pages: a plain
// web server that compresses nothing, a plain static server that sends the
// build's precompressed copies (NAME.br, NAME.gz) to a browser that accepts
// them, numbo-server, and nginx with the README's gzip_static /
// brotli_static configuration. Prints a JSON object of the figures.
//
//   node bench/web_slow_link.js PAGES_DIR NUMBO_SERVER   (run by bench/web_bench.sh --slow-link)
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const http = require('node:http');
const { CSP, startServer, launch, tempDir } = require('../tests/browser/support');

const [pagesDir, numboServer] = process.argv.slice(2);
const ROUNDS = Number(process.env.NUMBO_BENCH_ROUNDS) || 7;
const LINK = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 };
const BROTLI_MODULE = '/usr/lib/nginx/modules/ngx_http_brotli_static_module.so';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};

// Resolves once something listens on 127.0.0.1:port.
async function listening(port) {
  for (let tries = 0; tries < 100; tries++) {
    const up = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => (socket.end(), resolve(true)));
      socket.on('error', () => resolve(false));
    });
    if (up) return;
    await sleep(50);
  }
  throw new Error('nothing listens on port ' + port);
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

// A plain static server that serves a folder's precompressed copies, as
// common ones do when told to (http-server --brotli --gzip, Caddy's
// file_server precompressed): NAME.br to a browser that accepts br, else
// NAME.gz to one that accepts gzip, else NAME itself; no cache headers.
function startPrecompressed(root) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(root, name);
    const headers = { 'Content-Security-Policy': CSP, 'X-Content-Type-Options': 'nosniff' };
    if (name.includes('..') || name.includes('/') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, headers);
      res.end('not found');
      return;
    }
    headers['Content-Type'] = TYPES[path.extname(file)] || 'application/octet-stream';
    headers['Vary'] = 'Accept-Encoding';
    const accepted = (req.headers['accept-encoding'] || '').split(',').map((e) => e.trim().split(';')[0]);
    let body = file;
    for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
      if (accepted.includes(encoding) && fs.existsSync(file + suffix)) {
        headers['Content-Encoding'] = encoding;
        body = file + suffix;
        break;
      }
    }
    headers['Content-Length'] = fs.statSync(body).size;
    res.writeHead(200, headers);
    fs.createReadStream(body).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

// numbo-server on a scratch classroom with the pages.
function startNumbo(work) {
  const room = path.join(work, 'room');
  fs.mkdirSync(room);
  const set = spawnSync(numboServer, ['--dir', room, '--set-password'], { input: 'bench-password\n', encoding: 'utf8' });
  if (set.status !== 0) throw new Error('numbo-server --set-password failed: ' + set.stderr);
  return new Promise((resolve, reject) => {
    const child = spawn(numboServer, ['--dir', room, '--web', pagesDir, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stderr.on('data', (chunk) => (out += chunk));
    child.on('exit', (code) => reject(new Error(`numbo-server ended (${code}): ${out}`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const serving = /serving (http:\/\/[^/\s]+:\d+\/)/.exec(out);
      if (!serving) return;
      child.removeAllListeners('exit');
      resolve({ url: serving[1], close: () => new Promise((done) => (child.once('exit', done), child.kill('SIGTERM'))) });
    });
  });
}

// Debian's nginx serving the pages' folder as the README says: gzip_static,
// and brotli_static with its module where that is installed.
async function startNginx(work) {
  const dir = path.join(work, 'nginx');
  fs.mkdirSync(dir);
  const port = await freePort();
  const brotli = fs.existsSync(BROTLI_MODULE);
  fs.writeFileSync(path.join(dir, 'nginx.conf'), [
    brotli ? `load_module ${BROTLI_MODULE};` : '',
    'daemon off;', 'master_process off;', `pid ${dir}/nginx.pid;`, `error_log ${dir}/error.log;`,
    'events { worker_connections 64; }',
    'http {', '  include /etc/nginx/mime.types;', '  access_log off;',
    `  server {`, `    listen 127.0.0.1:${port};`, `    root ${pagesDir};`, '    gzip_static on;',
    brotli ? '    brotli_static on;' : '', '  }', '}', ''].join('\n'));
  const child = spawn('nginx', ['-p', dir, '-c', path.join(dir, 'nginx.conf'), '-e', path.join(dir, 'error.log')], { stdio: 'ignore' });
  await listening(port);
  return { url: `http://127.0.0.1:${port}/`, brotli, close: () => new Promise((done) => (child.once('exit', done), child.kill('SIGTERM'))) };
}

// A page of `context` whose network is the slow link.
async function slowPage(context) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', LINK);
  return page;
}

// drill.html's first picture by the page's clock, with what came over the
// wire: { at, bytes, requests }. Read once the start is surely over (see
// bench/web_bench.js).
async function firstPicture(page) {
  for (let tries = 0; tries < 80; tries++) {
    const at = await page.evaluate(() => (window.numbo !== undefined ? numbo.host.firstPictureAt() : null));
    if (at) {
      return page.evaluate((pictureAt) => {
        const before = performance.getEntriesByType('resource').filter((r) => r.startTime <= pictureAt);
        const own = before.filter((r) => r.responseEnd <= pictureAt && !r.name.includes('/api/'));
        const navigation = performance.getEntriesByType('navigation')[0];
        // Every request begun before the picture, the server's own answers
        // too (they share the link), with its transfer size.
        const requests = [navigation, ...before].map((r) => `${new URL(r.name).pathname} ${Math.round(r.startTime)}-` +
          `${Math.round(r.responseEnd)} (${(r.transferSize / 1024).toFixed(1)} KB)`);
        return { at: pictureAt, bytes: navigation.transferSize + own.reduce((sum, r) => sum + r.transferSize, 0), requests };
      }, at);
    }
    await sleep(250);
  }
  throw new Error('drill.html showed no picture within 20 s');
}

async function main() {
  const work = tempDir('numbo-slow-link-');
  const servers = {
    plain: await startServer(pagesDir),
    precompressed: await startPrecompressed(pagesDir),
    numbo: await startNumbo(work),
    nginx: await startNginx(work),
  };
  const result = { nginxBrotli: servers.nginx.brotli };
  const times = {};
  const browser = await launch();
  try {
    // The servers in turn, ROUNDS rounds: a first visit in a fresh context
    // (nothing cached), then, once the service worker has kept the pages,
    // a repeat visit in the same context, both over the slow link.
    for (let round = 0; round < ROUNDS; round++) {
      for (const [name, server] of Object.entries(servers)) {
        const context = await browser.newContext();
        const encodings = new Set();
        context.on('response', async (response) => {
          // (What the server sent: the worker's own copies, such as the code
          // it keeps from drill.html, were never sent as they are.)
          if (response.fromServiceWorker()) return;
          const encoding = (await response.allHeaders())['content-encoding'];
          if (/\.(js|wasm|html|css)$/.test(new URL(response.url()).pathname)) encodings.add(encoding || 'none');
        });
        const page = await slowPage(context);
        await page.goto(server.url + 'drill.html');
        await sleep(3000);
        const first = await firstPicture(page);
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
        const again = await slowPage(context);
        await page.close();
        await again.goto(server.url + 'drill.html');
        await sleep(1500);
        const repeat = await firstPicture(again);
        const t = (times[name] ||= { first: [], repeat: [], bytes: [], encodings: new Set(), requests: first.requests });
        t.first.push(first.at);
        t.repeat.push(repeat.at);
        t.bytes.push(first.bytes);
        for (const e of encodings) t.encodings.add(e);
        await context.close();
      }
    }
  } finally {
    await browser.close();
    for (const server of Object.values(servers)) await server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  for (const [name, t] of Object.entries(times)) {
    result[name] = {
      first: Math.round(median(t.first)), firstRuns: t.first.map(Math.round),
      repeat: Math.round(median(t.repeat)), repeatRuns: t.repeat.map(Math.round),
      bytes: median(t.bytes), encodings: [...t.encodings].sort(), requests: t.requests,
    };
  }
  console.log(JSON.stringify(result));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
