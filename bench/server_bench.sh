#!/usr/bin/env bash
# Benchmark (not a test): numbo-server under 100 keep-alive clients (wrk).
#   1. Progress appends (POST /api/progress, one start line each, every one
#      flushed to the disk before its 204): appends per second and the 99th
#      percentile answer time; goals at least 2,000 a second, p99 <= 20 ms.
#   2. beside it, from the same server, a static GET of numbo.hlp (8.8 KB,
#      no disk access), the floor of the HTTP layer;
#   3. both at once (100 clients each): the appends' p99 at most 3 times
#      their p99 alone.
# Each of these RUNS times (default 3), on one server; the figures are the
# medians. Then the server's peak memory (VmHWM, a teacher's login included,
# whose password check is the largest single allocation); goal at most
# 20 MB, and no growth under load.
#   4. The append budget under a flood like an attack's: 4 KB bodies of
#      valid lines on 50 connections for SECONDS, with the default budget
#      (64 KB a minute per client; all of wrk is one client): what reached
#      Progress, and how many answers were 429.
#
#   bash bench/server_bench.sh [SECONDS] [RUNS]    (default 10 s per run, 3 runs)
#
# Builds numbo-server in build/bench-server (Release) unless NUMBO_SERVER
# names a binary. Exits non-zero when a goal is missed or any answer of runs
# 1 to 3 is not 204/200.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/server_common.sh
seconds=${1:-10}
runs=${2:-3}
server_setup

# No append budget for runs 1 to 3: every connection here is one client, this machine.
server_start "$work/room" --append-budget 0
hwm_start=$(awk -v k="$(server_hwm_kb)" 'BEGIN { printf "%.1f", k / 1024 }')
curl -sf -o /dev/null --data-binary benchmark-password "${url}api/login"
hwm_login=$(awk -v k="$(server_hwm_kb)" 'BEGIN { printf "%.1f", k / 1024 }')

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

declare -A all
bad=0
for r in $(seq "$runs"); do
  run appends -s "$work/append.lua" "$url"
  run static "${url}numbo.hlp"
  run both_appends -s "$work/append.lua" "$url" &
  both=$!
  run both_static "${url}numbo.hlp"
  wait "$both"
  for name in appends static both_appends both_static; do
    read -r rps p99 errors < <(figures "$work/$name.txt")
    all[$name.rps]+="$rps "
    all[$name.p99]+="$p99 "
    bad=$((bad + errors))
  done
  echo "run $r of $runs: appends p99 $(figures "$work/appends.txt" | cut -d' ' -f2) ms alone," \
    "$(figures "$work/both_appends.txt" | cut -d' ' -f2) ms beside the pages; load average $(cut -d' ' -f1 /proc/loadavg)"
done

hwm_kb=$(server_hwm_kb)
lines=$(tr -cd '\n' <"$work/room/Progress" | wc -c)
tail -c 2 "$work/room/Progress" | od -An -c | grep -q '\\r  *\\n' || { echo "Progress does not end in a whole line" >&2; exit 1; }
server_stop

# 4: the flood, on a server of its own with the default budget.
cat >"$work/flood.lua" <<'LUA'
-- 4 KB bodies of valid start lines; counts the answers by status.
local lines = {}
for i = 1, 59 do lines[i] = string.format("FLOOD%06d : Addition [0/9/0/9/100/0/5/2] at 9:05:07 on 1992/01/15\r\n", i) end
local body = table.concat(lines)
wrk.method = "POST"
wrk.headers["Content-Type"] = "text/plain"
wrk.body = body
local threads = {}
setup = function(thread) table.insert(threads, thread) end
init = function() written = 0; refused = 0; other = 0 end
response = function(status)
  if status == 204 then written = written + 1 elseif status == 429 then refused = refused + 1 else other = other + 1 end
end
done = function()
  local w, r, o = 0, 0, 0
  for _, t in ipairs(threads) do w = w + t:get("written"); r = r + t:get("refused"); o = o + t:get("other") end
  io.write(string.format("FLOOD %d %d %d %d\n", #body, w, r, o))
end
LUA
server_start "$work/flooded"
wrk -t 4 -c 50 -d "${seconds}s" -s "$work/flood.lua" "${url}api/progress" >"$work/flood.txt" 2>&1
read -r _ body_bytes flood_written flood_refused flood_other < <(grep '^FLOOD' "$work/flood.txt")
flood_progress=$(stat -c %s "$work/flooded/Progress" 2>/dev/null || echo 0)
server_stop
# A minute's worth at once, then the budget's rate.
budget_bytes=$(awk -v s="$seconds" 'BEGIN { printf "%d", 64 * 1024 * (1 + s / 60) }')

m() { median ${all[$1]}; }
a_rps=$(m appends.rps); a_p99=$(m appends.p99)
s_rps=$(m static.rps); s_p99=$(m static.p99)
ba_rps=$(m both_appends.rps); ba_p99=$(m both_appends.p99)
bs_rps=$(m both_static.rps); bs_p99=$(m both_static.p99)
ratio=$(awk -v b="$ba_p99" -v a="$a_p99" 'BEGIN { printf "%.2f", b / a }')
hwm_mb=$(awk -v k="$hwm_kb" 'BEGIN { printf "%.1f", k / 1024 }')

echo
echo "numbo-server, 100 keep-alive clients (wrk -t4 -c100), ${seconds} s per run, medians of $runs runs, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %12s %10s   %s\n' "run" "answers/s" "p99 ms" "p99 of each run"
printf '%-34s %12s %10s   %s\n' "appends (POST /api/progress)" "$a_rps" "$a_p99" "${all[appends.p99]}"
printf '%-34s %12s %10s   %s\n' "static GET /numbo.hlp" "$s_rps" "$s_p99" "${all[static.p99]}"
printf '%-34s %12s %10s   %s\n' "both at once: appends" "$ba_rps" "$ba_p99" "${all[both_appends.p99]}"
printf '%-34s %12s %10s   %s\n' "both at once: GET /numbo.hlp" "$bs_rps" "$bs_p99" "${all[both_static.p99]}"
echo "appends' p99 beside the pages: $ratio times their p99 alone (goal: at most 3)"
echo "peak memory (VmHWM): ${hwm_mb} MB (${hwm_start} MB after start, ${hwm_login} MB after a login); Progress holds ${lines} whole lines"
echo "flood of ${body_bytes}-byte bodies on 50 connections for ${seconds} s, default budget: $flood_written answered 204, $flood_refused answered 429, $flood_other other; Progress grew by $flood_progress bytes (budget: at most $budget_bytes)"

failed=0
awk -v r="$a_rps" 'BEGIN { exit !(r >= 2000) }' || { echo "GOAL MISSED: appends/s below 2,000"; failed=1; }
awk -v p="$a_p99" 'BEGIN { exit !(p <= 20) }' || { echo "GOAL MISSED: append p99 above 20 ms"; failed=1; }
awk -v r="$ratio" 'BEGIN { exit !(r <= 3) }' || { echo "GOAL MISSED: appends' p99 beside the pages above 3 times alone"; failed=1; }
awk -v m="$hwm_kb" 'BEGIN { exit !(m <= 20 * 1024) }' || { echo "GOAL MISSED: peak memory above 20 MB"; failed=1; }
[ "$flood_progress" -le "$budget_bytes" ] || { echo "GOAL MISSED: the flood wrote more than the budget"; failed=1; }
[ "$flood_other" -eq 0 ] || { echo "some answers to the flood were neither 204 nor 429"; failed=1; }
[ "$bad" -eq 0 ] || { echo "some answers were errors"; failed=1; }
exit "$failed"
