#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   0. the checks that fail fast: the C++ layout (scripts/format.sh), ESLint
#      on the pages' script (scripts/lint-web.sh), the unit tests of the
#      pages' script, and clang-tidy on the libraries (scripts/tidy.sh, on
#      the configured build before it is built);
#   1. the build (optimised, Release, where some compiler warnings only
#      show) and its unit and scripted tests (ctest); the Debian package made
#      from that build, with the browser pages (emscripten); the acceptance
#      run in real windows under Xvfb and of the pages in chromium; Debian's
#      package checker on the package;
#   2. the server's system calls under strace against its systemd unit's
#      filter;
#   3. every fuzz target for NUMBO_FUZZ_SECONDS (default 60) seconds;
#   4. the whole test suite again with AddressSanitizer and
#      UndefinedBehaviorSanitizer.
# The fuzz targets and the sanitizer tests come from one clang build, which
# is made at idle priority from the end of the first tests on: the steps
# after them mostly wait for the programs, the windows and the browser, and
# leave the processors free. (The first tests run alone: some time saves
# that wait for the disk, which a build's writing slows.)
#
#   bash scripts/test.sh           everything (what CI runs)
#   bash scripts/test.sh --quick   step 0, the normal build and its tests
#                                  (ctest) only: the developer's loop
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
case "${1:-}" in
  --quick) quick=true ;;
  "") ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
# Test tools: clang for the fuzzers, Xvfb, xdotool and ImageMagick for the
# window runs, Chromium for the report's browser check and the pages,
# emscripten, esbuild and brotli for the pages, node for the pages' script; dpkg-dev,
# lintian and systemd (systemd-analyze) for the Debian package, strace to
# check the server's system calls against its unit's filter; nginx to run
# the classroom server behind a reverse proxy; clang-format and clang-tidy
# for the checks of step 0 (ESLint comes from npm, which comes with nodejs
# here; scripts/lint-web.sh installs npm where it does not).
bash scripts/install-deps.sh clang libclang-rt-14-dev xvfb xdotool imagemagick chromium emscripten esbuild brotli nodejs \
  dpkg-dev lintian systemd strace curl nginx clang-format-14 clang-tidy-14

jobs=$(nproc)
export SDL_AUDIODRIVER=dummy

configure() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DNUMBO_WERROR=ON "$@" >/dev/null
}

configure_and_build() {
  configure "$@"
  cmake --build "$1" -j "$jobs"
}

# Each step's header says when it began, so that a slow step shows in the log.
step() {
  echo "== $1 == (at $((SECONDS / 60))m$((SECONDS % 60))s)"
}

run_ctest() {
  (cd "$1" && SDL_VIDEODRIVER=dummy ctest --output-on-failure -j "$jobs")
}

step "Layout of the C++ files (clang-format)"
bash scripts/format.sh --check

step "The pages' script: ESLint"
bash scripts/lint-web.sh

step "The pages' script (node:test)"
node --test tests/webjs/

step "Libraries (clang-tidy)"
configure build/test -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
bash scripts/tidy.sh build/test

step "Build"
cmake --build build/test -j "$jobs"

step "Tests"
run_ctest build/test
if $quick; then exit 0; fi

# The sanitizers' build: clang, because its sanitizers also make the fuzz
# targets; unoptimised, which builds quicker, but for the libraries the
# fuzzers run (see numbo_library).
sanitize_log=build/sanitize-build.log
step "The sanitizers' build, at idle priority from now on (log: $sanitize_log)"
if command -v clang++-14 >/dev/null; then clang=clang++-14; else clang=clang++; fi
# A folder configured before by another compiler is made afresh.
grep -qs '^NUMBO_FUZZ:BOOL=ON' build/sanitize/CMakeCache.txt || rm -rf build/sanitize
CXX=$clang configure build/sanitize -DCMAKE_BUILD_TYPE=Debug -DNUMBO_SANITIZE=ON -DNUMBO_FUZZ=ON
idle=(nice -n 19)
if chrt --idle 0 true 2>/dev/null; then idle=(chrt --idle 0 "${idle[@]}"); fi
if ionice -c 3 true 2>/dev/null; then idle+=(ionice -c 3); fi
# A session of its own, so that a step failing below ends the whole build.
# Where the kernel shares the processors between sessions first (autogroup),
# the new session's share is made the least too, or it would get half.
setsid -w bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null || true; exec "$@"' idle-build \
  "${idle[@]}" cmake --build build/sanitize -j "$jobs" >"$sanitize_log" 2>&1 &
sanitize_build=$!
trap 'kill -- -"$sanitize_build" 2>/dev/null || true' EXIT

step "Browser pages"
bash scripts/build-web.sh build/web-pages

step "The Debian package, from the build, with the pages"
# The packager's own configuration (no warnings as errors, no tests) must
# still configure; its programs are the ones just built and tested.
cmake -S . -B build/pkg -DCMAKE_BUILD_TYPE=Release -DNUMBO_TESTS=OFF -DNUMBO_WEB_PAGES="$PWD/build/web-pages" >/dev/null
configure build/test -DNUMBO_WEB_PAGES="$PWD/build/web-pages"
rm -f build/test/numbo_*.deb
(cd build/test && cpack -G DEB >/dev/null)
deb=$(ls build/test/numbo_*.deb)
echo "$deb"

step "Acceptance in real windows (and the package)"
bash tests/acceptance/run.sh --deb "$deb" --web-pages build/web-pages build/test

step "Acceptance in the browser"
bash tests/browser/run.sh --pages build/web-pages build/test

step "Debian package checks"
bash tests/package/lintian.sh "$deb"

step "The server's system calls against its unit's sandbox"
bash tests/package/syscalls.sh build/test

step "The sanitizers' build, finished"
if ! wait "$sanitize_build"; then
  tail -n 40 "$sanitize_log"
  echo "test: the sanitizers' build failed (all of it in $sanitize_log)" >&2
  exit 1
fi
trap - EXIT
tail -n 1 "$sanitize_log"

step "Fuzzing"
NUMBO_FUZZ_BUILD=build/sanitize bash fuzz/run.sh "${NUMBO_FUZZ_SECONDS:-60}"

step "Tests with AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build/sanitize

step "All passed"
