#!/usr/bin/env bash
# Builds the browser pages into a folder ready to put on any web server:
#   bash scripts/build-web.sh OUTDIR
# index.html (start page), drill.html and setup.html with their .js/.wasm,
# the page scripts (web/*.js) and style, numbo.hlp, the icon and the web app
# manifest.
# Needs emscripten (scripts/install-deps.sh emscripten); the build itself is
# build/web (CMake under emcmake, Release).
set -euo pipefail
cd "$(dirname "$0")/.."
(($# == 1)) || { echo "usage: $0 OUTDIR" >&2; exit 2; }
out=$1

command -v emcmake >/dev/null || bash scripts/install-deps.sh emscripten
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
# The pages and their scripts (ES modules; each page loads one, which imports
# the rest and the program's numbo-drill.js or numbo-setup.js).
cp web/index.html web/drill.html web/setup.html web/numbo.css web/manifest.webmanifest web/*.js "$out/"
cp "$build"/numbo-drill.js "$build"/numbo-drill.wasm "$build"/numbo-setup.js "$build"/numbo-setup.wasm "$out/"
cp data/numbo.hlp data/numbo.png "$out/"
echo "build-web: pages in $out"
