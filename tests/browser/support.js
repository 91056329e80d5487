// What the browser tests share: a static server that sends the classroom
// server's Content-Security-Policy, Debian's chromium through playwright-core,
// numbo-headless runs and their PNG pictures, and reading the canvas back.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// Exactly the header numbo-server will send with the pages.
const CSP =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; " +
  "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.hlp': 'application/octet-stream',
};

// Serves `root` on 127.0.0.1; resolves with { url, close, requests }.
function startServer(root, extraPages = {}) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    requests.push(url.pathname);
    let name = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    const headers = { 'Content-Security-Policy': CSP, 'X-Content-Type-Options': 'nosniff', 'Cache-Control': 'no-store' };
    let file = null;
    if (extraPages[name]) {
      file = extraPages[name];
    } else if (!name.includes('..') && !name.includes('/')) {
      file = path.join(root, name);
    }
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, headers);
      res.end('not found');
      return;
    }
    headers['Content-Type'] = TYPES[path.extname(file)] || 'application/octet-stream';
    res.writeHead(200, headers);
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)), requests });
    });
  });
}

// Debian's chromium, headless, with no networking of its own.
function launch() {
  return chromium.launch({
    executablePath: process.env.NUMBO_CHROMIUM || '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// Chromium logs every answer of 400 and above, and every request that got
// no answer, as a console error ("Failed to load resource: ..."), also for a
// fetch whose page expects it: the pages ask api/hello of every web server
// (404 from any but numbo-server), and numbo-server answers a teacher not
// yet logged in with 401. The answers a test expects, by path and status
// ('none': no answer), are not problems; any other is.
const EXPECTED_ANSWERS = [{ path: '/api/hello', status: 404 }];

function expectedAnswer(message, expected) {
  const failed = /^Failed to load resource: (?:the server responded with a status of (\d+)|net::ERR_)/.exec(message.text());
  if (!failed || !message.location().url) return false;
  const path = new URL(message.location().url).pathname;
  const status = failed[1] ? Number(failed[1]) : 'none';
  return expected.some((answer) => answer.path === path && answer.status === status);
}

// Collects what must never happen on a page: a script error, a console
// error (other than an expected answer), a Content-Security-Policy violation.
function watchPage(page, problems, expected = EXPECTED_ANSWERS) {
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
  page.on('console', (message) => {
    if (message.type() === 'error' && !expectedAnswer(message, expected)) {
      const where = message.location().url ? ' (' + message.location().url + ')' : '';
      problems.push('console error: ' + message.text() + where);
    }
  });
  page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error('CSP violation: ' + event.violatedDirective + ' ' + event.blockedURI);
    });
  });
}

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// numbo-headless PROGRAM in DIR with a key script; resolves to its exit code.
function runHeadless(headless, program, dir, keysFile, outDir, extra = []) {
  const run = spawnSync(headless, [program, '--dir', dir, '--keys', keysFile, '--out', outDir, '--png-text', '640x480', ...extra], {
    encoding: 'utf8',
  });
  if (run.error) throw run.error;
  return { code: run.status, stderr: run.stderr };
}

// An 8-bit RGB PNG as numbo-headless writes it (filter 0 rows): RGBA bytes.
function readPng(file) {
  const png = fs.readFileSync(file);
  let width = 0;
  let height = 0;
  const packed = [];
  for (let at = 8; at + 8 <= png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    if (type === 'IHDR') {
      width = png.readUInt32BE(at + 8);
      height = png.readUInt32BE(at + 12);
      if (png[at + 16] !== 8 || png[at + 17] !== 2) throw new Error(file + ': not 8-bit RGB');
    } else if (type === 'IDAT') {
      packed.push(png.subarray(at + 8, at + 8 + length));
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(packed));
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    const row = y * (1 + width * 3);
    if (raw[row] !== 0) throw new Error(file + ': unexpected PNG filter');
    for (let x = 0; x < width; x++) {
      raw.copy(rgba, (y * width + x) * 4, row + 1 + x * 3, row + 4 + x * 3);
      rgba[(y * width + x) * 4 + 3] = 255;
    }
  }
  return { width, height, rgba };
}

// Number of canvas pixels that differ from `picture` (RGBA), and where.
async function canvasDifference(page, picture) {
  return page.evaluate(async ({ b64, width, height }) => {
    if (window.__numboExpectedB64 !== b64) {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      window.__numboExpected = bytes;
      window.__numboExpectedB64 = b64;
    }
    const canvas = document.getElementById('screen');
    if (canvas.width !== width || canvas.height !== height) return { pixels: -1 };
    const got = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    const want = window.__numboExpected;
    let pixels = 0;
    let left = width, top = height, right = -1, bottom = -1;
    for (let i = 0; i < want.length; i += 4) {
      if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) {
        pixels++;
        const x = (i / 4) % width;
        const y = Math.floor(i / 4 / width);
        left = Math.min(left, x); right = Math.max(right, x);
        top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
    }
    return { pixels, box: pixels ? [left, top, right, bottom] : null };
  }, { b64: picture.b64 || (picture.b64 = picture.rgba.toString('base64')), width: picture.width, height: picture.height });
}

// Writes the canvas to a PNG file (for a failure's evidence or a screenshot).
async function saveCanvas(page, file) {
  const dataUrl = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  fs.writeFileSync(file, Buffer.from(dataUrl.split(',')[1], 'base64'));
}

export {
  SOURCE, CSP, EXPECTED_ANSWERS, startServer, launch, watchPage, tempDir, runHeadless, readPng, canvasDifference, saveCanvas,
};
