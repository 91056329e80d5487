'use strict';
// Benchmark of the browser pages (not a test), in Debian's headless chromium:
// transfer sizes, start-up to the first picture beside a page that only
// paints its canvas, idle CPU on the sign-on screen beside an empty page, and
// the timer bar of timer 1 and 5. Prints a JSON object of the figures.
//
//   node bench/web_bench.js PAGES_DIR HEADLESS CLK_TCK WASM_FLOOR_DIR   (run by bench/web_bench.sh)
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { startServer, launch, tempDir, runHeadless } = require('../tests/browser/support');

const [pagesDir, headless, ticks, wasmFloorDir] = process.argv.slice(2);
const ticksPerSecond = Number(ticks) || 100;
const here = __dirname;
const source = path.resolve(here, '..');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};

function sizes(files) {
  let plain = 0;
  let gzip = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(path.join(pagesDir, file));
    plain += bytes.length;
    gzip += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return { plain, gzip };
}

// CPU time (utime + stime, in clock ticks) of all descendants of a process.
function treeTicks(root) {
  const children = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const ppid = Number(fields[1]);
    ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(entry));
  }
  let total = 0;
  const stack = [...(children.get(root) || [])];
  while (stack.length) {
    const pid = stack.pop();
    total += ticks.get(pid) || 0;
    stack.push(...(children.get(pid) || []));
  }
  return total;
}

async function main() {
  const result = {};
  // The page's own scripts: every module beside the programs, but the other
  // page's entry and the start page's script.
  const pageScripts = (program) => fs.readdirSync(pagesDir).filter((f) => f.endsWith('.js') && !f.startsWith('numbo-') &&
    f !== 'start.js' && f !== (program === 'drill' ? 'setup' : 'drill') + '_page.js');
  const carriesCode = (program) =>
    fs.readFileSync(path.join(pagesDir, `${program}.html`), 'utf8').includes('id="program-code"');
  for (const program of ['drill', 'setup']) {
    result[program] = {
      code: sizes([`numbo-${program}.js`, `numbo-${program}.wasm`]),
      // (A page that carries its code, drill.html, does not fetch the .wasm.)
      page: sizes([`${program}.html`, 'numbo.css', `numbo-${program}.js`, ...pageScripts(program),
        ...(carriesCode(program) ? [] : [`numbo-${program}.wasm`])]),
    };
  }

  const server = await startServer(pagesDir, {
    'floor.html': path.join(here, 'web/floor.html'),
    'floor.js': path.join(here, 'web/floor.js'),
    'empty.html': path.join(here, 'web/empty.html'),
    'wasm_floor.html': path.join(here, 'web/wasm_floor.html'),
    'wasm_floor.js': path.join(wasmFloorDir, 'wasm_floor.js'),
    'wasm_floor.wasm': path.join(wasmFloorDir, 'wasm_floor.wasm'),
  });

  // A classroom with BENCH: 10 sorted Addition problems, no sound; the timer is set below.
  const work = tempDir('numbo-web-bench-');
  const room = path.join(work, 'room');
  fs.mkdirSync(room);
  fs.copyFileSync(path.join(source, 'data/numbo.hlp'), path.join(room, 'numbo.hlp'));
  const prep = path.join(work, 'prep.keys');
  fs.writeFileSync(prep, ['key Enter', 'type a', 'type bench', 'key Enter', 'key Right Right Right Right', 'key Enter',
    'key Home', 'key Down', 'key Enter', 'key Right', 'key Enter', 'key Down', 'key Enter', 'key Right', 'key Enter',
    'key Home', 'key Down', 'key Enter', 'key Right', 'key Enter', 'key Home', 'key Enter', 'key F10', 'type s',
    'key Enter', 'key Esc', ''].join('\n'));
  if (runHeadless(headless, 'setup', room, prep, path.join(work, 'prep-out')).code !== 0) throw new Error('preparing failed');
  const roster = fs.readFileSync(path.join(room, 'numbo.cfg'));
  // Records in name order: the default profile, BENCH. Addition's timer is
  // the seventh setting: byte 21 + 6 x 2 of the record.
  const withTimer = (timer) => {
    const copy = Buffer.from(roster);
    copy.writeInt16LE(timer, 117 + 33);
    return copy;
  };

  const browser = await launch();
  try {
    // Start-up: the program pages and the floor in turn, 7 rounds, each in a
    // fresh context (empty storage, nothing cached): the first visit; then,
    // in the same context, once the pages' service worker has kept their
    // files, a second visit (the floor page has no worker: its second visit
    // is as the browser has it). Beside each first picture, the steps before
    // it by the page's clock: its files all in, its scripts run (the page's
    // mark numbo-page-made; the floor's DOMContentLoaded), the program's
    // main begun (WebAssembly compiled and started), the first picture drawn.
    const visits = { first: {}, repeat: {} };
    const note = (visit, name, step, at) => {
      const steps = (visits[visit][name] ||= {});
      (steps[step] ||= []).push(at);
    };
    // The page notes the time itself; it is read only once the start is
    // surely over, since the driver's own script in the page (its first
    // evaluation compiles it) would otherwise delay the frame it waits for.
    const measure = async (page, name, visit) => {
      await sleep(1500);
      let at = null;
      for (let tries = 0; tries < 40 && !at; tries++) {
        at = await page.evaluate(() => (window.numbo !== undefined ? numbo.host.firstPictureAt() : window.firstPicture));
        if (!at) await sleep(250);
      }
      if (!at) throw new Error(name + '.html showed no picture within 11.5 s');
      note(visit, name, 'picture', at);
      // (Its files: those asked for before the picture was drawn; the drill
      // fetches its help once it is on show.)
      const steps = await page.evaluate((pictureAt) => {
        const navigation = performance.getEntriesByType('navigation')[0];
        const mark = (n) => (performance.getEntriesByName(n)[0] || { startTime: null }).startTime;
        const before = mark('numbo-first-picture-drawn') ?? pictureAt;
        const own = performance.getEntriesByType('resource').filter((r) => new URL(r.name).origin === location.origin &&
          !r.name.includes('/api/') && !r.name.endsWith('.png') && r.startTime <= before);
        return { files: Math.max(navigation.responseEnd, ...own.map((r) => r.responseEnd)),
          scripts: mark('numbo-page-made') ?? navigation.domContentLoadedEventEnd, main: mark('numbo-main'), drawn: mark('numbo-first-picture-drawn') };
      }, at);
      for (const [step, value] of Object.entries(steps)) if (value !== null) note(visit, name, step, value);
    };
    for (let round = 0; round < 7; round++) {
      for (const name of ['drill', 'setup', 'floor', 'wasm_floor']) {
        const context = await browser.newContext();
        const page = await context.newPage();
        await page.goto(server.url + name + '.html');
        await measure(page, name, 'first');
        if (name === 'drill' || name === 'setup') {
          await page.evaluate(() => navigator.serviceWorker.ready);
          await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
        }
        // The editor's lock goes with its page: the next one finds it free.
        const again = await context.newPage();
        await page.close({ runBeforeUnload: true });
        await again.goto(server.url + name + '.html');
        await measure(again, name, 'repeat');
        await context.close();
      }
    }
    for (const visit of Object.keys(visits)) {
      for (const [name, steps] of Object.entries(visits[visit])) {
        const key = (name === 'wasm_floor' ? 'wasmFloor' : name) + (visit === 'first' ? 'Start' : 'Repeat');
        result[key] = { median: median(steps.picture), runs: steps.picture.map(Math.round), steps: {} };
        for (const [step, values] of Object.entries(steps)) result[key].steps[step] = Math.round(median(values));
      }
    }

    // Timer bar: the first problem runs out. An in-page watcher notes, at
    // every frame, when the canvas first shows the full bar (its inner part
    // at (625,100) light red) and when the hint picture (magenta at
    // (100,150)) appears.
    for (const timer of [1, 5]) {
      const runs = [];
      for (let i = 0; i < 3; i++) {
        const context = await browser.newContext();
        const page = await context.newPage();
        await page.goto(server.url + 'drill.html');
        await page.waitForFunction(() => window.numbo !== undefined && numbo.host.isRunning());
        await page.setInputFiles('#import-file', { name: 'numbo.cfg', mimeType: 'application/octet-stream', buffer: withTimer(timer) });
        await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Imported'));
        await page.keyboard.type('bench');
        await page.keyboard.press('Enter');
        await sleep(500);
        await page.evaluate(() => {
          const context = document.getElementById('screen').getContext('2d');
          const is = (x, y, rgb) => {
            const p = context.getImageData(x, y, 1, 1).data;
            return ((p[0] << 16) | (p[1] << 8) | p[2]) === rgb;
          };
          window.bar = null;
          window.hint = null;
          const watch = () => {
            const now = performance.now();
            if (window.bar === null && is(625, 100, 0xff5555)) window.bar = now;
            if (window.bar !== null && window.hint === null && is(100, 150, 0xaa00aa)) window.hint = now;
            if (window.hint === null) requestAnimationFrame(watch);
          };
          requestAnimationFrame(watch);
        });
        await page.keyboard.press('1');
        const length = await page.waitForFunction(() => window.hint !== null && window.hint - window.bar, null, { timeout: 30000 })
          .then((h) => h.jsonValue());
        runs.push(Math.round(length));
        await context.close();
      }
      result['bar' + timer] = { mean: Math.round(runs.reduce((a, b) => a + b) / runs.length), runs };
    }
  } finally {
    await browser.close();
  }

  // Idle CPU: a browser of its own for each page (this program's only
  // child meanwhile), 10 s on the sign-on screen (drill.html), the opening
  // help (setup.html) and an empty page, all of the browser's processes; the
  // three in turn, 3 rounds, medians (the machine is shared).
  const cpu = { drill: [], setup: [], empty: [] };
  for (let round = 0; round < 3; round++) {
    for (const name of Object.keys(cpu)) {
      const own = await launch();
      const page = await own.newPage();
      await page.goto(server.url + name + '.html');
      await sleep(6000); // past the browser's own start-up work
      const before = treeTicks(process.pid);
      await sleep(10000);
      const after = treeTicks(process.pid);
      cpu[name].push(Math.round(((after - before) / ticksPerSecond / 10) * 1000) / 10); // % of one core
      await own.close();
    }
  }
  for (const name of Object.keys(cpu)) result[name + 'Cpu'] = { median: median(cpu[name]), runs: cpu[name] };
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
  console.log(JSON.stringify(result));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
