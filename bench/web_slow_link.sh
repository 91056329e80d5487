# Sourced by bench/web_bench.sh --slow-link (with $build and $pages set):
# drill.html over a slow school link from four servers, into the section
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
  row precompressed 'plain static server with the precompressed copies' '<= 800 ms'
  row numbo 'numbo-server' '<= 800 ms'
  row nginx "$nginx_label" '<= 800 ms'
)
timeline=$(figure "r.numbo.requests.join('; ')")
nginx_timeline=$(figure "r.nginx.requests.join('; ')")
# The files drill.html fetches before its first picture, as the build wrote
# them: plain, gzip -9 and Brotli -q 11.
# (Before: the build of 2027-01-03 before link-time optimisation, emmalloc
# and the Closure Compiler, KB plain / gzip / Brotli.)
declare -A before=([drill.html]='3.2 / 1.1 / 0.8' [numbo.css]='5.8 / 2.0 / 1.7' [drill_page.js]='39.2 / 15.0 / 13.6'
  [numbo-drill.js]='94.7 / 23.2 / 20.6' [numbo-drill.wasm]='278.2 / 91.8 / 74.1' [numbo.hlp]='8.9 / 3.1 / 2.6'
  [numbo-setup.js]='95.3 / 23.4 / 20.8' [numbo-setup.wasm]='285.4 / 94.5 / 76.7')
sizes=$(
  echo "| file | before: plain / gzip / Brotli | now: plain / gzip / Brotli | before the drill's first picture |"
  echo "|---|---|---|---|"
  for f in drill.html numbo.css drill_page.js numbo-drill.js numbo-drill.wasm numbo.hlp numbo-setup.js numbo-setup.wasm; do
    case $f in numbo.hlp) when='before: yes; now: no' ;; numbo-setup.*) when='no (the editor)' ;; *) when=yes ;; esac
    printf '| %s | %s | %s / %s / %s | %s |\n' "$f" "${before[$f]} KB" "$(kb "$(stat -c%s "$pages/$f")" | cut -d' ' -f1)" \
      "$(kb "$(stat -c%s "$pages/$f.gz")" | cut -d' ' -f1)" "$(kb "$(stat -c%s "$pages/$f.br")")" "$when"
  done
)
echo
echo "$table"
echo
echo "$sizes"
echo "numbo-server's first visit, request by request (start-end, ms): $timeline"
echo "nginx's: $nginx_timeline"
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
the files as they are; a plain static server that sends the build's
precompressed copies (NAME.br to a browser that accepts Brotli, else
NAME.gz, else the file itself, and no cache headers: what common static
servers do when told to, such as http-server's \`--brotli --gzip\` or Caddy's
\`precompressed\`; \`startPrecompressed\` in \`bench/web_slow_link.js\`);
\`numbo-server\` on a scratch classroom; Debian's nginx serving the pages'
folder with the README's configuration. "Sent" counts the page and every
file it had in by its first picture (resource timing's transfer sizes:
bodies and headers). numbo-server's first visit, request by request
(start-end, ms): $timeline. nginx's: $nginx_timeline.

The files of the drill's first picture, and the editor's program, as built
now and before this page's last changes (the build of 2027-01-03 before
them; KB of 1024 bytes; gzip -9 and Brotli -q 11 as scripts/build-web.sh
writes them):

$sizes

What made them smaller, each measured on numbo-drill (Brotli):
- link-time optimisation of the libraries (\`-flto\`): numbo-drill.wasm
  278.2 to 251.8 KB (74.2 to 69.5 KB);
- emscripten's small allocator (\`-sMALLOC=emmalloc\`): 5.5 KB (1.5 KB) less;
- the runtime module minified by the Closure Compiler (\`--closure 1\`, the
  compiler from npm at a version of emscripten 3.1.6's time, early 2022,
  \`tools/closure\`; the names the page calls are kept by
  \`platform/web/browser/host_externs.js\`): 94.7 to 44.5 KB (20.6 to 13.4 KB);
- the help file, and from numbo-server the class's files, fetched once the
  drill wants its folder (after its first picture, or when a pupil signs
  on first) rather than beside the program's files: 2.9 KB less before the
  first picture from any server, and a further 9.5 KB from numbo-server (its
  \`/api/file/numbo.hlp\`, sent uncompressed); the editor, which opens on its
  help, still asks for it with the page.

Before them the first visit took 1008 ms from numbo-server, 969 ms from
nginx and 2582 ms from the plain server (median of 7, the same benchmark,
2027-01-03), and sent 115.7 KB before the first picture; the repeat visit
took 67 to 69 ms, as it does now (the service worker's copies, no network).
On a fast link they start no slower: \`bench/web_bench.js\` on the pages
before and after, one run after the other (2027-01-03, medians of 7): the
drill's first visit 80 and 65 ms (floor page 32 and 27 ms), the editor's
98 and 89 ms, repeat visits 72 and 61 ms, 85 and 76 ms.

The goal of 800 ms is missed by some 70 ms (the table), and for a reason
of the link: drill.html takes about 160 ms (the 150 ms latency and its
1.1 KB); then every file is asked for at once (its \`preload\` and
\`modulepreload\` links name the program's .wasm and .js, so no file waits
for another), and they take the latency again and their bytes at what the
throttled link gives, some 180 KB a second: 97.7 KB (program code 67.8,
runtime module 13.4, the page's script 13.6, the style 1.7) in some 550 ms;
the program's start once its code is in, about 20 ms. 800 ms would need
about 15 KB (Brotli) less before the first picture. Tried and left, on
numbo-drill: \`ASYNCIFY_ONLY\` naming only the functions that can reach a
wait (an indirect call matched by its type: 189 of 455 functions), 0.3 KB
less, since the waiting functions are the large ones; \`-Oz\` at the link
(with link-time optimisation the whole program is made at -Oz), 1.8 KB
less for code that starts slower (the head of \`web/web.cmake\`); \`-sWASM_BIGINT\`,
\`-sTEXTDECODER=2\` and minimum browser versions, 0.1 KB or nothing.
Not done: loading the parts of the page's script that the first picture
does not need after it (numbo-server's storage, Import and Export, as
modules of their own that esbuild splits off: tried on a copy, the page's
script 13.6 to 10.2 KB Brotli, with 0.7 KB of pieces shared with them that
would need preload links of their own), worth some 15 ms. The one part large enough is
the instrumentation of the asynchronous waits (ASYNCIFY, about 16 KB
Brotli): it goes only with waits that need none, JavaScript Promise
Integration, which emscripten 3.1.6 does not have and not every school's
browser runs, or the programs' loops rewritten to return to the page at
every wait.
EOF
)
write_section '## Browser pages over a slow link' "$section"
