# Sourced by the server's benchmark scripts: a Release numbo-server, started
# on a scratch classroom folder under build/ (the checkout's disk, not a
# tmpfs, so every flush is a real one), its peak memory, medians.
#
#   server_setup                   builds numbo-server unless NUMBO_SERVER names one; makes $work
#   server_start ROOM [ARGS...]    starts it on ROOM (its password set); sets server_pid, url
#   server_stop                    ends it
#   server_hwm_kb                  its peak resident size (VmHWM), KB
#   server_read_bytes              what it has read so far (rchar), bytes
#   median N...                    the median of the numbers

server_pid=
work=

server_cleanup() {
  server_stop
  [ -n "$work" ] && rm -rf "$work"
  return 0
}

server_setup() {
  bash scripts/install-deps.sh wrk curl >/dev/null
  if [ -z "${NUMBO_SERVER:-}" ]; then
    cmake -S . -B build/bench-server -DCMAKE_BUILD_TYPE=Release -DNUMBO_WINDOW=OFF -DNUMBO_TESTS=OFF >/dev/null
    cmake --build build/bench-server -j 4 --target numbo-server >/dev/null
    NUMBO_SERVER=$PWD/build/bench-server/numbo-server
  fi
  mkdir -p build
  work=$(mktemp -d "$PWD/build/server-bench.XXXXXX")
  trap server_cleanup EXIT
  mkdir -p "$work/web"
  printf '<!DOCTYPE html>\n<title>Numbo</title>\n' >"$work/web/index.html"
  cp data/numbo.hlp "$work/web/numbo.hlp"
printf 'index.html\nnumbo.hlp\n' >"$work/web/numbo-web.list"
}

server_start() {  # ROOM [ARGS...]
  local room=$1
  shift
  mkdir -p "$room"
  [ -f "$room/numbo.pwd" ] || printf 'benchmark-password\n' | "$NUMBO_SERVER" --dir "$room" --set-password >/dev/null
  "$NUMBO_SERVER" --dir "$room" --web "$work/web" --port 0 "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 200); do grep -q serving "$work/server.out" 2>/dev/null && break; sleep 0.05; done
  url=$(sed -n 's/^numbo-server: serving \(http:[^ ]*\)$/\1/p' "$work/server.out")
  [ -n "$url" ] || { cat "$work/server.err"; echo "numbo-server did not start" >&2; exit 1; }
}

server_stop() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
}

server_hwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$server_pid/status"; }
server_read_bytes() { awk '/^rchar:/ { print $2 }' "/proc/$server_pid/io"; }

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
