#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   0. the checks that fail fast: the C++ layout (scripts/format.sh), ESLint
#      on the pages' script (scripts/lint-web.sh), the unit tests of the
#      pages' script, and clang-tidy on the libraries (scripts/tidy.sh, on
#      the configured build before it is built);
#   1. the build (optimised, Release, where some compiler warnings only
#      show) and its unit and scripted tests (ctest); the acceptance run in
#      real windows under Xvfb; the browser pages (emscripten) and their
#      acceptance run in chromium; Debian's package checker on the package
#      the acceptance run built;
#   2. every fuzz target for NUMBO_FUZZ_SECONDS (default 60) seconds;
#   3. the server's system calls under strace against its systemd unit's
#      filter;
#   4. the whole test suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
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

step "Browser pages"
bash scripts/build-web.sh build/web-pages

step "Acceptance in real windows (and the package, with the pages)"
bash tests/acceptance/run.sh --web-pages build/web-pages build/test

step "Acceptance in the browser"
bash tests/browser/run.sh --pages build/web-pages build/test

step "Debian package checks"
bash tests/package/lintian.sh

step "Fuzzing"
bash fuzz/run.sh "${NUMBO_FUZZ_SECONDS:-60}"

step "The server's system calls against its unit's sandbox"
bash tests/package/syscalls.sh build/test

step "Tests with AddressSanitizer and UndefinedBehaviorSanitizer"
configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DNUMBO_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build/sanitize

step "All passed"
