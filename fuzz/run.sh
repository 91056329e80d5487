#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/build.sh, in NUMBO_FUZZ_BUILD, default
# build/fuzz) and runs each one for SECONDS (default 60), all at the same
# time, each from its committed seeds in fuzz/corpus/<name>/ plus the inputs
# it found before (build/fuzz/corpus/<name>/). Fails when any target finds a
# crash, a sanitizer report, a broken property, a timeout or a leak; the
# input is kept as build/fuzz/artifacts/<name>-crash-..., the output in
# build/fuzz/logs/<name>.log.
#
#   bash fuzz/run.sh [SECONDS] [NAME...]     e.g. bash fuzz/run.sh 600 roster
#
# Extra libFuzzer flags for one target go in fuzz/<name>_fuzz.flags (one
# line); without that file a target gets -max_len=32768.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
(( $# > 0 )) && shift
bash "$root/fuzz/build.sh" "$@" || exit 1

build="${NUMBO_FUZZ_BUILD:-$root/build/fuzz}"
out="$root/build/fuzz"
mkdir -p "$out/logs" "$out/artifacts"
# The targets write their files in a scratch folder; memory is the fastest disk.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

names=()
if (( $# > 0 )); then
  for name in "$@"; do names+=("${name%_fuzz}"); done
else
  for src in "$root"/fuzz/*_fuzz.cpp; do names+=("$(basename "$src" _fuzz.cpp)"); done
fi

declare -A pids
for name in "${names[@]}"; do
  corpus="$out/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [[ -d "$root/fuzz/corpus/$name" ]] && seeds=("$root/fuzz/corpus/$name")
  flags=(-max_len=32768)
  if [[ -f "$root/fuzz/${name}_fuzz.flags" ]]; then read -r -a flags < "$root/fuzz/${name}_fuzz.flags"; fi
  "$build/${name}_fuzz" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$name-" "${flags[@]}" "$corpus" "${seeds[@]}" \
    > "$out/logs/$name.log" 2>&1 &
  pids[$name]=$!
done

failed=0
for name in "${names[@]}"; do
  wait "${pids[$name]}"
  rc=$?
  log="$out/logs/$name.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if (( rc == 0 )); then
    echo "$name: ok, ${runs:-?} executions in ${seconds} s"
  else
    failed=1
    echo "$name: FAILED (exit $rc) after ${runs:-?} executions; see $log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|numbo fuzz:|artifact_prefix|Test unit written)' "$log" | head -5
  fi
done
exit "$failed"
