#!/usr/bin/env bash
# Benchmark (not a test): a teacher's login while a pupil guesses the
# passwords of a school's other classes. A school of 1000 classes behind a
# trusted proxy (127.0.0.1); 5 wrong logins to each of 999 classes, each on
# a connection closed at once (bench/login_attack.cpp), by one client, then
# by a client of its own for each class; right after them, the teacher of
# the class nobody attacks logs in. Its answer time, with the school's
# limit on one client's wrong passwords as it is by default and raised to
# 1000 (so that every guess reaches the checks); goal at most 1 s.
#
#   bash bench/login_bench.sh
#
# Builds numbo-server in build/bench-server (Release) unless NUMBO_SERVER
# names a binary. Exits non-zero when the goal is missed or the login fails.
set -euo pipefail
cd "$(dirname "$0")/.."
classes=1000
guesses=5

if [ -z "${NUMBO_SERVER:-}" ]; then
  cmake -S . -B build/bench-server -DCMAKE_BUILD_TYPE=Release -DNUMBO_WINDOW=OFF -DNUMBO_TESTS=OFF >/dev/null
  cmake --build build/bench-server -j "$(nproc)" --target numbo-server >/dev/null
  NUMBO_SERVER=$PWD/build/bench-server/numbo-server
fi
source bench/doc_section.sh

mkdir -p build
work=$(mktemp -d "$PWD/build/login-bench.XXXXXX")
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=
}
cleanup() { stop_server; rm -rf "$work"; }
trap cleanup EXIT

g++ -std=c++20 -O2 -Wall -Wextra bench/login_attack.cpp -o "$work/login_attack" -lpthread
mkdir -p "$work/school" "$work/web"
printf '<!DOCTYPE html>\n<title>Numbo</title>\n' >"$work/web/index.html"
# Every class with a password of its own, as --add-class makes it.
for i in $(seq 0 $((classes - 1))); do
  printf 'password-of-class-%d\n' "$i" |
    "$NUMBO_SERVER" --school "$work/school" --add-class "$(printf 'c%03d' "$i")" >/dev/null
done
ulimit -n "$(ulimit -Hn)"

# One run: "teacher_ms status guesses_sent".
run() {
  local spread=$1
  shift
  "$NUMBO_SERVER" --school "$work/school" --web "$work/web" --port 0 --trust-proxy 127.0.0.1 "$@" \
    >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 200); do grep -q serving "$work/server.out" 2>/dev/null && break; sleep 0.05; done
  local port
  port=$(sed -n 's/^numbo-server: serving http:[^ ]*:\([0-9]*\)\/$/\1/p' "$work/server.out")
  [ -n "$port" ] || { cat "$work/server.err" >&2; echo "numbo-server did not start" >&2; exit 1; }
  "$work/login_attack" "$port" $((classes - 1)) "$guesses" "$spread" password-of-class-0
  stop_server
}

failed=0
rows=""
for limit in default 1000; do
  for spread in one each; do
    extra=()
    [ "$limit" = default ] || extra=(--school-wrong-passwords "$limit")
    read -r ms status sent < <(run "$spread" "${extra[@]}")
    who=$([ "$spread" = one ] && echo "one client" || echo "a client a class")
    rows+=$(printf '| %s | %s | %s | %s ms | %s |' "$who" "$limit" "$sent" "$ms" "$status")$'\n'
    [ "$status" = 204 ] || { echo "the teacher's login got $status" >&2; failed=1; }
    awk -v m="$ms" 'BEGIN { exit !(m <= 1000) }' || { echo "GOAL MISSED: the teacher waited $ms ms" >&2; failed=1; }
  done
done

section="## A teacher's login while other classes are attacked

\`bash bench/login_bench.sh\`: a school of $classes classes behind a trusted
proxy; $guesses wrong logins to each of the other $((classes - 1)) classes,
each on a connection closed at once, then the login of the teacher whose class
nobody attacks. Goal: its answer within 1 s (the page gives up after 15 s).
The time counts from the teacher's connection, sent after every guess, so it
includes the server taking in the guesses' connections ahead of it; the
checks run one at a time, the teacher's next (server/password_checks.h),
where checks in the order they came made it wait behind every guess.
$(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg).

| guesser | --school-wrong-passwords | guesses sent | the teacher's answer | status |
|---|---|---|---|---|
${rows}"
printf '%s\n' "$section"
write_section "## A teacher's login while other classes are attacked" "$section"
exit "$failed"
