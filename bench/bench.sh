#!/usr/bin/env bash
# Benchmark (not a test): how fast and frugal the window programs are, under
# Xvfb, beside TuxMath (Debian's tuxmath) run the same way. Prints a table and
# writes it into the "Window programs" section of docs/benchmarks.md, leaving
# the other sections as they are.
#
#   bash bench/bench.sh [BUILD_DIR]
#
# Without BUILD_DIR it builds build/bench-window (Release, window programs
# on). Installs xvfb, xdotool and tuxmath when missing and run as root.
#
# What is measured, and how:
# - idle CPU: utime + stime of the program (all its threads, and its main
#   thread alone, from /proc/PID/stat) over 10 s while it waits for a key, and
#   the same for the X server; the programs play to SDL's dummy sound device,
#   which wakes like a sound card does;
# - start-up: bench/xwatch starts the program and notes when its window is
#   mapped (Numbo first shows the black screen of a PC just switched on) and
#   when it first shows a pixel that is not black (Numbo's sign-on screen),
#   looking at the window whenever the X server reports drawing into it;
#   median of 5 starts; the same for bench/sdl_window.cpp, a bare SDL2 window
#   drawn the way Numbo draws, as the floor on this display;
# - timer bar: a pupil with 10 Addition problems, no sound and timer 1 or 5
#   lets the first problem run out. xwatch notes when the window first shows
#   the full bar and when the hint picture appears after the time-out, to the
#   frame (the window shows at most 60 pictures a second, so each end may lag
#   by up to 17 ms); 3 runs each, against 880 x timer ms;
# - peak memory: VmHWM of each window program at the end of its runs; for
#   numbo-headless the maximum resident size from /usr/bin/time;
# - numbo-headless: real time of a 100-problem Addition drill with ten wrong
#   answers (ten hints), sound level 3, best of 3.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/doc_section.sh
source_dir=$PWD

if (($#)); then
  build=$(realpath "$1")
else
  build=$source_dir/build/bench-window
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNUMBO_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target numbo-drill numbo-setup numbo-headless >/dev/null
fi
drill=$build/numbo-drill
setup=$build/numbo-setup
headless=$build/numbo-headless
tuxmath=/usr/games/tuxmath

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v xdotool >/dev/null || missing+=(xdotool)
[[ -x $tuxmath ]] || missing+=(tuxmath)
[[ -x /usr/bin/time ]] || missing+=(time)
[[ -f /usr/include/X11/extensions/XShm.h ]] || missing+=(libxext-dev)
[[ -f /usr/include/X11/extensions/Xdamage.h ]] || missing+=(libxdamage-dev)
if ((${#missing[@]})); then
  if [[ $(id -u) == 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null
  else
    echo "bench: needs ${missing[*]}" >&2
    exit 2
  fi
fi

work=$(mktemp -d /tmp/numbo-bench.XXXXXX)
xvfb_pid=
running=()
cleanup() {
  local pid
  for pid in "${running[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

g++ -std=c++20 -O2 -Wall -Wextra bench/xwatch.cpp -lX11 -lXext -lXdamage -o "$work/xwatch"
g++ -std=c++20 -O2 -Wall -Wextra bench/sdl_window.cpp $(sdl2-config --cflags --libs) -o "$work/sdl-window"
xwatch=$work/xwatch

Xvfb -displayfd 9 -screen 0 1600x1200x24 -nolisten tcp 9>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
export DISPLAY=:$(head -n1 "$work/display")
export SDL_AUDIODRIVER=dummy
ticks_per_s=$(getconf CLK_TCK)

# --- helpers -----------------------------------------------------------------

cpu_ticks() { # utime + stime of PID (all threads), or of one thread: /proc/PID/task/TID
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

# Idle CPU over 10 s in per cent of a core, as "program main-thread server":
# the whole program, its main thread (the rest is mostly the sound thread)
# and the X server.
idle_cpu() {
  local pid=$1 p0 m0 x0 p1 m1 x1
  p0=$(cpu_ticks "$pid")
  m0=$(cpu_ticks "$pid/task/$pid")
  x0=$(cpu_ticks "$xvfb_pid")
  sleep 10
  p1=$(cpu_ticks "$pid")
  m1=$(cpu_ticks "$pid/task/$pid")
  x1=$(cpu_ticks "$xvfb_pid")
  awk -v p=$((p1 - p0)) -v m=$((m1 - m0)) -v x=$((x1 - x0)) -v hz="$ticks_per_s" \
    'BEGIN {printf "%.1f %.1f %.1f\n", p / hz * 10, m / hz * 10, x / hz * 10}'
}

stop() { # ends PID: politely, then not
  local pid=$1
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  running=("${running[@]/$pid/}")
  sleep 0.3 # the window goes
}

# Starts a program under xwatch in FOLDER: sets started_pid, window_ms, frame_ms.
start_watched() {
  local folder=$1
  shift
  local line
  line=$(cd "$folder" && "$xwatch" start -t 30000 -- "$@" 2>>"$work/programs.log")
  read -r started_pid window_ms frame_ms <<<"$line"
  running+=("$started_pid")
}

focus() {
  local id
  id=$(xdotool search --sync --onlyvisible --pid "$1" | head -n1)
  xdotool windowfocus --sync "$id"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# --- classrooms --------------------------------------------------------------

# BENCH: 10 Addition problems in sorted order, no sound; the timer is set
# below (the editor offers only even values and 25, 30).
room=$work/room
mkdir -p "$room"
cp data/numbo.hlp "$room/"
cat >"$work/prep.keys" <<'EOF'
key Enter
type a
type bench
key Enter
key Right Right Right Right
key Enter
key Home
key Down
key Enter
key Right
key Enter
key Down
key Enter
key Right
key Enter
key Home
key Down
key Enter
key Right
key Enter
key Home
key Enter
key F10
type s
key Enter
key Esc
EOF
"$headless" setup --dir "$room" --keys "$work/prep.keys" >/dev/null
rm -f "$room/numbo.lck"
# Records in name order: the default profile, BENCH. Addition's timer is the
# seventh setting: byte 21 + 6 x 2 of the record.
set_timer() { printf "\\x$(printf %02x "$1")\\x00" | dd of="$room/numbo.cfg" bs=1 seek=$((117 + 33)) conv=notrunc status=none; }

# --- start-up, idle CPU, memory ----------------------------------------------

declare -A result
tuxhome=$work/tuxmath-home
mkdir -p "$tuxhome"
# The programs started in turn, 5 rounds, so that a busy moment of the
# machine does not fall on one program only; the medians are kept.
declare -A windows frames
start_once() { # NAME FOLDER COMMAND...
  local name=$1 folder=$2
  shift 2
  start_watched "$folder" "$@"
  windows[$name]+="$window_ms "
  frames[$name]+="$frame_ms "
  stop "$started_pid"
}
echo "bench: start-up (5 rounds)"
for round in 1 2 3 4 5; do
  start_once drill "$room" "$drill"
  start_once setup "$room" "$setup"
  rm -f "$room/numbo.lck"
  start_once tuxmath "$tuxhome" env HOME="$tuxhome" "$tuxmath" --windowed --homedir "$tuxhome"
  start_once sdl "$work" "$work/sdl-window"
done
for name in drill setup tuxmath sdl; do
  result[$name.window]=$(printf '%s\n' ${windows[$name]} | median)
  result[$name.frame]=$(printf '%s\n' ${frames[$name]} | median)
done

echo "bench: idle CPU (10 s each)"
start_watched "$room" "$drill"
pid=$started_pid
sleep 1
read -r result[drill.signon.cpu] result[drill.signon.main] result[drill.signon.xcpu] < <(idle_cpu "$pid")
focus "$pid"
xdotool type --delay 60 bench
xdotool key Return
sleep 1
read -r result[drill.menu.cpu] result[drill.menu.main] result[drill.menu.xcpu] < <(idle_cpu "$pid")
drill_peak=$(peak_kb "$pid")
stop "$pid"

start_watched "$room" "$setup"
pid=$started_pid
focus "$pid"
xdotool key Return
sleep 1
read -r result[setup.list.cpu] result[setup.list.main] result[setup.list.xcpu] < <(idle_cpu "$pid")
result[setup.peak]=$(peak_kb "$pid")
stop "$pid"
rm -f "$room/numbo.lck"

start_watched "$tuxhome" env HOME="$tuxhome" "$tuxmath" --windowed --homedir "$tuxhome"
pid=$started_pid
sleep 3 # past loading, on the title screen and its menu
read -r result[tuxmath.cpu] result[tuxmath.main] result[tuxmath.xcpu] < <(idle_cpu "$pid")
result[tuxmath.peak]=$(peak_kb "$pid")
stop "$pid"

# --- timer bar -----------------------------------------------------------------

echo "bench: timer bar"
# Window pixels (the picture is 640 x 480 doubled): the inner bar at
# (625,100) in its foreground, light red; the hint area at (100,150) in the
# hint picture's background, magenta.
bar_runs() {
  local timer=$1 lengths=() i line
  set_timer "$timer"
  for i in 1 2 3; do
    start_watched "$room" "$drill"
    pid=$started_pid
    focus "$pid"
    xdotool type --delay 60 bench
    xdotool key Return
    sleep 1
    "$xwatch" pixels -t 30000 1251 201 FF5555 201 301 AA00AA >"$work/bar" &
    local watcher=$!
    sleep 0.2
    xdotool type 1
    wait "$watcher"
    read -r bar hint <"$work/bar"
    lengths+=("$(awk -v a="$bar" -v b="$hint" 'BEGIN {printf "%.0f", b - a}')")
    local peak
    peak=$(peak_kb "$pid")
    ((peak > drill_peak)) && drill_peak=$peak
    stop "$pid"
  done
  result[bar$timer.runs]="${lengths[*]}"
  result[bar$timer.mean]=$(printf '%s\n' "${lengths[@]}" | awk '{s += $1} END {printf "%.0f", s / NR}')
}
bar_runs 1
bar_runs 5
result[drill.peak]=$drill_peak

# --- numbo-headless ------------------------------------------------------------

echo "bench: numbo-headless"
hroom=$work/hundred
mkdir -p "$hroom"
cp data/numbo.hlp "$hroom/"
# HUNDRED: 100 Addition problems in sorted order (problem i is i mod 10 plus
# i div 10), timer 5, sound 3.
cat >"$work/hundred-prep.keys" <<'EOF'
key Enter
type a
type hundred
key Enter
key Right Right Right Right Right
key Enter
key Down
key Enter
key Right Right
key Enter
key End
key Enter
key F10
type s
key Enter
key Esc
EOF
"$headless" setup --dir "$hroom" --keys "$work/hundred-prep.keys" >/dev/null
rm -f "$hroom/numbo.lck"
awk 'BEGIN {
  print "type hundred"; print "key Enter"; print "type 1"
  for (i = 0; i < 100; i++) {
    a = i % 10 + int(i / 10)
    if (i % 10 == 0) print "type " (a <= 9 ? (a + 1) % 10 : 0)  # wrong: a hint
    print "type " a
  }
  print "key Esc"
}' >"$work/hundred.keys"
best=
for i in 1 2 3; do
  rm -f "$hroom/Progress"
  /usr/bin/time -f "%e %M" -o "$work/time" "$headless" drill --dir "$hroom" --keys "$work/hundred.keys" \
    --out "$work/hundred-out" >/dev/null
  read -r seconds kb <"$work/time"
  ms=$(awk -v s="$seconds" 'BEGIN {printf "%.0f", s * 1000}')
  if [[ -z $best ]] || ((ms < best)); then best=$ms; fi
done
grep -q "finished 100 problems .* with   10   repeats" "$hroom/Progress" ||
  { echo "bench: the 100-problem drill did not go as planned:" >&2; cat "$hroom/Progress" >&2; exit 1; }
result[headless.ms]=$best
result[headless.peak]=$kb
result[headless.tones]=$(grep -c tone "$work/hundred-out/sound.log")

# --- the table -------------------------------------------------------------------

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.1f", a / b; else print "-"}'; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f MB", k / 1024}'; }
machine="$(nproc)-core $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1), load average $(cut -d' ' -f1 /proc/loadavg)"
today=$(date +%Y-%m-%d)

cpu() { echo "${result[$1.cpu]}% (main thread ${result[$1.main]}%, X server ${result[$1.xcpu]}%)"; }
table=$(
  cat <<EOF
| figure | goal | numbo-drill | numbo-setup | TuxMath | TuxMath / Numbo |
|---|---|---|---|---|---|
| idle CPU, sign-on screen / title menu | < 1% | $(cpu drill.signon) | | $(cpu tuxmath) | $(ratio "${result[tuxmath.cpu]}" "${result[drill.signon.cpu]}") |
| idle CPU, drill menu | < 1% | $(cpu drill.menu) | | | $(ratio "${result[tuxmath.cpu]}" "${result[drill.menu.cpu]}") |
| idle CPU, student list | < 1% | | $(cpu setup.list) | | $(ratio "${result[tuxmath.cpu]}" "${result[setup.list.cpu]}") |
| window mapped (median of 5) | | ${result[drill.window]} ms | ${result[setup.window]} ms | ${result[tuxmath.window]} ms | $(ratio "${result[tuxmath.window]}" "${result[drill.window]}") |
| first picture that is not black (median of 5) | < 100 ms | ${result[drill.frame]} ms | ${result[setup.frame]} ms | ${result[tuxmath.frame]} ms | $(ratio "${result[tuxmath.frame]}" "${result[drill.frame]}") |
| peak memory (VmHWM) | | $(mb "${result[drill.peak]}") | $(mb "${result[setup.peak]}") | $(mb "${result[tuxmath.peak]}") | $(ratio "${result[tuxmath.peak]}" "${result[drill.peak]}") |
| full timer bar, timer 1 (3 runs) | 880 ms ± 2% | ${result[bar1.mean]} ms (${result[bar1.runs]// /, }) | | | |
| full timer bar, timer 5 (3 runs) | 4400 ms ± 2% | ${result[bar5.mean]} ms (${result[bar5.runs]// /, }) | | | |

The least any SDL2 program takes on this display, a bare window filled with one colour the way Numbo draws (bench/sdl_window.cpp): mapped after ${result[sdl.window]} ms, picture after ${result[sdl.frame]} ms (median of 5).

numbo-headless, 100-problem drill with ten hints and sound level 3 (${result[headless.tones]} speaker tones): best of 3 ${result[headless.ms]} ms real time, peak memory $(mb "${result[headless.peak]}").
EOF
)
echo
echo "$table"

# --- docs/benchmarks.md: this section only ---------------------------------------

section=$(
  cat <<EOF
## Window programs beside TuxMath

Idle CPU, start-up time and memory of the window programs and the length of
the timer bar, all under Xvfb (1600 x 1200, the programs' window 1280 x 960),
beside TuxMath 2 (Debian's \`tuxmath\`, \`--windowed\`) on the same display.

\`\`\`sh
bash bench/bench.sh              # builds build/bench-window (Release); installs xvfb, xdotool, tuxmath if missing
bash bench/bench.sh BUILD_DIR    # or measures the programs of another build
\`\`\`

Measured on $today, $machine.

$table

How each figure is taken (details in the head of \`bench/bench.sh\`):
- *idle CPU*: user + system time of the program (all threads, from
  \`/proc/PID/stat\`) over 10 s while it waits for a key, in per cent of one
  core; then its main thread alone (the rest is SDL's sound thread) and the X
  server over the same 10 s. Numbo redraws only the cells that the blinking
  cursor and blinking characters change, about 7 times a second. Both
  programs play to SDL's dummy sound device, which wakes every few
  milliseconds as a sound card would.
- *start-up*: \`bench/xwatch\` starts the program and looks at its window
  each time the X server reports drawing into it (Damage extension, grabs
  through shared memory). Numbo shows the black screen of a PC just switched
  on as soon as its window is mapped; the first picture that is not black is
  the sign-on screen (numbo-drill) or the opening help (numbo-setup);
  TuxMath's is its loading screen. \`bench/sdl_window.cpp\` gives the floor
  (the line under the table): what the first picture into a fresh 1280 x 960
  window costs SDL2 and the X server on this display, however little the
  program itself does.
- *timer bar*: a pupil with 10 sorted Addition problems, sound 0 and timer 1
  or 5 lets the first problem run out; xwatch notes when the window first
  shows the full bar and when the hint picture appears. The window shows at
  most 60 pictures a second, so each end may lag by up to 17 ms.
- *peak memory*: VmHWM at the end of each program's runs (for numbo-drill
  after its drills); for numbo-headless the maximum resident size that
  \`/usr/bin/time\` reports.
EOF
)
write_section '## Window programs beside TuxMath' "$section"
