#!/usr/bin/env bash
# Benchmark (not a test): one numbo-server for a school of 100 classes of 30
# pupils, every pupil on a keep-alive connection of its own (3,000 in all),
# appending one Progress line a post to its class's /CLASS/api/progress;
# every line is flushed to the disk before its 204 (bench/append_load.cpp
# makes the load).
#   1. all at once, each pupil posting again as soon as it is answered: the
#      appends a second the machine takes; goal at least 20,000;
#   2. the pupils together posting 20,000 lines a second on a fixed schedule
#      (each pupil one every 150 ms): the 99th percentile answer time,
#      counted from when each post was due; goal at most 20 ms;
# then the server's peak memory (VmHWM, a teacher's login included); goal at
# most 64 MB. Afterwards every class's Progress must hold whole lines of its
# own pupils only, as many as were answered 204.
#
# --answers: the pupils' posts are those of pupils drilling, one Answers line
# a verdict to /CLASS/api/answers and a Progress line every tenth post, with
# the same goals; every class's Answers and Progress must then hold its own
# pupils' whole lines.
#
#   bash bench/school_bench.sh [SECONDS] [--answers]   (default 10 per run)
#
# Builds numbo-server in build/bench-server (Release) unless NUMBO_SERVER
# names a binary. The school folder lies under build/, on the disk of the
# checkout (not a tmpfs /tmp), so every flush is a real one. Exits non-zero
# when a goal is missed or any answer is not a 204.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
mode=progress
[ "${2:-}" = --answers ] && mode=answers
classes=100
pupils=30
rate=20000

if [ -z "${NUMBO_SERVER:-}" ]; then
  cmake -S . -B build/bench-server -DCMAKE_BUILD_TYPE=Release -DNUMBO_WINDOW=OFF -DNUMBO_TESTS=OFF >/dev/null
  cmake --build build/bench-server -j "$(nproc)" --target numbo-server >/dev/null
  NUMBO_SERVER=$PWD/build/bench-server/numbo-server
fi

mkdir -p build
work=$(mktemp -d "$PWD/build/school-bench.XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

g++ -std=c++20 -O2 -Wall -Wextra bench/append_load.cpp -o "$work/append_load" -lpthread

mkdir -p "$work/school" "$work/web"
printf '<!DOCTYPE html>\n<title>Numbo</title>\n' >"$work/web/index.html"
cp data/numbo.hlp "$work/web/numbo.hlp"
printf 'index.html\nnumbo.hlp\n' >"$work/web/numbo-web.list"
printf 'benchmark-password\n' | "$NUMBO_SERVER" --school "$work/school" --add-class c000 --web "$work/web" >/dev/null
for i in $(seq 1 $((classes - 1))); do mkdir "$work/school/$(printf 'c%03d' "$i")"; done

# No append budgets (of a class or of the school, for Progress or Answers), and room for every
# pupil's connection: all of them come from this machine, which counts as
# one client.
ulimit -n "$(ulimit -Hn)"
"$NUMBO_SERVER" --school "$work/school" --web "$work/web" --port 0 --append-budget 0 --school-append-budget 0 \
  --answer-budget 0 --school-answer-budget 0 \
  --max-client-connections $((classes * pupils + 100)) >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do grep -q serving "$work/server.out" 2>/dev/null && break; sleep 0.05; done
url=$(sed -n 's/^numbo-server: serving \(http:[^ ]*\)$/\1/p' "$work/server.out")
[ -n "$url" ] || { cat "$work/server.err"; echo "numbo-server did not start" >&2; exit 1; }
port=$(sed 's/.*:\([0-9]*\)\/$/\1/' <<<"$url")
hwm() { awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$server_pid/status"; }
hwm_start=$(hwm)
curl -sf -o /dev/null --data-binary benchmark-password "${url}c000/api/login"
hwm_login=$(hwm)

# "answers/s p50_ms p99_ms max_ms non_204 errors timed written"
read -r c_rps c_p50 c_p99 c_max c_bad c_err c_n c_written < <("$work/append_load" "$port" "$classes" "$pupils" "$seconds" 0 4 "$mode")
read -r r_rps r_p50 r_p99 r_max r_bad r_err r_n r_written < <("$work/append_load" "$port" "$classes" "$pupils" "$seconds" "$rate" 4 "$mode")
hwm_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$server_pid/status")
hwm_mb=$(awk -v k="$hwm_kb" 'BEGIN { printf "%.1f", k / 1024 }')

# Every class's logs: whole lines, each of one of its own pupils (an
# Answers line names the pupil in its third field).
lines=0
strays=0
logs=Progress
[ "$mode" = answers ] && logs="Progress Answers"
for i in $(seq 0 $((classes - 1))); do
  name=$(printf 'c%03d' "$i")
  own=$(printf 'C%03dP' "$i")
  for file in $logs; do
    log="$work/school/$name/$file"
    [ -s "$log" ] || { echo "$name: no $file" >&2; strays=$((strays + 1)); continue; }
    tail -c 2 "$log" | od -An -c | grep -q '\\r  *\\n' || { echo "$name: $file does not end in a whole line" >&2; strays=$((strays + 1)); }
    if [ "$file" = Answers ]; then
      strays=$((strays + $(grep -cvP "^\d{4}-\d\d-\d\d\t[\d:]{8}\t$own" "$log" || true)))
    else
      strays=$((strays + $(grep -cv "^$own" "$log" || true)))
    fi
    lines=$((lines + $(tr -cd '\n' <"$log" | wc -c)))
  done
done

what="one Progress line a post"
[ "$mode" = answers ] && what="Answers lines with a Progress line every tenth post"
echo "numbo-server, a school of $classes classes of $pupils pupils ($((classes * pupils)) keep-alive connections), $what, ${seconds} s per run, $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg)"
printf '%-44s %12s %8s %8s %8s %8s\n' "run" "appends/s" "p50 ms" "p99 ms" "max ms" "errors"
printf '%-44s %12s %8s %8s %8s %8s\n' "all at once (closed loop)" "$c_rps" "$c_p50" "$c_p99" "$c_max" "$((c_bad + c_err))"
printf '%-44s %12s %8s %8s %8s %8s\n' "$rate lines/s offered, on schedule" "$r_rps" "$r_p50" "$r_p99" "$r_max" "$((r_bad + r_err))"
echo "peak memory (VmHWM): ${hwm_mb} MB (${hwm_start} MB after start, ${hwm_login} MB after a login); the classes' logs ($logs) hold ${lines} whole lines, ${strays} of another class"

failed=0
awk -v r="$c_rps" 'BEGIN { exit !(r >= 20000) }' || { echo "GOAL MISSED: appends/s below 20,000"; failed=1; }
awk -v p="$r_p99" 'BEGIN { exit !(p <= 20) }' || { echo "GOAL MISSED: p99 above 20 ms at $rate lines/s"; failed=1; }
awk -v m="$hwm_kb" 'BEGIN { exit !(m <= 64 * 1024) }' || { echo "GOAL MISSED: peak memory above 64 MB"; failed=1; }
[ "$c_bad" -eq 0 ] && [ "$c_err" -eq 0 ] && [ "$r_bad" -eq 0 ] && [ "$r_err" -eq 0 ] || { echo "some answers were errors"; failed=1; }
[ "$strays" -eq 0 ] || { echo "some lines are in another class's log, or a log is not whole"; failed=1; }
[ "$lines" -eq $((c_written + r_written)) ] || { echo "the logs hold $lines lines, but $((c_written + r_written)) were answered 204"; failed=1; }
exit "$failed"
