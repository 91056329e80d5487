#!/usr/bin/env bash
# Benchmark (not a test): another program's locks on classes' Progress files
# while another class is used. A school of 12 open classes and one not yet
# opened; flock(1) holds the Progress of 10 open classes and of the unopened
# one; a post to each locked class and a first request to the unopened one
# are sent, and meanwhile 20 posts, one after the other, to a class nobody
# locked. Their answer times; goal: each within 50 ms.
#
#   bash bench/lock_bench.sh
#
# Builds numbo-server in build/bench-server (Release) unless NUMBO_SERVER
# names a binary. Exits non-zero when the goal is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
locked=10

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

mkdir -p "$work/school" "$work/web"
printf '<!DOCTYPE html>\n<title>Numbo</title>\n' >"$work/web/index.html"
classes=(free unopened)
for i in $(seq 1 "$locked"); do classes+=("locked$i"); done
for name in "${classes[@]}"; do mkdir "$work/school/$name"; done
"$NUMBO_SERVER" --school "$work/school" --web "$work/web" --port 0 --append-budget 0 \
  >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do grep -q serving "$work/server.out" 2>/dev/null && break; sleep 0.05; done
url=$(sed -n 's/^numbo-server: serving \(http:[^ ]*\)$/\1/p' "$work/server.out")
[ -n "$url" ] || { cat "$work/server.err"; echo "numbo-server did not start" >&2; exit 1; }
line=$'ANNA : Addition [0/9/0/9/10/0/5/2] at 9:05:07 on 1992/01/15\r\n'
post() { curl -s -o /dev/null -w '%{http_code} %{time_total}\n' --data-binary "$line" "${url}$1/api/progress"; }

# Every class but one is open and has its Progress; the unopened one's is made by hand.
for name in free $(seq -f 'locked%g' 1 "$locked"); do post "$name" >/dev/null; done
printf '%s' "$line" >"$work/school/unopened/Progress"
for name in unopened $(seq -f 'locked%g' 1 "$locked"); do
  flock -x "$work/school/$name/Progress" sleep 6 &
done
sleep 0.2  # flock(1) has the locks
for i in $(seq 1 "$locked"); do post "locked$i" >"$work/locked$i.out" & done
curl -s -o /dev/null "${url}unopened/api/hello" &
times=()
for _ in $(seq 20); do
  read -r status seconds < <(post free)
  [ "$status" = 204 ] || { echo "a post to the free class got $status" >&2; exit 1; }
  times+=("$seconds")
done
wait_max=$(printf '%s\n' "${times[@]}" | sort -g | tail -1)
median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 10p)
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }

section="## Another class's posts while Progress files are locked

\`bash bench/lock_bench.sh\`: a school of $((locked + 2)) classes; another
program (flock(1)) holds the Progress lock of $locked open classes and of one
class not yet opened; a post to each locked class and a first request to the
unopened one are under way (each waits up to 2 s for its lock), while 20 posts
go one after the other to a class nobody locked. Goal: each answered within
50 ms. $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg).

| posts to the free class | median | slowest | goal |
|---|---|---|---|
| 20 | $(ms "$median") ms | $(ms "$wait_max") ms | 50 ms |
"
printf '%s\n' "$section"
write_section "## Another class's posts while Progress files are locked" "$section"
awk -v s="$wait_max" 'BEGIN { exit !(s <= 0.05) }' || { echo "GOAL MISSED: a post waited $(ms "$wait_max") ms" >&2; exit 1; }
