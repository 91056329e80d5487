#!/usr/bin/env bash
# Benchmark (not a test): the browser pages in Debian's headless chromium.
# Prints a table and writes it into the "Browser pages" section of
# docs/benchmarks.md, leaving the other sections as they are.
#
#   bash bench/web_bench.sh [BUILD_DIR]
#
# BUILD_DIR holds numbo-headless (default: builds build/bench-web-native);
# the pages are built into build/bench-web-pages by scripts/build-web.sh.
#
# What is measured, and how (bench/web_bench.js):
# - transfer size: each program's .js and .wasm, and the whole page (.html,
#   .css, .js, .wasm), plain and gzip -9 (as a server compresses them);
# - start-up: from the start of the navigation to the frame that shows the
#   first picture that is not black, by the page's own clock
#   (performance.now()), median of 7 fresh contexts each (first visit), and
#   of a second visit in each context once the pages' service worker has
#   kept their files (repeat visit), beside bench/web/floor.html, a page that
#   only paints its canvas, in the same run; with the steps before the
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

if (($#)); then
  build=$(realpath "$1")
else
  build=$PWD/build/bench-web-native
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNUMBO_TESTS=OFF -DNUMBO_WINDOW=OFF >/dev/null
  cmake --build "$build" -j 4 --target numbo-headless >/dev/null
fi
pages=$PWD/build/bench-web-pages
rm -rf "$pages"
bash scripts/build-web.sh "$pages" >/dev/null
[[ -x /usr/bin/chromium ]] || bash scripts/install-deps.sh chromium
(cd tests/browser && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

echo "bench: measuring (about 3 minutes)"
json=$(node bench/web_bench.js "$pages" "$build/numbo-headless" "$(getconf CLK_TCK)")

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
| first picture, first visit (median of 7) | <= 1.5 x floor | $(printf '%.0f' "$ds") ms ($(ratio "$ds" "$fs") x) | $(printf '%.0f' "$ss") ms ($(ratio "$ss" "$fs") x) | floor page: $(printf '%.0f' "$fs") ms |
| first picture, repeat visit (median of 7) | <= 1.1 x floor's repeat | $(printf '%.0f' "$dr") ms ($(ratio "$dr" "$fr") x) | $(printf '%.0f' "$sr") ms ($(ratio "$sr" "$fr") x) | floor page: $(printf '%.0f' "$fr") ms |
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
  \`numbo.hlp\` (9 KB, 3 KB gzip) is fetched beside them.
- *first picture*: from the start of the navigation to the frame that shows
  the sign-on screen (drill.html) or the opening help (setup.html), by
  \`performance.now()\` in the page, each start in a fresh browser context
  (empty storage, nothing cached); the floor is \`bench/web/floor.html\`, a
  page that only paints its canvas. The repeat visit is a second page of
  the same context, once the pages' service worker holds their files (the
  floor page, without a worker, as the browser's HTTP cache has it). The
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

Where the start-up time goes (the steps above and traces of single
starts, 2026-12-18, on a machine shared with other work, its load changing
from run to run; the ratios, each beside the floor page of the same run,
are what to compare). The pages' files are all in 40-50 ms after the floor
page's. On a repeat visit the browser now answers them from the worker's
cache itself (the worker's routes, \`InstallEvent.addRoutes\`), without
starting the worker and asking it: in one A/B run of 6 rounds the drill's
repeat visit went from 245 to 209 ms beside a floor of 95-98 ms (2.5 to
2.2 times). The page's script is \`async\`, so that it starts the
program's download and compile as soon as it is in rather than after the
page's first layout; beside the run before these changes (2.6 and 3.3
times the floor's), two runs of the day gave 2.3-2.4 (drill) and 2.5-2.6
(editor), a gain near the noise of a loaded machine for the drill. Where
the rest goes, by traces of the drill's first visit: the first layout of
any text (the loading line, the tool bar) costs the renderer 20-60 ms,
which the floor page, a bare canvas, never pays (with the tool bar and
loading line hidden it left the start); evaluating the page's script and making
the page 25-35 ms; the program's module, its instantiation and the runtime
until main 20-40 ms (WebAssembly is compiled lazily, so the compile itself
is small); the first screen 15-25 ms, and on the editor's first visit the
creation of its IndexedDB database, lock and first list (about 80 ms). All
of it is main-thread work in turn, which the floor page does not have.
Tried and left: making the page wait until the code's download was handed
to the compiler (no gain in 9 rounds); a smaller runtime (the program reads
and writes its folder through emscripten's file system, so
\`-sFILESYSTEM=0\` is not possible; \`-sENVIRONMENT=web\` and
\`-sDYNAMIC_EXECUTION=0\` were already set). The start-up goals are still
missed: in the table's run a first visit takes 2.35 (drill) and 2.6
(editor) times the floor page's, goal 1.5, about 100 and 130 ms over; a
repeat visit 2.0 and 2.2 times, goal 1.1, about 100 and 125 ms over. The idle-CPU
goal of the drill's sign-on screen is missed by the frames its blink costs
(about 4 a second).
EOF
)
write_section '## Browser pages' "$section"
