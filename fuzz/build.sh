#!/usr/bin/env bash
# Builds every fuzz/*_fuzz.cpp into a libFuzzer program build/fuzz/<name>_fuzz.
#
# The program code (every .cpp of the code folders except main.cpp) is
# compiled once with clang++ -fsanitize=fuzzer-no-link,address,undefined into
# build/fuzz/libnumbo_fuzz.a; each target links what it uses from it.
#
#   bash fuzz/build.sh            # all targets
#   bash fuzz/build.sh help_file  # only fuzz/help_file_fuzz.cpp
#
# CXX overrides the compiler (default clang++-14, else clang++).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/fuzz"
objdir="$out/obj"
mkdir -p "$objdir"

if [[ -z "${CXX:-}" ]]; then
  if command -v clang++-14 >/dev/null; then CXX=clang++-14; else CXX=clang++; fi
fi
common=(-std=c++20 -g -O1 -fno-omit-frame-pointer -I"$root"
        -fsanitize=address,undefined -fno-sanitize-recover=all)
# Folders whose code the targets may use; a folder that does not exist yet is skipped.
code_dirs=(platform platform/headless toolkit profile drill setup report)

jobs="$(nproc 2>/dev/null || echo 4)"
newest_header="$(find "$root"/{platform,toolkit,profile,drill,setup,report} -name '*.h' -printf '%T@\n' 2>/dev/null |
                 sort -n | tail -1)"

# Compiles one source into an object unless the object is newer than it and
# than every header.
compile() {
  local src="$1" obj="$2"
  shift 2
  if [[ -f "$obj" && "$obj" -nt "$src" ]]; then
    local objtime
    objtime="$(stat -c %Y "$obj")"
    if [[ -z "$newest_header" || "${newest_header%.*}" -lt "$objtime" ]]; then return 0; fi
  fi
  "$CXX" "${common[@]}" "$@" -c "$src" -o "$obj"
}

sources=()
for dir in "${code_dirs[@]}"; do
  [[ -d "$root/$dir" ]] || continue
  for src in "$root/$dir"/*.cpp; do
    [[ -e "$src" && "$(basename "$src")" != main.cpp ]] && sources+=("$src")
  done
done

objects=()
pids=()
for src in "${sources[@]}"; do
  rel="${src#"$root"/}"
  obj="$objdir/${rel//\//_}.o"
  objects+=("$obj")
  compile "$src" "$obj" -fsanitize=fuzzer-no-link &
  pids+=($!)
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n; done
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
(( failed == 0 )) || { echo "fuzz/build.sh: compiling the program code failed" >&2; exit 1; }

lib="$out/libnumbo_fuzz.a"
rm -f "$lib"
ar qc "$lib" "${objects[@]}"
ranlib "$lib"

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
  "$CXX" "${common[@]}" -fsanitize=fuzzer "$target" "$lib" -lz -o "$out/$name"
done
