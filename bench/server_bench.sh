#!/usr/bin/env bash
# Benchmark (not a test): numbo-server under 100 keep-alive clients (wrk).
#   1. Progress appends (POST /api/progress, one start line each, every one
#      flushed to the disk before its 204): appends per second and the 99th
#      percentile answer time; goals at least 2,000 a second, p99 <= 20 ms.
#   2. beside it, in the same run and from the same server, a static GET of
#      numbo.hlp (8.8 KB, no disk access), the floor of the HTTP layer;
#   3. both at once (100 clients each).
# Then the server's peak memory (VmHWM, a teacher's login included, whose
# password check is the largest single allocation); goal at most 20 MB.
#
#   bash bench/server_bench.sh [SECONDS]        (default 10 per run)
#
# Builds numbo-server in build/bench-server (Release) unless NUMBO_SERVER
# names a binary. The classroom folder lies under build/, on the disk of the
# checkout (not a tmpfs /tmp), so every flush is a real one. Exits non-zero
# when a goal is missed or any answer is not 204/200.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
bash scripts/install-deps.sh wrk curl >/dev/null

if [ -z "${NUMBO_SERVER:-}" ]; then
  cmake -S . -B build/bench-server -DCMAKE_BUILD_TYPE=Release -DNUMBO_WINDOW=OFF -DNUMBO_TESTS=OFF >/dev/null
  cmake --build build/bench-server -j "$(nproc)" --target numbo-server >/dev/null
  NUMBO_SERVER=$PWD/build/bench-server/numbo-server
fi

mkdir -p build
work=$(mktemp -d "$PWD/build/server-bench.XXXXXX")
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/room" "$work/web"
printf '<!DOCTYPE html>\n<title>Numbo</title>\n' >"$work/web/index.html"
cp data/numbo.hlp "$work/web/numbo.hlp"
printf 'benchmark-password\n' | "$NUMBO_SERVER" --dir "$work/room" --set-password >/dev/null

# No append budget: every connection here is one client, this machine.
"$NUMBO_SERVER" --dir "$work/room" --web "$work/web" --port 0 --append-budget 0 >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do grep -q serving "$work/server.out" 2>/dev/null && break; sleep 0.05; done
url=$(sed -n 's/^numbo-server: serving \(http:[^ ]*\)$/\1/p' "$work/server.out")
[ -n "$url" ] || { cat "$work/server.err"; echo "numbo-server did not start" >&2; exit 1; }
hwm() { awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$server_pid/status"; }
hwm_start=$(hwm)
curl -sf -o /dev/null --data-binary benchmark-password "${url}api/login"
hwm_login=$(hwm)

cat >"$work/append.lua" <<'LUA'
-- One start line per request, numbered per connection thread.
local n = 0
wrk.method = "POST"
wrk.headers["Content-Type"] = "text/plain"
request = function()
  n = n + 1
  local body = string.format("BENCH%06d : Addition [0/9/0/9/100/0/5/2] at 9:05:07 on 1992/01/15\r\n", n % 1000000)
  return wrk.format(nil, "/api/progress", nil, body)
end
LUA

# wrk --latency output -> "requests/s p99_ms non_2xx"
figures() {
  awk '
    /Requests\/sec:/ { rps = $2 }
    /^ +99%/ { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) } else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 } p99 = v }
    /Non-2xx or 3xx responses:/ { bad = $5 }
    /Socket errors:/ { bad += 1 }
    END { printf "%.0f %.2f %d\n", rps, p99, bad }' "$1"
}

run() {  # NAME WRK_ARGS...
  local name=$1; shift
  wrk -t 4 -c 100 -d "${seconds}s" --latency "$@" >"$work/$name.txt" 2>&1
}

run appends -s "$work/append.lua" "$url"
run static "${url}numbo.hlp"
run both_appends -s "$work/append.lua" "$url" &
both=$!
run both_static "${url}numbo.hlp"
wait "$both"

hwm_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$server_pid/status")
lines=$(tr -cd '\n' <"$work/room/Progress" | wc -c)
tail -c 2 "$work/room/Progress" | od -An -c | grep -q '\\r  *\\n' || { echo "Progress does not end in a whole line" >&2; exit 1; }

read -r a_rps a_p99 a_bad < <(figures "$work/appends.txt")
read -r s_rps s_p99 s_bad < <(figures "$work/static.txt")
read -r ba_rps ba_p99 ba_bad < <(figures "$work/both_appends.txt")
read -r bs_rps bs_p99 bs_bad < <(figures "$work/both_static.txt")
hwm_mb=$(awk -v k="$hwm_kb" 'BEGIN { printf "%.1f", k / 1024 }')

echo "numbo-server, 100 keep-alive clients (wrk -t4 -c100), ${seconds} s per run, $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg)"
printf '%-34s %12s %10s %8s\n' "run" "answers/s" "p99 ms" "errors"
printf '%-34s %12s %10s %8s\n' "appends (POST /api/progress)" "$a_rps" "$a_p99" "$a_bad"
printf '%-34s %12s %10s %8s\n' "static GET /numbo.hlp" "$s_rps" "$s_p99" "$s_bad"
printf '%-34s %12s %10s %8s\n' "both at once: appends" "$ba_rps" "$ba_p99" "$ba_bad"
printf '%-34s %12s %10s %8s\n' "both at once: GET /numbo.hlp" "$bs_rps" "$bs_p99" "$bs_bad"
echo "peak memory (VmHWM): ${hwm_mb} MB (${hwm_start} MB after start, ${hwm_login} MB after a login); Progress holds ${lines} whole lines"

failed=0
awk -v r="$a_rps" 'BEGIN { exit !(r >= 2000) }' || { echo "GOAL MISSED: appends/s below 2,000"; failed=1; }
awk -v p="$a_p99" 'BEGIN { exit !(p <= 20) }' || { echo "GOAL MISSED: append p99 above 20 ms"; failed=1; }
awk -v m="$hwm_kb" 'BEGIN { exit !(m <= 20 * 1024) }' || { echo "GOAL MISSED: peak memory above 20 MB"; failed=1; }
[ "$a_bad" -eq 0 ] && [ "$s_bad" -eq 0 ] && [ "$ba_bad" -eq 0 ] && [ "$bs_bad" -eq 0 ] || { echo "some answers were errors"; failed=1; }
exit "$failed"
