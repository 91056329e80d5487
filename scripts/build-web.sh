#!/usr/bin/env bash
# Builds the browser pages into a folder ready to put on any web server:
#   bash scripts/build-web.sh OUTDIR
# index.html (start page), drill.html and setup.html with their .js/.wasm,
# the page scripts (web/*.js, one file for each page) and style, numbo.hlp,
# the icons, the web app manifest and the service worker for offline use, and
# numbo-web.list, the list of those files, which numbo-server serves alone;
# beside each file its gzip -9 and Brotli copies (NAME.gz, NAME.br), which
# numbo-server and nginx (gzip_static, brotli_static) send to a browser that
# accepts them instead of compressing per request.
# Needs emscripten, esbuild and brotli (scripts/install-deps.sh emscripten
# esbuild brotli), and npm for the Closure Compiler (tools/closure, installed
# here); the build itself is build/web (CMake under emcmake, Release).
set -euo pipefail
cd "$(dirname "$0")/.."
(($# == 1)) || { echo "usage: $0 OUTDIR" >&2; exit 2; }
out=$1

command -v emcmake >/dev/null || bash scripts/install-deps.sh emscripten
command -v esbuild >/dev/null || bash scripts/install-deps.sh esbuild
command -v brotli >/dev/null || bash scripts/install-deps.sh brotli
command -v npm >/dev/null || bash scripts/install-deps.sh nodejs npm
# The Closure Compiler that minifies the programs' modules (web/web.cmake),
# from tools/closure's package-lock.json, installed again only when the lock
# file changed; emscripten runs the one EM_CLOSURE_COMPILER names.
stamp=tools/closure/node_modules/.installed-from-lock
if ! cmp -s tools/closure/package-lock.json "$stamp" 2>/dev/null; then
  (cd tools/closure && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
  cp tools/closure/package-lock.json "$stamp"
fi
export EM_CLOSURE_COMPILER=$PWD/tools/closure/node_modules/.bin/google-closure-compiler
# emscripten's tools find their JavaScript helpers through NODE_PATH; its
# frozen system-library cache must stay where the package put it.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
unset EM_CACHE

build=build/web
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
jobs=$(nproc)
((jobs > 4)) && jobs=4
cmake --build "$build" -j "$jobs" --target numbo-drill numbo-setup

mkdir -p "$out"
# The build's name, from everything the pages are made of: drill.html names
# it, and so do its script, style, program and code, so that the page can
# tell when a browser's cache gave it parts of two builds (web/one_build.js).
build_id=$(cat "$build"/numbo-drill.js "$build"/numbo-drill.wasm "$build"/numbo-setup.js "$build"/numbo-setup.wasm \
  web/*.js web/*.html web/numbo.css | sha256sum | cut -c1-20)
cp web/index.html web/live.html web/manifest.webmanifest "$out/"
{ cat web/numbo.css; printf ':root {\n  --numbo-build: "%s";\n}\n' "$build_id"; } >"$out/numbo.css"
# Each page's script: its entry module with the modules it imports in one
# file (a page that fetched them one by one, a level of imports at a time,
# would start later), importing the program's own module as it is.
for entry in drill_page setup_page start live; do
  esbuild "web/$entry.js" --bundle --format=esm --target=es2020 --minify --log-level=warning \
    "--define:NUMBO_BUILD=\"$build_id\"" --external:./numbo-drill.js --external:./numbo-setup.js --outfile="$out/$entry.js"
done
# The program's module names its build in an export of its own, its code in
# a custom section "numbo-build" put at its end (which changes nothing else).
for program in numbo-drill numbo-setup; do
  { cat "$build/$program.js"; printf '\nexport const build = "%s";\n' "$build_id"; } >"$out/$program.js"
  node -e '
    const fs = require("fs");
    const [from, to, build] = process.argv.slice(1);
    const leb = (n) => { const bytes = []; do { let b = n & 0x7f; n >>>= 7; if (n) b |= 0x80; bytes.push(b); } while (n); return bytes; };
    const name = Buffer.from("numbo-build"), payload = Buffer.from(build);
    const body = Buffer.concat([Buffer.from(leb(name.length)), name, payload]);
    fs.writeFileSync(to, Buffer.concat([fs.readFileSync(from), Buffer.from([0, ...leb(body.length)]), body]));
  ' "$build/$program.wasm" "$out/$program.wasm" "$build_id"
done
# drill.html and setup.html from one template, web/program.html: @program@ and
# @Program@ are the program's name, @other@ and @other_label@ the tool bar's
# link to the other page; a line that is only @head@, @panels@ or @tools@
# becomes web/PROGRAM_head.html, web/PROGRAM_panels.html or
# web/PROGRAM_tools.html, or goes if there is none; a line that is only
# @code@ becomes the program's code (CODE, its .wasm as written above) in a
# data block the page's script reads (web/loader.js's codeFromText) and that
# names the file, which the offline worker keeps from it, or goes.
# drill.html carries its code: over a slow link the code then comes with the
# page, in the time the browser would otherwise spend waiting for the answer
# to a second request (docs/benchmarks.md, the slow link).
page() { # PROGRAM Program OTHER OTHER_LABEL CODE (and the build's name)
  node --input-type=module -e '
    import fs from "node:fs";
    import path from "node:path";
    import { codeAsText } from "./web/loader.js";
    const [program, Program, other, otherLabel, code, build, out] = process.argv.slice(1);
    const part = (name) => {
      const file = `web/${program}_${name}.html`;
      return fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "";
    };
    const names = { program, Program, other, other_label: otherLabel, build };
    const carried = () => (code ? `<script type="application/x-numbo-code" id="program-code" data-file="${path.basename(code)}">` +
      `${codeAsText(fs.readFileSync(code))}</script>\n` : "");
    const html = fs.readFileSync("web/program.html", "utf8")
      .replace(/^@head@\n/m, () => part("head"))
      .replace(/^@panels@\n/m, () => part("panels"))
      .replace(/^@tools@\n/m, () => part("tools"))
      .replace(/@(\w+)@/g, (all, name) => {
        if (name === "code") return all;
        if (!(name in names)) throw new Error(`web/program.html: unknown ${all}`);
        return names[name];
      })
      .replace(/^@code@\n/m, carried); // last: nothing in the code is replaced
    fs.writeFileSync(out, html);
  ' "$@" "$build_id" "$out/$1.html"
}
page drill Drill setup Teacher "$out/numbo-drill.wasm"
page setup Setup drill Pupil ""
# The icons for an installed app are data/numbo.png scaled up pixel for pixel
# (convert data/numbo.png -filter point -resize 192x192 -strip data/numbo-192.png); the maskable one has
# the picture in its middle half, inside the circle a launcher may cut out (convert data/numbo.png -filter
# point -resize 256x256 -background '#0000aa' -gravity center -extent 512x512 -strip data/numbo-maskable-512.png).
cp data/numbo.hlp data/numbo.png data/numbo-192.png data/numbo-512.png data/numbo-maskable-512.png "$out/"

# The service worker that keeps the pages for offline use: it names every
# file above and their version, a hash of them all, so that a new build is a
# new worker and reaches the browsers that have the pages (web/offline.js).
files=(index.html drill.html setup.html live.html numbo.css manifest.webmanifest drill_page.js setup_page.js start.js live.js
  numbo-drill.js numbo-drill.wasm numbo-setup.js numbo-setup.wasm numbo.hlp numbo.png numbo-192.png numbo-512.png numbo-maskable-512.png)
version=$(cd "$out" && for f in "${files[@]}"; do printf '%s\n' "$f"; sha256sum <"$f"; done | sha256sum | cut -c1-20)
list=$(printf '"%s",' "${files[@]}")
esbuild web/service_worker.js --bundle --format=iife --target=es2020 --minify --log-level=warning \
  "--define:NUMBO_VERSION=\"$version\"" "--define:NUMBO_FILES=[${list%,}]" --outfile="$out/service_worker.js"
# The list of the pages' files: numbo-server serves these and nothing else
# of the folder.
printf '%s\n' "${files[@]}" service_worker.js >"$out/numbo-web.list"
# The compressed copies, for the files that shrink (the pictures are
# compressed already); a copy of an earlier build that did not shrink goes.
for f in "${files[@]}" service_worker.js; do
  case $f in *.png) rm -f "$out/$f.gz" "$out/$f.br"; continue ;; esac
  gzip -9 -n -c "$out/$f" >"$out/$f.gz"
  brotli -q 11 -f -o "$out/$f.br" "$out/$f"
  touch -r "$out/$f" "$out/$f.gz" "$out/$f.br"
done
echo "build-web: pages in $out (version $version)"
