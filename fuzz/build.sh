#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/*_fuzz.cpp, with the libraries they
# use, in a clang build with AddressSanitizer and UndefinedBehaviorSanitizer:
# NUMBO_FUZZ_BUILD (default build/fuzz), configured here when it is not yet
# (without the tests). A build configured beforehand with -DNUMBO_FUZZ=ON, as
# the test command's sanitizer build is, is used as it is. Builds running at
# the same time wait for each other.
#
#   bash fuzz/build.sh            # all targets
#   bash fuzz/build.sh help_file  # only fuzz/help_file_fuzz.cpp's program
#
# CXX overrides the compiler of a new build (default clang++-14, else clang++).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${NUMBO_FUZZ_BUILD:-$root/build/fuzz}"
mkdir -p "$build"
exec 9>"$build/.fuzz-build.lock"
flock 9

if [[ ! -f $build/CMakeCache.txt ]]; then
  if [[ -z "${CXX:-}" ]]; then
    if command -v clang++-14 >/dev/null; then CXX=clang++-14; else CXX=clang++; fi
  fi
  CXX=$CXX cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DNUMBO_SANITIZE=ON -DNUMBO_FUZZ=ON -DNUMBO_TESTS=OFF -DNUMBO_WINDOW=OFF >/dev/null
fi
grep -q '^NUMBO_FUZZ:BOOL=ON' "$build/CMakeCache.txt" ||
  { echo "fuzz/build.sh: $build is not configured with -DNUMBO_FUZZ=ON" >&2; exit 2; }

targets=()
if (( $# > 0 )); then
  for name in "$@"; do
    [[ -f $root/fuzz/${name%_fuzz}_fuzz.cpp ]] || { echo "fuzz/build.sh: no fuzz/${name%_fuzz}_fuzz.cpp" >&2; exit 1; }
    targets+=("${name%_fuzz}_fuzz")
  done
else
  for src in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 4)" --target "${targets[@]}"
