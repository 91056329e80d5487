#!/usr/bin/env bash
# Benchmark (not a test): the live view under the school benchmark's load.
# One numbo-server for a school of 100 classes of 30 pupils; one teacher a
# class (100 in all) watches the class's live view (GET /CLASS/api/live);
# every pupil answers once every 2 s (1,500 Answers posts a second, each
# flushed to the disk before its 204, bench/live_load.cpp), and meanwhile
# the school benchmark's appends run as bench/school_bench.sh runs them
# (bench/append_load.cpp):
#   1. all at once, each pupil posting again as soon as it is answered; goal
#      at least 20,000 appends a second;
#   2. 20,000 lines a second on a fixed schedule: the 99th percentile answer
#      time; goal at most 20 ms;
# and, during each, the delay from an answer's POST to its event at the
# watching teacher: the 99th percentile; goal at most 1 s (the live page
# shows each answer within a second). Then the server's peak memory (VmHWM);
# goal at most 64 MB.
#
#   bash bench/live_bench.sh [SECONDS]        (default 10 per run)
#
# Builds numbo-server in build/bench-server (Release) unless NUMBO_SERVER
# names a binary. The school folder lies under build/, on the disk of the
# checkout. Exits non-zero when a goal is missed or any answer is not a 204.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
classes=100
pupils=30
rate=20000
period=2

if [ -z "${NUMBO_SERVER:-}" ]; then
  cmake -S . -B build/bench-server -DCMAKE_BUILD_TYPE=Release -DNUMBO_WINDOW=OFF -DNUMBO_TESTS=OFF >/dev/null
  cmake --build build/bench-server -j "$(nproc)" --target numbo-server >/dev/null
  NUMBO_SERVER=$PWD/build/bench-server/numbo-server
fi

mkdir -p build
work=$(mktemp -d "$PWD/build/live-bench.XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

g++ -std=c++20 -O2 -Wall -Wextra bench/append_load.cpp -o "$work/append_load" -lpthread
g++ -std=c++20 -O2 -Wall -Wextra bench/live_load.cpp -o "$work/live_load" -lpthread

mkdir -p "$work/school" "$work/web"
printf '<!DOCTYPE html>\n<title>Numbo</title>\n' >"$work/web/index.html"
cp data/numbo.hlp "$work/web/numbo.hlp"
printf 'index.html\nnumbo.hlp\n' >"$work/web/numbo-web.list"
# Every class has its teacher, with a password.
for i in $(seq 0 $((classes - 1))); do
  printf 'benchmark-password\n' | "$NUMBO_SERVER" --school "$work/school" --add-class "$(printf 'c%03d' "$i")" \
    --web "$work/web" >/dev/null
done

# No budgets, and room for every connection: all of them come from this
# machine, which counts as one client.
ulimit -n "$(ulimit -Hn)"
"$NUMBO_SERVER" --school "$work/school" --web "$work/web" --port 0 --append-budget 0 --school-append-budget 0 \
  --answer-budget 0 --school-answer-budget 0 --school-wrong-passwords 1000 \
  --max-client-connections $((2 * classes * pupils + 200)) >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do grep -q serving "$work/server.out" 2>/dev/null && break; sleep 0.05; done
url=$(sed -n 's/^numbo-server: serving \(http:[^ ]*\)$/\1/p' "$work/server.out")
[ -n "$url" ] || { cat "$work/server.err"; echo "numbo-server did not start" >&2; exit 1; }
port=$(sed 's/.*:\([0-9]*\)\/$/\1/' <<<"$url")

# The teachers log in: one session cookie a class.
: >"$work/cookies"
for i in $(seq 0 $((classes - 1))); do
  name=$(printf 'c%03d' "$i")
  cookie=$(curl -s -D - -o /dev/null --data-binary benchmark-password "${url}${name}/api/login" |
    sed -n 's/^[Ss]et-[Cc]ookie: \(numbo_session=[^;]*\).*/\1/p')
  [ -n "$cookie" ] || { echo "the teacher of $name could not log in" >&2; exit 1; }
  echo "$cookie" >>"$work/cookies"
done

# One run: the appends at RATE (0: closed loop) and the live load side by
# side; prints the append figures, then the live ones.
run() {
  "$work/live_load" "$port" "$classes" "$pupils" "$((seconds + 1))" "$period" "$work/cookies" >"$work/live.out" &
  local live_pid=$!
  # The live load's streams open and its first second is a warm-up.
  sleep 1
  "$work/append_load" "$port" "$classes" "$pupils" "$seconds" "$1"
  wait "$live_pid"
  cat "$work/live.out"
}
# "answers/s p50_ms p99_ms max_ms non_204 errors timed written" and
# "events p50_ms p99_ms max_ms non_204 errors missing"
{ read -r c_rps c_p50 c_p99 c_max c_bad c_err c_n c_written; read -r cl_n cl_p50 cl_p99 cl_max cl_bad cl_err cl_missing; } < <(run 0)
# The first run's streams are let go within a second of their end; until
# then they count against this machine's share of streams.
sleep 2
{ read -r r_rps r_p50 r_p99 r_max r_bad r_err r_n r_written; read -r rl_n rl_p50 rl_p99 rl_max rl_bad rl_err rl_missing; } < <(run "$rate")
hwm_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$server_pid/status")
hwm_mb=$(awk -v k="$hwm_kb" 'BEGIN { printf "%.1f", k / 1024 }')

echo "numbo-server, a school of $classes classes of $pupils pupils, $classes teachers watching the live view, every pupil answering every ${period} s, ${seconds} s per run, $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg)"
printf '%-44s %12s %8s %8s %8s %8s\n' "run" "appends/s" "p50 ms" "p99 ms" "max ms" "errors"
printf '%-44s %12s %8s %8s %8s %8s\n' "all at once (closed loop)" "$c_rps" "$c_p50" "$c_p99" "$c_max" "$((c_bad + c_err))"
printf '%-44s %12s %8s %8s %8s %8s\n' "$rate lines/s offered, on schedule" "$r_rps" "$r_p50" "$r_p99" "$r_max" "$((r_bad + r_err))"
printf '%-44s %12s %8s %8s %8s %8s\n' "answer to event, beside the closed loop" "$cl_n events" "$cl_p50" "$cl_p99" "$cl_max" "$((cl_bad + cl_err + cl_missing))"
printf '%-44s %12s %8s %8s %8s %8s\n' "answer to event, beside the schedule" "$rl_n events" "$rl_p50" "$rl_p99" "$rl_max" "$((rl_bad + rl_err + rl_missing))"
echo "peak memory (VmHWM): ${hwm_mb} MB"

failed=0
awk -v r="$c_rps" 'BEGIN { exit !(r >= 20000) }' || { echo "GOAL MISSED: appends/s below 20,000"; failed=1; }
awk -v p="$r_p99" 'BEGIN { exit !(p <= 20) }' || { echo "GOAL MISSED: p99 above 20 ms at $rate lines/s"; failed=1; }
awk -v p="$cl_p99" -v q="$rl_p99" 'BEGIN { exit !(p <= 1000 && q <= 1000) }' || { echo "GOAL MISSED: an answer's event p99 above 1 s"; failed=1; }
awk -v m="$hwm_kb" 'BEGIN { exit !(m <= 64 * 1024) }' || { echo "GOAL MISSED: peak memory above 64 MB"; failed=1; }
[ "$cl_n" -gt 0 ] && [ "$rl_n" -gt 0 ] || { echo "no event was timed"; failed=1; }
[ $((c_bad + c_err + r_bad + r_err + cl_bad + cl_err + cl_missing + rl_bad + rl_err + rl_missing)) -eq 0 ] ||
  { echo "some answers were errors, or some events never came"; failed=1; }
exit "$failed"
