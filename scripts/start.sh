#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts numbo-drill in a
# window, in a classroom folder that holds the help file (default: classroom/
# beside this checkout; NUMBO_DIR chooses another).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNUMBO_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

program=${1:-drill}
classroom=${NUMBO_DIR:-$PWD/classroom}
mkdir -p "$classroom"
[ -e "$classroom/numbo.hlp" ] || cp data/numbo.hlp "$classroom/numbo.hlp"
binary=$PWD/build/release/numbo-$program
cd "$classroom"
exec "$binary"
