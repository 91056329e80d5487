#!/usr/bin/env bash
# Acceptance run in real windows, as a person would use Numbo: under Xvfb the
# window builds are started in a scratch classroom folder and typed at with
# xdotool.
#   1. ANNA signs on in numbo-drill and does 10 Addition problems with one
#      wrong answer, back to the menu (anna.keys);
#   2. the teacher adds BEN in numbo-setup, changes a setting, saves and
#      leaves (teacher.keys);
#   3. BEN signs on with his new name and starts a drill (ben.keys).
# The same key scripts run through numbo-headless from the same classroom,
# which draws each "snap" picture as the window draws it (--png-text). Every
# picture must come up in the window exactly: text screens cell for cell,
# graphics pixel for pixel (the window is 1280 x 960, twice 640 x 480). The
# files the window programs write must match those of the headless runs.
# Blinking: numbo-headless draws a text screen with blinking characters shown
# and the cursor hidden; the window shows that phase for 133 ms in every 532,
# so the window is grabbed again and again until a grab equals the picture
# (screens with a clock are not compared: the completion screen is skipped).
# Last, the Debian package is built in build/pkg (or taken from --deb),
# installed into a throwaway root, and both programs are started as their
# desktop entries start them, in a fresh classroom folder.
#
#   tests/acceptance/run.sh [--deb FILE | --no-package] [--web-pages DIR] [--keep] BUILD_DIR
#
# --web-pages DIR: the browser pages (scripts/build-web.sh) go into the package
# built here, and the installed numbo-server must serve them.
#
# BUILD_DIR holds numbo-drill, numbo-setup and numbo-headless (a build with
# the window programs on). Needs Xvfb, xdotool and ImageMagick (installed
# when missing and run as root). Exit status 0 when everything agreed;
# otherwise each difference is printed and the scratch folder is kept.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

usage() {
  echo "usage: $0 [--deb FILE | --no-package] [--web-pages DIR] [--keep] BUILD_DIR" >&2
  exit 2
}

package=build
deb=
web_pages=
keep=0
build_dir=
while (($#)); do
  case "$1" in
    --deb) (($# >= 2)) || usage; deb=$(realpath "$2"); package=given; shift 2 ;;
    --web-pages) (($# >= 2)) || usage; web_pages=$(realpath "$2"); shift 2 ;;
    --no-package) package=skip; shift ;;
    --keep) keep=1; shift ;;
    -*) usage ;;
    *) [[ -z $build_dir ]] || usage; build_dir=$(realpath "$1"); shift ;;
  esac
done
[[ -n $build_dir ]] || usage
drill=$build_dir/numbo-drill
setup=$build_dir/numbo-setup
headless=$build_dir/numbo-headless
for program in "$drill" "$setup" "$headless"; do
  [[ -x $program ]] || { echo "acceptance: $program is missing (build with the window programs on)" >&2; exit 2; }
done

# The window's size: twice 640 x 480, which the programs choose on a screen
# with room for it.
readonly win_w=1280 win_h=960
readonly screen=1600x1200x24
# How long a picture may take to come up in the window; a text screen with a
# cursor or blinking characters matches only in the phase drawn by
# numbo-headless, so several grabs may be needed.
readonly snap_timeout=15

# --- tools -------------------------------------------------------------------

need_tools() {
  local missing=()
  command -v Xvfb >/dev/null || missing+=(xvfb)
  command -v xdotool >/dev/null || missing+=(xdotool)
  { command -v import && command -v convert && command -v compare; } >/dev/null || missing+=(imagemagick)
  ((${#missing[@]})) || return 0
  if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
    echo "acceptance: installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null ||
      { apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null; }
  fi
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null || {
    echo "acceptance: needs ${missing[*]} (apt-get install -y xvfb xdotool imagemagick)" >&2
    exit 2
  }
}
need_tools

# --- bookkeeping -------------------------------------------------------------

work=$(mktemp -d /tmp/numbo-acceptance.XXXXXX)
failures=()
fail() {
  failures+=("$*")
  echo "FAIL: $*"
}
note() { echo "  $*"; }

xvfb_pid=
program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# --- the display -------------------------------------------------------------

Xvfb -displayfd 9 -screen 0 "$screen" -nolisten tcp 9>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
[[ -s $work/display ]] || { cat "$work/xvfb.log" >&2; echo "acceptance: Xvfb did not start" >&2; exit 2; }
export DISPLAY=:$(head -n1 "$work/display")
# No sound card is needed; the programs play to SDL's dummy device.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# --- pictures ----------------------------------------------------------------

# The expected window picture for snapshot NAME of headless output DIR, as raw
# RGB: a text screen's PNG is already drawn at the window's size; graphics are
# 640 x 480 and shown with every pixel doubled.
expected_rgb() {
  local dir=$1 name=$2 out=$3
  [[ -f $dir/$name.png ]] || { echo "no headless picture $name" >&2; return 1; }
  if [[ -f $dir/$name.txt ]]; then
    convert "$dir/$name.png" -depth 8 "rgb:$out"
  else
    convert "$dir/$name.png" -sample 200% -depth 8 "rgb:$out"
  fi
}

grab_rgb() { import -silent -window "$window" -depth 8 "rgb:$1" 2>/dev/null; }

# Waits until the window shows snapshot NAME of headless output DIR; on a
# timeout prints how the last grab differed and keeps both pictures.
see() {
  local dir=$1 name=$2 label=$3
  local want=$work/want.rgb got=$work/got.rgb
  expected_rgb "$dir" "$name" "$want" || { fail "$label: numbo-headless took no picture '$name'"; return 1; }
  local deadline=$((SECONDS + snap_timeout)) tries=0
  while ((SECONDS < deadline)); do
    tries=$((tries + 1))
    if grab_rgb "$got" && cmp -s "$want" "$got"; then
      note "$label: window shows '$name' ($tries grabs)"
      return 0
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep "0.0$((RANDOM % 9))"  # not in step with the 133 ms blink
  done
  local keep_dir=$work/differences
  mkdir -p "$keep_dir"
  local size=${win_w}x${win_h}
  if [[ -s $got ]]; then
    convert -size "$size" -depth 8 "rgb:$want" "$keep_dir/$label-$name.expected.png"
    convert -size "$size" -depth 8 "rgb:$got" "$keep_dir/$label-$name.window.png"
    local pixels box
    pixels=$(compare -metric AE "$keep_dir/$label-$name.expected.png" "$keep_dir/$label-$name.window.png" \
      -compose src -highlight-color white -lowlight-color black "$keep_dir/$label-$name.diff.png" 2>&1)
    box=$(convert "$keep_dir/$label-$name.diff.png" -trim -format '%w %h %X %Y' info: 2>/dev/null)
    local w h x y
    read -r w h x y <<<"${box//+/}"
    local where="window pixels ${w}x${h} at ($x,$y)"
    if [[ -f $dir/$name.txt ]]; then
      local columns
      columns=$(head -n1 "$dir/$name.txt" | sed -E 's/^text ([0-9]+)x.*/\1/')
      where+=", text cells columns $((x * columns / win_w + 1))-$(((x + w - 1) * columns / win_w + 1))"
      where+=" rows $((y * 25 / win_h + 1))-$(((y + h - 1) * 25 / win_h + 1))"
    else
      where+=", graphics pixels ($((x / 2)),$((y / 2)))-($(((x + w - 1) / 2)),$(((y + h - 1) / 2)))"
    fi
    fail "$label: the window never showed '$name' in ${snap_timeout}s; last grab differs in $pixels pixels: $where (pictures in $keep_dir)"
  else
    fail "$label: could not grab the window while waiting for '$name'"
  fi
  return 1
}

# --- driving a window --------------------------------------------------------

# xdotool's name for a key of the key scripts.
x_key() {
  case "${1,,}" in
    enter) echo Return ;;
    esc) echo Escape ;;
    backspace) echo BackSpace ;;
    tab) echo Tab ;;
    space) echo space ;;
    f[1-9] | f10) echo "${1^^}" ;;
    home) echo Home ;;
    end) echo End ;;
    up) echo Up ;;
    down) echo Down ;;
    left) echo Left ;;
    right) echo Right ;;
    pgup) echo Prior ;;
    pgdn) echo Next ;;
    ins) echo Insert ;;
    del) echo Delete ;;
    ctrl-home) echo ctrl+Home ;;
    ctrl-end) echo ctrl+End ;;
    ctrl-pgup) echo ctrl+Prior ;;
    ctrl-pgdn) echo ctrl+Next ;;
    *) return 1 ;;
  esac
}

# Starts PROGRAM in FOLDER and finds its window.
start_window() {
  local program=$1 folder=$2 label=$3
  (cd "$folder" && exec "$program") >"$work/$label.out" 2>&1 &
  program_pid=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$program_pid" 2>/dev/null | head -n1)
  if [[ -z $window ]]; then
    fail "$label: no window came up for $program"
    return 1
  fi
  local WIDTH= HEIGHT=
  eval "$(xdotool getwindowgeometry --shell "$window")"
  if [[ $WIDTH != "$win_w" || $HEIGHT != "$win_h" ]]; then
    fail "$label: the window is ${WIDTH}x${HEIGHT}, not ${win_w}x${win_h}"
    return 1
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool mousemove --window "$window" 100 100
}

# Waits for the program to end; its exit code, or 124 after a timeout.
end_window() {
  local deadline=$((SECONDS + 10))
  while kill -0 "$program_pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  if kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null
    program_pid=
    return 124
  fi
  wait "$program_pid"
  local code=$?
  program_pid=
  return $code
}

# KEYS (a key script) written to OUT one press a line, with "snap
# press-NNN" before every press that follows another with no picture
# between: numbo-headless takes that picture when the program looks for the
# press, and the window run waits until the window shows it before typing
# the press. Most screens throw away keys typed ahead of their read, so a
# press goes in only once the program has taken the one before and come
# back to the keyboard (a press that changes nothing on the screen gives
# no such sign). Other lines stay as they are.
one_press_a_line() {
  local keys=$1 out=$2 line command rest previous=picture n=0 i k
  local presses=()
  while IFS= read -r line || [[ -n $line ]]; do
    line=${line#"${line%%[![:space:]]*}"}
    command=${line%% *}
    rest=${line#"$command"}
    rest=${rest# }
    presses=()
    case "$command" in
      type) for ((i = 0; i < ${#rest}; i++)); do presses+=("type ${rest:i:1}"); done ;;
      key) for k in $rest; do presses+=("key $k"); done ;;
      snap) previous=picture ;;
      *) [[ $line =~ ^#\ see\  ]] && previous=picture ;;
    esac
    if ((${#presses[@]} == 0)); then
      printf '%s\n' "$line"
      continue
    fi
    for k in "${presses[@]}"; do
      if [[ $previous == press ]]; then
        n=$((n + 1))
        printf 'snap press-%03d\n' "$n"
      fi
      printf '%s\n' "$k"
      previous=press
    done
  done <"$keys" >"$out"
}

# Types KEYS (a key script) into the window; pictures come from headless
# output DIR. Stops at the first picture that does not come up.
play() {
  local keys=$1 dir=$2 label=$3 line command rest
  while IFS= read -r line || [[ -n $line ]]; do
    line=${line#"${line%%[![:space:]]*}"}
    if [[ $line =~ ^#\ see\ ([^ ]+)$ ]]; then
      see "$dir" "${BASH_REMATCH[1]}" "$label" || return 1
      continue
    fi
    [[ -z $line || $line == \#* ]] && continue
    command=${line%% *}
    rest=${line#"$command"}
    rest=${rest# }
    case "$command" in
      type)
        xdotool type --delay 60 -- "$rest"
        ;;
      key)
        local names=() k x
        for k in $rest; do
          x=$(x_key "$k") || { fail "$label: key '$k' cannot be typed into the window"; return 1; }
          names+=("$x")
        done
        xdotool key --delay 60 "${names[@]}"
        ;;
      snap)
        see "$dir" "$rest" "$label" || return 1
        continue
        ;;
      *)
        fail "$label: '$command' is not for the window"
        return 1
        ;;
    esac
  done <"$keys"
}

# One session: the key script (one press a line) through numbo-headless in
# HEADLESS_ROOM, then typed into the window program in WINDOW_ROOM. Both
# must end with code 0.
session() {
  local label=$1 name=$2 program=$3 head_room=$5 win_room=$6
  local keys=$work/$label.keys
  one_press_a_line "$4" "$keys"
  shift 6
  echo "== $label"
  local out=$work/headless-$label
  "$headless" "$name" --dir "$head_room" --keys "$keys" --out "$out" --png-text "${win_w}x${win_h}" "$@" \
    >"$work/headless-$label.log" 2>&1
  local code=$?
  if ((code != 0)); then
    fail "$label: numbo-headless $name ended with $code"
    cat "$work/headless-$label.log"
    return 1
  fi
  start_window "$program" "$win_room" "$label" || { end_window; return 1; }
  if ! play "$keys" "$out" "$label"; then
    end_window
    return 1
  fi
  end_window
  code=$?
  if ((code != 0)); then
    fail "$label: $program ended with $code (expected 0)"
    sed 's/^/    /' "$work/$label.out"
    return 1
  fi
  note "$label: ended with 0"
}

# --- files -------------------------------------------------------------------

# Progress with the clock readings taken out: they differ between the
# headless runs (virtual clock) and the window runs (wall clock).
progress_shape() {
  sed -E 's/ at [0-9]{1,2}:[0-9]{2}:[0-9]{2}/ at H:MM:SS/; s/ on [0-9]{4}\/[0-9]{2}\/[0-9]{2}/ on YYYY\/MM\/DD/;
          s/ELAPSED TIME= .*$/ELAPSED TIME= T/' "$1"
}

# Answers with the date, the time and the milliseconds taken out, for the
# same reason.
answers_shape() {
  cut -f3-8,10 "$1"
}

check_progress() {
  local label=$1 expected=$2
  local log=$win_room/Progress before=${#failures[@]}
  [[ -f $log ]] || { fail "$label: the window run wrote no Progress file"; return; }
  if ! diff <(progress_shape "$head_room/Progress") <(progress_shape "$log") >"$work/progress.diff"; then
    fail "$label: Progress differs from the headless run (times left out):"
    sed 's/^/    /' "$work/progress.diff"
  fi
  if [[ ! -s $win_room/Answers ]]; then
    fail "$label: the window run wrote no Answers file"
  elif ! diff <(answers_shape "$head_room/Answers") <(answers_shape "$win_room/Answers") >"$work/answers.diff"; then
    fail "$label: Answers differs from the headless run (times left out):"
    sed 's/^/    /' "$work/answers.diff"
  fi
  # Every line ends in CR LF; the drill's date is today's.
  if grep -qv $'\r$' "$log"; then fail "$label: a Progress line does not end in CR LF"; fi
  local today
  today=$(date +%Y/%m/%d)
  grep -q " on $today"$'\r$' "$log" || fail "$label: no Progress start line carries today's date $today"
  local text
  text=$(tr -d '\r' <"$log")
  [[ $text == *"$expected"* ]] || fail "$label: Progress lacks '$expected'"
  ((${#failures[@]} > before)) || note "$label: Progress as expected"
}

# Field of a 117-byte record: the 16-bit signed number at byte OFFSET.
record_word() {
  local file=$1 record=$2 offset=$3
  od -An -t d2 -j $((record * 117 + offset)) -N 2 "$file" | tr -d ' '
}
record_name() {
  local file=$1 record=$2
  local length
  length=$(od -An -t u1 -j $((record * 117)) -N 1 "$file" | tr -d ' ')
  dd if="$file" bs=1 skip=$((record * 117 + 1)) count="$length" status=none
}

# --- the story ---------------------------------------------------------------

head_room=$work/headless-room
win_room=$work/window-room
mkdir -p "$head_room"
cp "$source_dir/data/numbo.hlp" "$head_room/"
# The teacher's preparation: ANNA with a drill that is the same on every run.
if ! "$headless" setup --dir "$head_room" --keys "$here/prep.keys" >"$work/prep.log" 2>&1; then
  cat "$work/prep.log"
  echo "acceptance: preparing the classroom failed" >&2
  exit 1
fi
rm -f "$head_room/numbo.lck"
cp "$head_room/numbo.cfg" "$work/prepared.cfg"
cp -r "$head_room" "$win_room"

session anna drill "$drill" "$here/anna.keys" "$head_room" "$win_room" --snap-waits 2000 &&
  check_progress anna $'ANNA : Addition [0/9/0/9/10/1/0/0] at '

if session teacher setup "$setup" "$here/teacher.keys" "$head_room" "$win_room"; then
  if cmp -s "$head_room/numbo.cfg" "$win_room/numbo.cfg"; then
    note "teacher: numbo.cfg is the same as the headless run's"
  else
    fail "teacher: numbo.cfg differs from the headless run's: $(cmp "$head_room/numbo.cfg" "$win_room/numbo.cfg" 2>&1)"
  fi
  cmp -s "$work/prepared.cfg" "$win_room/numbo.cfx" || fail "teacher: numbo.cfx is not the list as it was before the save"
  size=$(stat -c %s "$win_room/numbo.cfg")
  if ((size != 3 * 117)); then
    fail "teacher: numbo.cfg holds $size bytes, not 3 records of 117"
  else
    # Records in name order: the default profile, ANNA, BEN. BEN's Addition
    # total (the fifth setting, byte 21 + 4 x 2) is 10, the rest as default.
    [[ $(record_name "$win_room/numbo.cfg" 2) == BEN ]] || fail "teacher: the third record is not BEN"
    [[ $(record_word "$win_room/numbo.cfg" 2 29) == 10 ]] || fail "teacher: BEN's Addition total is not 10"
    [[ $(record_word "$win_room/numbo.cfg" 2 31) == $(record_word "$win_room/numbo.cfg" 0 31) ]] ||
      fail "teacher: BEN's Addition order is not the default's"
    note "teacher: numbo.cfg holds BEN with Addition total 10; numbo.cfx the list before"
  fi
fi

session ben drill "$drill" "$here/ben.keys" "$head_room" "$win_room" --snap-waits 2000 &&
  check_progress ben $'BEN : Addition [0/9/0/9/10/0/5/2] at '

# --- the package -------------------------------------------------------------

check_package() {
  echo "== package"
  if [[ $package == build ]]; then
    local pkg_build=$source_dir/build/pkg
    note "building the package in $pkg_build"
    if ! { cmake -S "$source_dir" -B "$pkg_build" -DCMAKE_BUILD_TYPE=Release -DNUMBO_TESTS=OFF \
      -DNUMBO_WEB_PAGES="$web_pages" &&
      cmake --build "$pkg_build" -j"$(nproc)" &&
      (cd "$pkg_build" && cpack -G DEB); } >"$work/package-build.log" 2>&1; then
      tail -n 30 "$work/package-build.log"
      fail "package: building it failed"
      return
    fi
    deb=$(ls -t "$pkg_build"/numbo_*.deb | head -n1)
  fi
  note "package: $deb"
  local listing
  listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  local file
  for file in ./usr/bin/numbo-drill ./usr/bin/numbo-setup ./usr/bin/numbo-launch ./usr/share/numbo/numbo.hlp \
    ./usr/share/applications/numbo-drill.desktop ./usr/share/applications/numbo-setup.desktop \
    ./usr/share/icons/hicolor/64x64/apps/numbo.png; do
    grep -qxF "$file" <<<"$listing" || fail "package: $file is not in the package"
  done

  # Install into a throwaway root: dpkg with its own empty database (the
  # libraries it depends on are this machine's; the postinst, which makes the
  # classroom server's user and folder, runs outside the root on it, as
  # DPKG_ROOT tells), else just its files.
  root=$work/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc"
  : >"$root/var/lib/dpkg/status"
  if dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless --log=/dev/null \
    -i "$deb" >"$work/dpkg.log" 2>&1 &&
    grep -q '^Status: install ok installed' "$root/var/lib/dpkg/status"; then
    note "package: installed with dpkg --root"
    scripts_ran=yes
  else
    sed 's/^/    /' "$work/dpkg.log"
    note "package: dpkg --root failed, unpacking with dpkg -x"
    dpkg -x "$deb" "$root" || { fail "package: cannot unpack $deb"; return; }
  fi

  # The classroom server: its unit (not enabled) and launcher name the
  # package's own paths; the postinst made its user.
  if grep -qxF ./usr/bin/numbo-server <<<"$listing"; then
    grep -qx 'ExecStart=/usr/bin/numbo-server --dir /var/lib/numbo --web /usr/share/numbo/web' \
      "$root/usr/lib/systemd/system/numbo-server.service" ||
      fail "package: numbo-server.service does not start /usr/bin/numbo-server on /var/lib/numbo"
    [[ ! -e $root/etc/systemd/system/multi-user.target.wants/numbo-server.service ]] ||
      fail "package: numbo-server.service is enabled"
    if [[ ${scripts_ran:-} == yes ]] && command -v systemd-sysusers >/dev/null; then
      grep -q '^numbo:' "$root/etc/passwd" 2>/dev/null || fail "package: the postinst made no user numbo"
    fi
    [[ -z $web_pages ]] || check_installed_server
  fi
  grep -qx 'bindir=${NUMBO_BIN:-/usr/bin}' "$root/usr/bin/numbo-launch" ||
    fail "package: numbo-launch does not start the programs in /usr/bin"

  grep -qx 'Name=Numbo Drill' "$root/usr/share/applications/numbo-drill.desktop" ||
    fail "package: numbo-drill.desktop is not named 'Numbo Drill'"
  grep -qx 'Name=Numbo Setup' "$root/usr/share/applications/numbo-setup.desktop" ||
    fail "package: numbo-setup.desktop is not named 'Numbo Setup'"

  # Each program as its desktop entry starts it, in a fresh classroom folder:
  # the window shows the same screens as the build's.
  local classroom=$work/installed-classroom
  if launch_entry drill "Numbo Drill" $'snap signon\nkey Esc\n' "$classroom"; then
    cmp -s "$classroom/numbo.hlp" "$source_dir/data/numbo.hlp" ||
      fail "package: the launcher did not put the help file into the classroom folder"
  fi
  # The editor's first start writes the list with the default profile.
  if launch_entry setup "Numbo Setup" $'snap intro\nkey Enter\nsnap list\nkey Esc\n' "$classroom"; then
    [[ $(stat -c %s "$classroom/numbo.cfg" 2>/dev/null) == 117 ]] ||
      fail "package: the installed numbo-setup did not write numbo.cfg with the default profile"
  fi
}

# The installed numbo-server on the installed pages, in a scratch folder:
# the pages it serves are the ones that were built.
check_installed_server() {
  local page
  for page in index.html drill.html setup.html numbo-drill.wasm numbo-setup.js; do
    cmp -s "$root/usr/share/numbo/web/$page" "$web_pages/$page" ||
      { fail "package: /usr/share/numbo/web/$page is not the built page"; return; }
  done
  local folder=$work/server-classroom
  mkdir -p "$folder"
  "$root/usr/bin/numbo-server" --dir "$folder" --web "$root/usr/share/numbo/web" --port 0 \
    >"$work/server.out" 2>&1 &
  local server_pid=$! address=
  for _ in $(seq 50); do
    address=$(grep -oE 'http://[0-9.]+:[0-9]+' "$work/server.out" | head -n1)
    [[ -n $address ]] && break
    sleep 0.1
  done
  if [[ -z $address ]]; then
    fail "package: the installed numbo-server did not start"
    sed 's/^/    /' "$work/server.out"
  elif curl -fsS "$address/drill.html" | cmp -s - "$web_pages/drill.html" &&
    curl -fsS -o /dev/null "$address/api/hello"; then
    note "package: the installed numbo-server serves the installed pages at $address"
  else
    fail "package: the installed numbo-server does not serve drill.html and /api/hello"
  fi
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
}

# Starts the program of the desktop entry numbo-NAME.desktop of the installed
# package with the classroom folder FOLDER and plays key script SCRIPT (the
# text) into it, with the pictures numbo-headless shows for it in a fresh
# classroom folder of its own; expects exit code 0.
launch_entry() {
  local name=$1 title=$2 script=$3 folder=$4
  local keys=$work/installed-$name.keys dir=$work/headless-installed-$name fresh=$work/fresh-$name
  printf '%s' "$script" >"$keys"
  mkdir -p "$fresh"
  cp "$source_dir/data/numbo.hlp" "$fresh/"
  if ! "$headless" "$name" --dir "$fresh" --keys "$keys" --out "$dir" --png-text "${win_w}x${win_h}" \
    >"$work/headless-installed-$name.log" 2>&1; then
    fail "package: numbo-headless $name in a fresh folder failed"
    sed 's/^/    /' "$work/headless-installed-$name.log"
    return 1
  fi
  local entry=$root/usr/share/applications/numbo-$name.desktop exec_line command
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  read -r -a command <<<"$exec_line"
  (
    export PATH=$root/usr/bin:$PATH NUMBO_DIR=$folder NUMBO_SHARE=$root/usr/share/numbo NUMBO_BIN=$root/usr/bin
    exec "${command[@]}"
  ) >"$work/installed-$name.out" 2>&1 &
  program_pid=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n1)
  if [[ -z $window ]]; then
    fail "package: '$exec_line' brought up no $title window"
    sed 's/^/    /' "$work/installed-$name.out"
    end_window
    return 1
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null
  play "$keys" "$dir" "package-$name"
  end_window
  local code=$?
  if ((code != 0)); then
    fail "package: the installed numbo-$name ended with $code"
    return 1
  fi
  note "package: '$exec_line' started numbo-$name and it ended with 0"
}

case $package in
  skip) ;;
  given | build) check_package ;;
esac

echo
if ((${#failures[@]})); then
  echo "acceptance: ${#failures[@]} difference(s):"
  printf '  - %s\n' "${failures[@]}"
  echo "scratch folder kept: $work"
  exit 1
fi
echo "acceptance: all agreed"
if ((keep)); then
  echo "scratch folder kept: $work"
else
  rm -rf "$work"
fi
exit 0
