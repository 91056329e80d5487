#!/usr/bin/env bash
# Builds the browser pages into a folder ready to put on any web server:
#   bash scripts/build-web.sh OUTDIR
# index.html (start page), drill.html and setup.html with their .js/.wasm,
# the page scripts (web/*.js, one file for each page) and style, numbo.hlp,
# the icon and the web app manifest.
# Needs emscripten and esbuild (scripts/install-deps.sh emscripten esbuild);
# the build itself is build/web (CMake under emcmake, Release).
set -euo pipefail
cd "$(dirname "$0")/.."
(($# == 1)) || { echo "usage: $0 OUTDIR" >&2; exit 2; }
out=$1

command -v emcmake >/dev/null || bash scripts/install-deps.sh emscripten
command -v esbuild >/dev/null || bash scripts/install-deps.sh esbuild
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
cp web/index.html web/drill.html web/setup.html web/numbo.css web/manifest.webmanifest "$out/"
# Each page's script: its entry module with the modules it imports in one
# file (a page that fetched them one by one, a level of imports at a time,
# would start later), importing the program's own module as it is.
for entry in drill_page setup_page start; do
  esbuild "web/$entry.js" --bundle --format=esm --target=es2020 --minify --log-level=warning \
    --external:./numbo-drill.js --external:./numbo-setup.js --outfile="$out/$entry.js"
done
cp "$build"/numbo-drill.js "$build"/numbo-drill.wasm "$build"/numbo-setup.js "$build"/numbo-setup.wasm "$out/"
cp data/numbo.hlp data/numbo.png "$out/"
echo "build-web: pages in $out"
