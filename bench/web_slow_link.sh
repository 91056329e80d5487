# Sourced by bench/web_bench.sh --slow-link (with $build and $pages set):
# drill.html over a slow school link from three servers, into the section
# "Browser pages over a slow link" of docs/benchmarks.md.
[[ -x /usr/bin/chromium ]] || bash scripts/install-deps.sh chromium
command -v nginx >/dev/null || bash scripts/install-deps.sh nginx
# nginx's brotli_static, where Debian has it (the figures say which ran).
[[ -f /usr/lib/nginx/modules/ngx_http_brotli_static_module.so ]] ||
  bash scripts/install-deps.sh libnginx-mod-http-brotli-static || true
(cd tests/browser && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

echo "bench: measuring drill.html over a slow link (about 2 minutes)"
json=$(node bench/web_slow_link.js "$pages" "$build/numbo-server")
figure() { node -e "const r = JSON.parse(process.argv[1]); console.log(eval(process.argv[2]))" "$json" "$1"; }
kb() { awk -v b="$1" 'BEGIN {printf "%.1f KB", b / 1024}'; }
machine="$(nproc)-core $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1), load average $(cut -d' ' -f1 /proc/loadavg)"
chromium_version=$(/usr/bin/chromium --version 2>/dev/null | head -n1)
row() { # NAME LABEL FIRST_GOAL
  printf '| %s | %s | %s ms (%s) | about 50 ms | %s ms (%s) | %s | %s |\n' "$2" "$3" "$(figure "r.$1.first")" \
    "$(figure "r.$1.firstRuns.join(', ')")" "$(figure "r.$1.repeat")" "$(figure "r.$1.repeatRuns.join(', ')")" \
    "$(kb "$(figure "r.$1.bytes")")" "$(figure "r.$1.encodings.join(', ')")"
}
if [[ $(figure 'r.nginxBrotli') == true ]]; then nginx_label='nginx, gzip_static + brotli_static'; else
  nginx_label='nginx, gzip_static (no brotli_static module)'; fi
table=$(
  echo "| server | first visit: goal | first visit (median of 7; runs) | repeat visit: goal | repeat visit (median of 7; runs) | sent before the first picture | Content-Encoding |"
  echo "|---|---|---|---|---|---|---|"
  row plain 'plain web server, nothing compressed' '(none; 2.4 s before)'
  row numbo 'numbo-server' '<= 800 ms'
  row nginx "$nginx_label" '<= 800 ms'
)
timeline=$(figure "r.numbo.requests.join('; ')")
echo
echo "$table"
echo "numbo-server's first visit, request by request (start-end, ms): $timeline"
echo "raw: $json"

section=$(
  cat <<EOF
## Browser pages over a slow link

drill.html from \`scripts/build-web.sh\` over a slow school link, in Debian's
headless chromium ($chromium_version): the page's network throttled with CDP
\`Network.emulateNetworkConditions\` (1.6 Mbit/s down and up, 150 ms latency
per request), the first picture (the sign-on screen) by the page's clock,
from the start of the navigation.

\`\`\`sh
bash bench/web_bench.sh --slow-link   # builds the pages, numbo-headless and numbo-server; needs chromium, emscripten, nginx
\`\`\`

Measured on $(date +%Y-%m-%d), $machine.

$table

The first visit is a fresh browser context (nothing cached); the repeat
visit a second page of it once the pages' service worker holds their
files. The servers: \`tests/browser/support.js\`'s plain server, which sends
the files as they are; \`numbo-server\` on a scratch classroom; Debian's
nginx serving the pages' folder with the README's configuration. "Sent"
counts the page and every file it had in by its first picture (resource
timing's transfer sizes: bodies and headers). numbo-server's first visit,
request by request (start-end, ms): $timeline.

Every file is asked for as soon as drill.html is in (its \`preload\` and
\`modulepreload\` links name the program's .wasm and .js and the help file,
so no file waits for another): the program's code, the largest file, ends
the download, and the first picture follows it by some 20 ms. The link makes
the floor: the page (about 160 ms), the latency of its files' requests
(150 ms) and their bytes at 200 KB a second (about 115 KB with the Brotli
copies: 580 ms), some 900 ms in all. The 800 ms goal needs about 25 KB
(Brotli) less before the first picture; the program's code is 74 KB of it,
and the asynchronous-wait instrumentation (ASYNCIFY) 16 KB of that.
numbo-server's page also reads the class folder's help (\`/api/file/numbo.hlp\`,
9 KB, sent uncompressed) while the program's code comes in, which is most
of the 40 ms it is behind nginx.

The program's size, measured by hand on 2027-01-03 (emscripten 3.1.6;
numbo-drill.wasm, plain and Brotli -q 11, KB of 1024 bytes): as built before, -O2 with
ASYNCIFY, 293.8 KB (76.3 KB); without any instrumentation
(\`-sASYNCIFY_ONLY\` naming no function, which does not run) 191.3 KB
(60.6 KB), so ASYNCIFY costs 102.5 KB (15.7 KB); with
\`-sASYNCIFY_IGNORE_INDIRECT\` 192.2 KB, nearly none instrumented: the waits
are reached through virtual calls and exception landing pads (\`invoke_*\`),
so a list of the waiting paths (\`ASYNCIFY_ONLY\`, \`ASYNCIFY_ADD\`) would
have to name nearly every function of the programs' loops. Kept:
\`ASYNCIFY_REMOVE\` for the C library's stdio and the C++ runtime's type and
allocation helpers, which call through pointers but never into the page:
278.2 KB (74.1 KB); numbo-setup.wasm 303.0 to 285.4 KB (78.8 to 76.7 KB).
Tried and left: -Oz, 322.9 KB (78.7 KB; with the instrumentation -O2 is
the smaller); binaryen's \`wasm-opt -Oz\` over the -O2 program, 287.9 KB
(75.6 KB), 0.7 KB Brotli for code that runs slower at start; the runtime
module minified by esbuild, 20.6 to 17.1 KB Brotli (no gain on a fast link,
see above; about 18 ms here).
EOF
)
write_section '## Browser pages over a slow link' "$section"
