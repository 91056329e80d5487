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
  row plain 'plain web server, nothing compressed' '(none; 2.1 s before)'
  row precompressed 'plain static server with the precompressed copies' '<= 800 ms'
  row numbo 'numbo-server' '<= 800 ms'
  row nginx "$nginx_label" '<= 800 ms'
)
timeline=$(figure "r.numbo.requests.join('; ')")
nginx_timeline=$(figure "r.nginx.requests.join('; ')")
# The files drill.html fetches before its first picture, as the build wrote
# them: plain, gzip -9 and Brotli -q 11.
# (Before: the build of 2027-01-03 before drill.html carried its code, KB
# plain / gzip / Brotli.)
declare -A before=([drill.html]='3.2 / 1.1 / 0.8' [numbo.css]='7.1 / 2.3 / 1.9' [drill_page.js]='40.6 / 15.5 / 14.1'
  [numbo-drill.js]='44.5 / 14.9 / 13.3' [numbo-drill.wasm]='246.9 / 83.7 / 68.1' [numbo.hlp]='8.9 / 3.1 / 2.6'
  [numbo-setup.js]='44.9 / 15.0 / 13.5' [numbo-setup.wasm]='259.7 / 86.8 / 70.4')
sizes=$(
  echo "| file | before: plain / gzip / Brotli | now: plain / gzip / Brotli | before the drill's first picture |"
  echo "|---|---|---|---|"
  for f in drill.html numbo.css drill_page.js numbo-drill.js numbo-drill.wasm numbo.hlp numbo-setup.js numbo-setup.wasm; do
    case $f in
      numbo.hlp) when='no' ;;
      numbo-drill.wasm) when='before: yes; now: no (drill.html carries it; the offline copy)' ;;
      numbo-setup.*) when='no (the editor)' ;;
      *) when=yes ;;
    esac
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
now and before drill.html carried its code (the build of 2027-01-03 before
it; KB of 1024 bytes; gzip -9 and Brotli -q 11 as scripts/build-web.sh
writes them):

$sizes

drill.html carries the drill's code (\`scripts/build-web.sh\` writes
numbo-drill.wasm into it as the text of a data block, one character a
byte; \`web/loader.js\`), since the link, not the bytes, was what kept the
first visit over 800 ms: drill.html took about 160 ms (the latency and its
1.1 KB), then every file was asked for at once, and the link stood idle for
another 150 ms of latency before their 97.7 KB came, at some 180 KB a
second, in some 530 ms. Now the code comes in drill.html's own answer, from
the first round trip on, while the page's script, the runtime module and
the style are asked for; the text costs 3.1 KB more than the code file in
Brotli (72.1 KB for page and code, against 0.8 and 68.1 KB), 5.7 KB more in
gzip, and 51 KB more sent as it is. Under the pages'
Content-Security-Policy, which allows no inline script, a page can carry no
script this way, but WebAssembly compiles from any bytes. The offline worker keeps drill.html
without the code, and the code as numbo-drill.wasm, made from the page
rather than fetched a second time: a repeat visit compiles that file as
streamed, which the browser keeps compiled, rather than bytes it would
compile at every visit (that took 73 to 77 ms against 61 to 71, median of
3). The editor still fetches its code.
Measured one after the other on the pages before and after (2027-01-03,
median of 3 first visits): numbo-server 876 to 733 ms, nginx 865 to 728 ms,
the plain server with the precompressed copies 871 to 735 ms, the plain
server with nothing compressed 2125 to 2211 ms (its 51 KB more); repeat
visits 61 to 71 ms before, 61 to 64 ms after. On a fast link
(\`bench/web_bench.js\` on the pages before and after, one run after the
other, 2027-01-03, medians of 7) the drill's first visit takes 65 and 70 ms
(floor page 27 ms both): drill.html's 298 KB are in 5 ms later, and the code
is compiled once the page is whole rather than while it streams; its repeat
visit 66 and 64 ms; the editor, which is as it was, 90 and 91 ms.

Earlier changes, each measured on numbo-drill (Brotli):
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
2027-01-03), and sent 115.7 KB before the first picture. Tried and left, on
numbo-drill: \`ASYNCIFY_ONLY\` naming only the functions that can reach a
wait (an indirect call matched by its type: 189 of 455 functions), 0.3 KB
less, since the waiting functions are the large ones; \`-Oz\` at the link
(with link-time optimisation the whole program is made at -Oz), 1.8 KB
less for code that starts slower (the head of \`web/web.cmake\`); \`-sWASM_BIGINT\`,
\`-sTEXTDECODER=2\` and minimum browser versions, 0.1 KB or nothing.
Not done: loading the parts of the page's script that the first picture
does not need after it (numbo-server's storage, Import and Export, as
modules of their own that esbuild splits off: tried on a copy, the page's
script 13.6 to 10.2 KB Brotli), worth some 15 ms more.
EOF
)
write_section '## Browser pages over a slow link' "$section"
