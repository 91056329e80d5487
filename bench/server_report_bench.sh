#!/usr/bin/env bash
# Benchmark (not a test): numbo-server's report of a large Progress
# (MEGABYTES, default 100, of a class's drills), each figure the median of
# RUNS runs (default 3), each run on a fresh server (peak memory only grows):
#   - one GET /report, one GET /report.csv: the time to take it all, and the
#     server's peak memory (VmHWM) afterwards; goal <= 64 MB;
#   - five reports whose clients never read (pages; CSV files), and MANY
#     (default 50; 0: none) CSV files: the peak memory once the server has
#     stopped reading; goal <= 128 MB with five;
#   - while the five are pending: a roster save's and a login's answer time;
#     goal <= 5 s.
# Every peak includes a teacher's login (9 MiB for the password check).
#
#   bash bench/server_report_bench.sh [MEGABYTES] [RUNS] [MANY]
#
# Builds numbo-server in build/bench-server (Release) unless NUMBO_SERVER
# names a binary. Exits non-zero when a goal is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/server_common.sh
megabytes=${1:-100}
runs=${2:-3}
many=${3:-50}
server_setup

# A class's log: 40 pupils, the seven drills, CR LF lines, most drills
# finished.
awk -v bytes="$((megabytes * 1000000))" 'BEGIN {
  srand(7)
  split("Addition,Subtraction,Multiplication,Division,Add/Sub Mixed,Mult/Div Mixed,All Mixed Up", drill, ",")
  for (size = 0; size < bytes;) {
    d = int(rand() * 7) + 1; h = 8 + int(rand() * 8); m = int(rand() * 60)
    text = sprintf("PUPIL %02d : %s %s at %d:%02d:%02d on 1993/%02d/%02d\r\n", int(rand() * 40), drill[d],
                   d <= 4 ? sprintf("[0/%d/0/9/%d/0/5/2]", int(rand() * 12), 20 + int(rand() * 80)) : "[ No profile ]",
                   h, m, int(rand() * 60), int(rand() * 12) + 1, int(rand() * 28) + 1)
    if (rand() < 0.95) text = text sprintf("   finished %3d problems at %d:%02d:30 with   %d   repeats   ELAPSED TIME= %d:30\r\n\r\n",
                                           int(rand() * 100), h, (m + 5) % 60, int(rand() * 9), 1 + int(rand() * 9))
    printf "%s", text; size += length(text)
  }
}' >"$work/Progress"
log_mb=$(awk -v b="$(stat -c %s "$work/Progress")" 'BEGIN { printf "%.1f", b / 1000000 }')
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# A fresh server on a folder holding the log; logs in (sets cookie, port).
fresh_server() {
  server_stop
  rm -rf "$work/room"
  mkdir -p "$work/room"
  ln "$work/Progress" "$work/room/Progress"
  server_start "$work/room"
  port=${url##*:}; port=${port%/}
  cookie=$(curl -s -D - -o /dev/null --data-binary benchmark-password "${url}api/login" |
           sed -n 's/^Set-Cookie: \(numbo_session=[^;]*\).*/\1/Ip' | tr -d '\r')
  [ -n "$cookie" ] || { echo "bench: the login failed" >&2; exit 1; }
}

# Waits until the server has read nothing for two seconds (at most 60 s).
until_still() {
  local last now still=0
  last=$(server_read_bytes)
  for _ in $(seq 600); do
    sleep 0.1
    now=$(server_read_bytes)
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; last=$now; fi
    [ "$still" -ge 20 ] && return 0
  done
}

# Sends COUNT requests for TARGET on connections that never read; their
# descriptors go to `unread`.
unread=()
send_unread() {  # COUNT TARGET
  local fd
  for _ in $(seq "$1"); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: %s\r\n\r\n' "$2" "$cookie" >&"$fd"
    unread+=("$fd")
  done
}
close_unread() {
  local fd
  for fd in "${unread[@]}"; do exec {fd}>&-; done
  unread=()
}

declare -A fig
note() { fig[$1]+="$2 "; }  # NAME VALUE: one run's figure

head -c $((117 * 3)) /dev/zero | tr '\0' 'A' >"$work/roster"
for r in $(seq "$runs"); do
  for kind in page csv; do
    target=/report; [ "$kind" = csv ] && target=/report.csv
    fresh_server
    read -r seconds bytes < <(curl -sf -o /dev/null -w '%{time_total} %{size_download}\n' -H "Cookie: $cookie" "$url${target#/}")
    note "$kind.time" "$seconds"
    note "$kind.bytes" "$bytes"
    note "$kind.hwm" "$(server_hwm_kb)"

    fresh_server
    curl -sf -o /dev/null -X POST -H "Cookie: $cookie" "${url}api/lock"
    send_unread 5 "$target"
    sleep 0.2
    # The save and a second login at once, both behind the five.
    curl -sf -o /dev/null -w '%{time_total}' -X PUT -H "Cookie: $cookie" --data-binary @"$work/roster" \
      "${url}api/roster" >"$work/save.time" &
    curl -sf -o /dev/null -w '%{time_total}' --data-binary benchmark-password "${url}api/login" >"$work/login.time"
    wait $!
    note "$kind.save" "$(cat "$work/save.time")"
    note "$kind.login" "$(cat "$work/login.time")"
    until_still
    note "$kind.five" "$(server_hwm_kb)"
    close_unread
  done
  if [ "$many" -gt 0 ]; then
    fresh_server
    send_unread "$many" /report.csv
    until_still
    note many "$(server_hwm_kb)"
    close_unread
  fi
  echo "run $r of $runs done; load average $(cut -d' ' -f1 /proc/loadavg)"
done
server_stop

m() { median ${fig[$1]}; }
secs() { awk -v v="$1" 'BEGIN { printf "%.3f s", v }'; }
mbs() { local v out=; for v in $1; do out+="$(mb "$v") "; done; echo "$out"; }
sec_list() { local v out=; for v in $1; do out+="$(secs "$v") "; done; echo "$out"; }
row() { printf '%-40s %12s %12s   %s\n' "$@"; }
echo
echo "numbo-server's report of a ${log_mb} MB Progress, medians of $runs runs, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
row "figure" "median" "goal" "each run"
row "one page: time to take it" "$(secs "$(m page.time)")" "" "$(sec_list "${fig[page.time]}")"
row "one page: its size" "$(awk -v b="$(m page.bytes)" 'BEGIN { printf "%.1f MB", b / 1000000 }')" "<= 10 MB" ""
row "one page: peak memory" "$(mb "$(m page.hwm)") MB" "<= 64 MB" "$(mbs "${fig[page.hwm]}")"
row "one CSV: time to take it" "$(secs "$(m csv.time)")" "" "$(sec_list "${fig[csv.time]}")"
row "one CSV: its size" "$(awk -v b="$(m csv.bytes)" 'BEGIN { printf "%.1f MB", b / 1000000 }')" "" ""
row "one CSV: peak memory" "$(mb "$(m csv.hwm)") MB" "<= 64 MB" "$(mbs "${fig[csv.hwm]}")"
row "five unread pages: peak memory" "$(mb "$(m page.five)") MB" "<= 128 MB" "$(mbs "${fig[page.five]}")"
row "five unread CSV files: peak memory" "$(mb "$(m csv.five)") MB" "<= 128 MB" "$(mbs "${fig[csv.five]}")"
[ "$many" -gt 0 ] && row "$many unread CSV files: peak memory" "$(mb "$(m many)") MB" "" "$(mbs "${fig[many]}")"
row "a save beside five unread pages" "$(secs "$(m page.save)")" "<= 5 s" "$(sec_list "${fig[page.save]}")"
row "a login beside five unread pages" "$(secs "$(m page.login)")" "<= 5 s" "$(sec_list "${fig[page.login]}")"
row "a save beside five unread CSV files" "$(secs "$(m csv.save)")" "<= 5 s" "$(sec_list "${fig[csv.save]}")"
row "a login beside five unread CSV files" "$(secs "$(m csv.login)")" "<= 5 s" "$(sec_list "${fig[csv.login]}")"

failed=0
within() { awk -v v="$1" -v g="$2" 'BEGIN { exit !(v <= g) }' || { echo "GOAL MISSED: $3"; failed=1; }; }
within "$(m page.hwm)" $((64 * 1024)) "one page's peak memory"
within "$(m csv.hwm)" $((64 * 1024)) "one CSV's peak memory"
within "$(m page.bytes)" 10000000 "the page's size"
within "$(m page.five)" $((128 * 1024)) "five unread pages' peak memory"
within "$(m csv.five)" $((128 * 1024)) "five unread CSV files' peak memory"
for k in page.save page.login csv.save csv.login; do within "$(m $k)" 5 "$k time"; done
exit "$failed"
