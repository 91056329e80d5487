#!/usr/bin/env bash
# Builds every fuzz/*_fuzz.cpp into a libFuzzer program build/fuzz/<name>_fuzz.
#
# The program code (every .cpp of the code folders except main.cpp) is
# compiled with clang++ -fsanitize=fuzzer-no-link,address,undefined into a
# library kept under a digest of the code's contents, so a change anywhere in
# the code (headers included) builds it afresh and an unchanged tree reuses
# it; each target links what it uses from it. Builds running at the same time
# wait for each other.
#
#   bash fuzz/build.sh            # all targets
#   bash fuzz/build.sh help_file  # only fuzz/help_file_fuzz.cpp
#
# CXX overrides the compiler (default clang++-14, else clang++).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/fuzz"
mkdir -p "$out"
exec 9>"$out/.build.lock"
flock 9

if [[ -z "${CXX:-}" ]]; then
  if command -v clang++-14 >/dev/null; then CXX=clang++-14; else CXX=clang++; fi
fi
common=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I"$root"
        -fsanitize=address,undefined -fno-sanitize-recover=all)
# Folders whose code the targets may use; a folder that does not exist yet is skipped.
code_dirs=()
for dir in folder cp437 calendar platform platform/host platform/headless toolkit profile drill setup report server; do
  [[ -d "$root/$dir" ]] && code_dirs+=("$dir")
done

sources=()
for dir in "${code_dirs[@]}"; do
  for src in "$root/$dir"/*.cpp; do
    [[ -e "$src" && "$(basename "$src")" != main.cpp ]] && sources+=("$src")
  done
done

digest="$(cd "$root" && {
  find "${code_dirs[@]}" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) -type f | LC_ALL=C sort | xargs sha1sum
  echo "$CXX ${common[*]}"
  "$CXX" --version
} | sha1sum | cut -c1-16)"
objdir="$out/obj-$digest"
lib="$objdir/libnumbo_fuzz.a"

if [[ ! -f "$lib" ]]; then
  rm -rf "$out"/obj-*
  mkdir -p "$objdir"
  jobs="$(nproc 2>/dev/null || echo 4)"
  objects=()
  pids=()
  for src in "${sources[@]}"; do
    rel="${src#"$root"/}"
    obj="$objdir/${rel//\//_}.o"
    objects+=("$obj")
    "$CXX" "${common[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj" &
    pids+=($!)
    while (( $(jobs -rp | wc -l) >= jobs )); do wait -n; done
  done
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  (( failed == 0 )) || { echo "fuzz/build.sh: compiling the program code failed" >&2; exit 1; }
  ar qc "$lib.tmp" "${objects[@]}"
  ranlib "$lib.tmp"
  mv "$lib.tmp" "$lib"
fi

targets=()
if (( $# > 0 )); then
  for name in "$@"; do targets+=("$root/fuzz/${name%_fuzz}_fuzz.cpp"); done
else
  targets=("$root"/fuzz/*_fuzz.cpp)
fi
for target in "${targets[@]}"; do
  [[ -f "$target" ]] || { echo "fuzz/build.sh: no $target" >&2; exit 1; }
  name="$(basename "$target" .cpp)"
  echo "building $name"
  "$CXX" "${common[@]}" -fsanitize=fuzzer "$target" "$lib" -lz -lsodium -lbrotlidec -o "$out/$name.tmp"
  mv "$out/$name.tmp" "$out/$name"
done
