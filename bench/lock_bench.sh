#!/usr/bin/env bash
# Benchmark (not a test): another program's locks on classes' Progress files,
# and classes being opened, while another class is used. A school of 12 open
# classes, one not yet opened and 300 new ones; flock(1) holds the Progress of
# 10 open classes and of the unopened one; a post to each locked class, a
# first request to the unopened one and first requests to the 300 new ones
# (50 at a time) are sent, and meanwhile 20 posts, one after the other, to a
# class nobody locked. Their answer times; goal: each within 50 ms.
#
#   bash bench/lock_bench.sh
#
# Builds numbo-server in build/bench-server (Release) unless NUMBO_SERVER
# names a binary. BASELINE_SERVER may name another build to measure the same
# way, BASELINE_LABEL saying what it is (a row of its own; its figures are
# not held to the goal). Exits non-zero when the goal is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
locked=10
fresh=300

if [ -z "${NUMBO_SERVER:-}" ]; then
  cmake -S . -B build/bench-server -DCMAKE_BUILD_TYPE=Release -DNUMBO_WINDOW=OFF -DNUMBO_TESTS=OFF >/dev/null
  cmake --build build/bench-server -j "$(nproc)" --target numbo-server >/dev/null
  NUMBO_SERVER=$PWD/build/bench-server/numbo-server
fi
source bench/doc_section.sh

mkdir -p build
work=$(mktemp -d "$PWD/build/lock-bench.XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }

# Prints "MEDIAN SLOWEST" (seconds) of the free class's posts with the
# server SERVER, on a school of its own in DIR.
measure() {
  local server=$1 dir=$2 name i status seconds url first first_pid opened times
  mkdir -p "$dir/school" "$dir/web"
  printf '<!DOCTYPE html>\n<title>Numbo</title>\n' >"$dir/web/index.html"
  # With a help file, which each class gets when it is first opened.
  cp data/numbo.hlp "$dir/web/numbo.hlp"
  printf 'index.html\nnumbo.hlp\n' >"$dir/web/numbo-web.list"
  local classes=(free unopened)
  for i in $(seq 1 "$locked"); do classes+=("locked$i"); done
  for i in $(seq 1 "$fresh"); do classes+=("new$i"); done
  for name in "${classes[@]}"; do mkdir "$dir/school/$name"; done
  "$server" --school "$dir/school" --web "$dir/web" --port 0 --append-budget 0 \
    >"$dir/server.out" 2>"$dir/server.err" &
  server_pid=$!
  for _ in $(seq 100); do grep -q serving "$dir/server.out" 2>/dev/null && break; sleep 0.05; done
  url=$(sed -n 's/^numbo-server: serving \(http:[^ ]*\)$/\1/p' "$dir/server.out")
  [ -n "$url" ] || { cat "$dir/server.err" >&2; echo "numbo-server did not start" >&2; exit 1; }
  local line=$'ANNA : Addition [0/9/0/9/10/0/5/2] at 9:05:07 on 1992/01/15\r\n'
  post() { curl -s -o /dev/null -w '%{http_code} %{time_total}\n' --data-binary "$line" "${url}$1/api/progress"; }

  # Every class but one is open and has its Progress; the unopened one's is made by hand.
  for name in free $(seq -f 'locked%g' 1 "$locked"); do post "$name" >/dev/null; done
  printf '%s' "$line" >"$dir/school/unopened/Progress"
  local holders=()
  for name in unopened $(seq -f 'locked%g' 1 "$locked"); do
    flock -x "$dir/school/$name/Progress" sleep 6 &
    holders+=($!)
  done
  sleep 0.2  # flock(1) has the locks
  for i in $(seq 1 "$locked"); do post "locked$i" >"$dir/locked$i.out" & done
  curl -s -o /dev/null "${url}unopened/api/hello" &
  first=()
  for i in $(seq 1 "$fresh"); do first+=(-o /dev/null "${url}new$i/api/hello"); done
  curl -s --no-progress-meter --parallel --parallel-max 50 -w '%{http_code}\n' "${first[@]}" >"$dir/first.out" &
  first_pid=$!
  times=()
  for _ in $(seq 20); do
    read -r status seconds < <(post free)
    [ "$status" = 204 ] || { echo "a post to the free class got $status" >&2; exit 1; }
    times+=("$seconds")
  done
  wait "$first_pid"
  opened=$(grep -c '^200$' "$dir/first.out" || true)
  [ "$opened" = "$fresh" ] || { echo "only $opened of the $fresh new classes answered 200" >&2; exit 1; }
  kill "${holders[@]}" 2>/dev/null || true
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -g | sed -n 10p)" \
    "$(printf '%s\n' "${times[@]}" | sort -g | tail -1)"
}

measure "$NUMBO_SERVER" "$work/this" >"$work/this.times"
read -r median wait_max <"$work/this.times"
rows="| this server | $(ms "$median") ms | $(ms "$wait_max") ms | 50 ms |"
if [ -n "${BASELINE_SERVER:-}" ]; then
  measure "$BASELINE_SERVER" "$work/baseline" >"$work/baseline.times"
  read -r base_median base_max <"$work/baseline.times"
  rows="$rows
| ${BASELINE_LABEL:-$BASELINE_SERVER} | $(ms "$base_median") ms | $(ms "$base_max") ms | |"
fi


section="## Another class's posts while Progress files are locked

\`bash bench/lock_bench.sh\`: a school of $((locked + 2 + fresh)) classes; another
program (flock(1)) holds the Progress lock of $locked open classes and of one
class not yet opened. A post to each locked class (each waits up to 2 s for
its lock), a first request to the unopened one and first requests to $fresh
classes not yet opened (50 at a time; each opening, on the server's pool
for it, writes the class's help file) are under way, while 20 posts go one
after the other to a class nobody locked. Goal: each answered within 50 ms.
$(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg).

| 20 posts to the free class | median | slowest | goal |
|---|---|---|---|
$rows
"
printf '%s\n' "$section"
write_section "## Another class's posts while Progress files are locked" "$section"
awk -v s="$wait_max" 'BEGIN { exit !(s <= 0.05) }' || { echo "GOAL MISSED: a post waited $(ms "$wait_max") ms" >&2; exit 1; }
