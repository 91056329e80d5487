#!/usr/bin/env bash
# Benchmark (not a test): the browser pages in Debian's headless chromium.
# Prints a table and writes it into the "Browser pages" section of
# docs/benchmarks.md, leaving the other sections as they are.
#
#   bash bench/web_bench.sh [BUILD_DIR]
#   bash bench/web_bench.sh --slow-link [BUILD_DIR]
#
# BUILD_DIR holds numbo-headless and numbo-server (default: builds
# build/bench-web-native); the pages are built into build/bench-web-pages by
# scripts/build-web.sh.
#
# --slow-link measures only drill.html over a slow school link
# (bench/web_slow_link.js), into the section "Browser pages over a slow
# link": the page's network throttled with CDP Network.emulateNetworkConditions
# (1.6 Mbit/s down and up, 150 ms latency), the first picture of a first visit
# (fresh context) and of a repeat visit (the service worker's copies), median
# of 7 each, from a plain web server that compresses nothing, a plain static
# server that sends the build's precompressed copies, numbo-server, and
# Debian's nginx with the README's gzip_static / brotli_static.
#
# What is measured, and how (bench/web_bench.js):
# - transfer size: each program's .js and .wasm, and the whole page (.html,
#   .css, .js, .wasm), plain and gzip -9 (as a server compresses them);
# - start-up: from the start of the navigation to the frame that shows the
#   first picture that is not black, by the page's own clock
#   (performance.now()), median of 7 fresh contexts each (first visit), and
#   of a second visit in each context once the pages' service worker has
#   kept their files (repeat visit), beside bench/web/floor.html, a page that
#   only paints its canvas, and bench/web/wasm_floor.html, the least
#   WebAssembly page (an emscripten program whose main only paints the
#   canvas), in the same run; with the steps before the
#   picture (files in, scripts run, the program's main begun, picture drawn);
# - idle CPU: user + system time of all the browser's processes over 10 s,
#   on drill.html's sign-on screen, setup.html's opening help and an empty
#   page (bench/web/empty.html), each in a browser of its own, 3 rounds;
# - timer bar: a pupil with timer 1 or 5 lets the first problem run out; an
#   in-page watcher notes at every frame when the canvas first shows the full
#   bar and when the hint picture appears (each end may lag by a frame,
#   17 ms); 3 runs each, against 880 x timer ms.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/doc_section.sh

slow_link=0
if [[ ${1:-} == --slow-link ]]; then
  slow_link=1
  shift
fi
if (($#)); then
  build=$(realpath "$1")
else
  build=$PWD/build/bench-web-native
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNUMBO_TESTS=OFF -DNUMBO_WINDOW=OFF >/dev/null
  cmake --build "$build" -j 4 --target numbo-headless numbo-server >/dev/null
fi
pages=$PWD/build/bench-web-pages
rm -rf "$pages"
bash scripts/build-web.sh "$pages" >/dev/null
if ((slow_link)); then
  source bench/web_slow_link.sh
  exit
fi
# The least WebAssembly page's program, in its quickest form: emscripten's
# own start (a classic script that runs main), its code preloaded.
wasm_floor=$PWD/build/bench-web-floor
mkdir -p "$wasm_floor"
NODE_PATH=${NODE_PATH:-/usr/share/nodejs} em++ -O2 bench/web/wasm_floor.cpp -o "$wasm_floor/wasm_floor.js" \
  -sENVIRONMENT=web -sDYNAMIC_EXECUTION=0 -sALLOW_MEMORY_GROWTH
[[ -x /usr/bin/chromium ]] || bash scripts/install-deps.sh chromium
(cd tests/browser && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

echo "bench: measuring (about 3 minutes)"
json=$(node bench/web_bench.js "$pages" "$build/numbo-headless" "$(getconf CLK_TCK)" "$wasm_floor")

figure() { node -e "const r = JSON.parse(process.argv[1]); console.log(eval(process.argv[2]))" "$json" "$1"; }
kb() { awk -v b="$1" 'BEGIN {printf "%.1f KB", b / 1024}'; }
machine="$(nproc)-core $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1), load average $(cut -d' ' -f1 /proc/loadavg)"
today=$(date +%Y-%m-%d)
chromium_version=$(/usr/bin/chromium --version 2>/dev/null | head -n1)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
ds=$(figure 'r.drillStart.median')
ss=$(figure 'r.setupStart.median')
fs=$(figure 'r.floorStart.median')
dr=$(figure 'r.drillRepeat.median')
sr=$(figure 'r.setupRepeat.median')
fr=$(figure 'r.floorRepeat.median')
ws=$(figure 'r.wasmFloorStart.median')
wr=$(figure 'r.wasmFloorRepeat.median')
dc=$(figure 'r.drillCpu.median')
sc=$(figure 'r.setupCpu.median')
ec=$(figure 'r.emptyCpu.median')
extra() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%+.1f", a - b}'; }

table=$(
  cat <<EOF
| figure | goal | drill.html | setup.html | beside |
|---|---|---|---|---|
| program (.js + .wasm), plain | | $(kb "$(figure 'r.drill.code.plain')") | $(kb "$(figure 'r.setup.code.plain')") | |
| program (.js + .wasm), gzip | <= 150 KB | $(kb "$(figure 'r.drill.code.gzip')") | $(kb "$(figure 'r.setup.code.gzip')") | |
| whole page (.html, .css, .js, .wasm), gzip | | $(kb "$(figure 'r.drill.page.gzip')") | $(kb "$(figure 'r.setup.page.gzip')") | |
| first picture, first visit (median of 7) | <= 1.5 x floor | $(printf '%.0f' "$ds") ms ($(ratio "$ds" "$fs") x) | $(printf '%.0f' "$ss") ms ($(ratio "$ss" "$fs") x) | floor page: $(printf '%.0f' "$fs") ms; least WebAssembly page: $(printf '%.0f' "$ws") ms ($(ratio "$ws" "$fs") x) |
| first picture, repeat visit (median of 7) | <= 1.1 x floor's repeat | $(printf '%.0f' "$dr") ms ($(ratio "$dr" "$fr") x) | $(printf '%.0f' "$sr") ms ($(ratio "$sr" "$fr") x) | floor page: $(printf '%.0f' "$fr") ms; least WebAssembly page: $(printf '%.0f' "$wr") ms ($(ratio "$wr" "$fr") x) |
| idle CPU, all browser processes (median of 3 x 10 s) | <= empty page + 1% | $dc% ($(extra "$dc" "$ec")%) | $sc% ($(extra "$sc" "$ec")%) | empty page: $ec% |
| full timer bar, timer 1 (3 runs) | 880 ms +- 2% | $(figure 'r.bar1.mean') ms ($(figure 'r.bar1.runs.join(", ")')) | | window: see above |
| full timer bar, timer 5 (3 runs) | 4400 ms +- 2% | $(figure 'r.bar5.mean') ms ($(figure 'r.bar5.runs.join(", ")')) | | window: see above |
EOF
)
step() { figure "r.$1.steps.$2 === undefined ? '' : r.$1.steps.$2 + ' ms'"; }
steps=$(
  echo "| step, by the page's clock (medians) | drill first | drill repeat | setup first | setup repeat | floor first | floor repeat |"
  echo "|---|---|---|---|---|---|---|"
  for s in "files:its files all in" "scripts:its scripts run" "main:the program's main begun" \
    "drawn:the first picture drawn" "picture:the frame that shows it"; do
    key=${s%%:*}
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "${s#*:}" "$(step drillStart "$key")" "$(step drillRepeat "$key")" \
      "$(step setupStart "$key")" "$(step setupRepeat "$key")" "$(step floorStart "$key")" "$(step floorRepeat "$key")"
  done
)
echo
echo "$table"
echo
echo "$steps"
echo "raw: $json"

section=$(
  cat <<EOF
## Browser pages

The pages of \`scripts/build-web.sh\` in Debian's headless chromium
($chromium_version), served from 127.0.0.1 with the classroom server's
Content-Security-Policy; each figure beside its floor in the same run.

\`\`\`sh
bash bench/web_bench.sh              # builds the pages and numbo-headless; needs chromium and emscripten
\`\`\`

Measured on $today, $machine.

$table

$steps

How each figure is taken (details in the head of \`bench/web_bench.sh\`):
- *transfer size*: the files as served, plain and gzip -9. The whole page
  counts the page's own script (one file, esbuild) and the service worker;
  \`numbo.hlp\` (9 KB, 3 KB gzip) is fetched beside them by the editor, and
  after its first picture by the drill.
- *first picture*: from the start of the navigation to the frame that shows
  the sign-on screen (drill.html) or the opening help (setup.html), by
  \`performance.now()\` in the page, each start in a fresh browser context
  (empty storage, nothing cached); the floor is \`bench/web/floor.html\`, a
  page that only paints its canvas, and the least WebAssembly page is
  \`bench/web/wasm_floor.html\`, whose program (\`wasm_floor.cpp\`, built by
  emscripten, its code preloaded) only paints it. The repeat visit is a second page of
  the same context, once the pages' service worker holds their files (the
  floor pages, without a worker, as the browser's HTTP cache has them). The
  figure is read only after 1.5 s: the driver's own script, compiled into
  the page at its first evaluation, would otherwise delay the very frame
  being measured. The steps are the page's own marks: its files all in
  (resource timing), its scripts run (the page made, DOMContentLoaded on
  the floor page), the program's main
  begun (its WebAssembly compiled and started), the first picture drawn.
- *idle CPU*: user + system time of all of chromium's processes (from
  \`/proc\`) over 10 s, in per cent of one core. Every picture costs headless
  chromium a whole frame of its own, about 6 ms of CPU here, however small
  the change, so the cursor blinks in turn with blinking characters, about
  twice a second each (the window blinks the cursor twice as fast).
- *timer bar*: a pupil with 10 sorted Addition problems, sound 0 and timer 1
  or 5 lets the first problem run out; a watcher in the page reads two
  canvas pixels at every frame (the inner bar, the hint picture's
  background). Each end may lag by one frame (17 ms).

Where the start-up time goes (the steps above, traces and CPU profiles of
single starts, and A/B runs of 9 rounds that alternate the variants with
the floor page, 2026-12-18; the machine is shared, so only figures of one
run are compared). In the table's run the least WebAssembly page, an
emscripten program whose main only paints the canvas, took
$(ratio "$ws" "$fs") times the floor page on a first visit and $(ratio "$wr" "$fr") times on a
repeat visit (in A/B runs 1.13 and 1.12; as an ES module like the pages'
programs 1.23-1.31 and 1.16-1.19): its module, the runtime and the
instantiation come before any picture. The repeat-visit goal, 1.1 times
the floor, is at the edge of what a page that starts a WebAssembly program
can reach in this browser even when the program does nothing else; a
first visit within 1.5 times is possible for such a page, but these pages
are more than 100 ms from it. What the pages add beyond that page, by the steps and
profiles of the drill's visits: the page's script (33 KB) and the page
made, 40-50 ms after its files are in; the program's module (94 KB of
emscripten's runtime then, 45 KB since the Closure Compiler minifies it
for slow links), its instantiation and the runtime's file system
until main, 35-55 ms; the sign-on screen, 10-20 ms (its first drawing runs
before the browser has optimised the code); the frame that shows it,
10-15 ms. The editor reads its list before it shows anything, so its first
visit also waits for the browser to make its IndexedDB database (main to
picture about 55 ms against the drill's 18). All of it is main-thread
work in turn. Kept: the loading line in the page's own font rather than a
monospace one, since loading a second font family held back the first
frame (233 to 215 ms on the drill's first visit, floor 91 ms); the
worker's routes answering the pages' files from its cache without
starting it (the drill's repeat visit 245 to 209 ms in one run); the
page's script \`async\`, so that the program's download and compile start as
soon as it is in. Tried and left: the tool bar and loading line hidden
until the first picture (a further 10 ms or so, but the picture would
jump as the tool bar appears under it); \`visibility: hidden\` for them (no
gain: the text is laid out all the same); the runtime module minified by
esbuild (94 to 61 KB, no gain here; the Closure Compiler's 45 KB are kept
for slow links, see below); V8's compile hint
(\`//# allFunctionsCalledOnLoad\`) on the page's script and the module (no
gain); waiting until the code's download was handed to the compiler (no
gain); a smaller runtime (the program reads and
writes its folder through emscripten's file system, so
\`-sFILESYSTEM=0\` is not possible). A third and a fourth visit are no
faster than the second. Without the service worker the drill's repeat
visit came from the 127.0.0.1 server in 162 ms against 185 ms from the
worker's cache (7 rounds): on one machine the browser's cache storage
answers more slowly than a server beside it, while over a school's network
the cache is the quicker, and it is what opens the pages offline. The start-up goals are missed: in the table's run
a first visit takes $(ratio "$ds" "$fs") (drill) and $(ratio "$ss" "$fs") (editor) times the floor page's,
goal 1.5; a repeat visit $(ratio "$dr" "$fr") and $(ratio "$sr" "$fr") times, goal 1.1. The idle-CPU
goal of the drill's sign-on screen is missed by the frames its blink costs
(about 4 a second).
EOF
)
write_section '## Browser pages' "$section"
