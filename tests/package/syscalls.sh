#!/usr/bin/env bash
# Does numbo-server stay inside the sandbox of its systemd unit? Runs the
# server's test suite (test_server of a build) under strace and takes every
# system call made by the serving numbo-server processes and their threads,
# from their execve on (systemd installs its filters just before it). Each
# call must be one the unit's SystemCallFilter= lines allow, as
# systemd-analyze expands their groups, and each socket() must ask for a
# family its RestrictAddressFamilies= allows. Calls made by the tests
# themselves, and by `numbo-server --set-password`, which an admin runs
# outside the unit, are not counted.
#
#   tests/package/syscalls.sh [--unit FILE] [--keep] BUILD_DIR [GTEST_FILTER]
#
# FILE defaults to packaging/numbo-server.service; GTEST_FILTER to every
# test. Prints the calls and socket families the server used; exit status 1
# when one of them is not allowed, or a test failed (its paths may not have
# run), 2 when a tool is missing. Needs strace (installed when missing and
# run as root) and systemd-analyze (package systemd).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

usage() {
  echo "usage: $0 [--unit FILE] [--keep] BUILD_DIR [GTEST_FILTER]" >&2
  exit 2
}

unit=$source_dir/packaging/numbo-server.service
keep=0
args=()
while (($#)); do
  case "$1" in
    --unit) (($# >= 2)) || usage; unit=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -*) usage ;;
    *) args+=("$1"); shift ;;
  esac
done
((${#args[@]} >= 1 && ${#args[@]} <= 2)) || usage
build_dir=${args[0]}
filter=${args[1]:-*}
tests=$build_dir/test_server
[[ -x $tests ]] || { echo "syscalls.sh: $tests is missing (build the tests first)" >&2; exit 2; }
[[ -f $unit ]] || { echo "syscalls.sh: no unit $unit" >&2; exit 2; }

if ! command -v strace >/dev/null && [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
  echo "syscalls.sh: installing strace"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q strace >/dev/null ||
    { apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q strace >/dev/null; }
fi
command -v strace >/dev/null || { echo "syscalls.sh: needs strace (apt-get install strace)" >&2; exit 2; }
command -v systemd-analyze >/dev/null || { echo "syscalls.sh: needs systemd-analyze (apt-get install systemd)" >&2; exit 2; }

# --- what the unit allows ----------------------------------------------------

# Every group systemd knows, as "@group member member ...": members may be
# groups themselves.
declare -A group
while read -r name members; do
  group[$name]=$members
done < <(systemd-analyze syscall-filter 2>/dev/null | awk '
  /^@/ { if (name != "") print name, members; name = $1; members = ""; next }
  /^    [^#]/ { members = members " " $1 }
  END { if (name != "") print name, members }')
((${#group[@]})) || { echo "syscalls.sh: systemd-analyze syscall-filter listed no groups" >&2; exit 2; }

# The system calls of NAMES, groups expanded, one a line.
declare -A expanding
expand() {
  local name
  for name in "$@"; do
    name=${name%%:*}  # a call may carry its own errno: name:EPERM
    if [[ $name == @* ]]; then
      [[ -v "group[$name]" ]] || { echo "syscalls.sh: the unit names an unknown group $name" >&2; exit 2; }
      [[ -v "expanding[$name]" ]] && continue
      expanding[$name]=1
      # shellcheck disable=SC2086
      expand ${group[$name]}
      unset "expanding[$name]"
    else
      echo "$name"
    fi
  done
}

# The names one kind of list of the unit gives, by systemd's rules: the first
# assignment of KEY decides whether it lists what is allowed or what is
# denied; later assignments of the other kind take their names off that list;
# an empty assignment starts again. Prints "allow" or "deny", then the names;
# status 1 when the unit has no such assignment.
unit_list() {
  local key=$1 expander=$2 value deny mode='' names name
  local -A listed=()
  while IFS= read -r value; do
    if [[ -z $value ]]; then
      mode=
      listed=()
      continue
    fi
    deny=0
    [[ $value == '~'* ]] && { deny=1; value=${value#\~}; }
    [[ -n $mode ]] || { ((deny)) && mode=deny || mode=allow; }
    # shellcheck disable=SC2086
    names=$("$expander" $value) || return 2
    while IFS= read -r name; do
      [[ -n $name ]] || continue
      if { [[ $mode == allow ]] && ((!deny)); } || { [[ $mode == deny ]] && ((deny)); }; then
        listed[$name]=1
      else
        unset "listed[$name]"
      fi
    done <<<"$names"
  done < <(sed -n "s/^[[:space:]]*$key=//p" "$unit")
  [[ -n $mode ]] || return 1
  echo "$mode"
  printf '%s\n' "${!listed[@]}"
}
words() { printf '%s\n' "$@"; }

# Fills the list NAME (an associative array) and its mode NAME_mode from KEY.
# shellcheck disable=SC2034  # filled and read through namerefs
declare -A calls_listed families_listed
load_list() {
  local key=$1 expander=$2 target=$3 lines name
  lines=$(unit_list "$key" "$expander")
  case $? in
    0) ;;
    1) echo "syscalls.sh: $unit has no $key=" >&2; exit 1 ;;
    *) exit 2 ;;
  esac
  local -n list=$target
  printf -v "${target}_mode" '%s' "$(head -n1 <<<"$lines")"
  while IFS= read -r name; do [[ -n $name ]] && list[$name]=1; done < <(tail -n +2 <<<"$lines")
}
load_list SystemCallFilter expand calls_listed
load_list RestrictAddressFamilies words families_listed

# Whether the list NAME lets VALUE through.
lets() {
  # shellcheck disable=SC2178
  local -n list=$1 mode=${1}_mode
  if [[ $mode == allow ]]; then [[ -v "list[$2]" ]]; else [[ ! -v "list[$2]" ]]; fi
}

# --- what the server does ----------------------------------------------------

work=$(mktemp -d /tmp/numbo-syscalls.XXXXXX)
echo "syscalls.sh: $tests --gtest_filter='$filter' under strace (traces in $work)"
# The tests spend most of their time waiting on sockets and timers, so they
# run in a few shards at once (as ctest runs them side by side); every
# process's trace has a file of its own, named by its id.
shards=4
pids=()
for ((shard = 0; shard < shards; shard++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
    strace -f -ff -qq -o "$work/trace" "$tests" --gtest_filter="$filter" >"$work/tests.$shard.log" 2>&1 &
  pids+=($!)
done
tests_status=0
for pid in "${pids[@]}"; do wait "$pid" || tests_status=1; done
cat "$work"/tests.*.log >"$work/tests.log"
grep -E '^\[  (PASSED|FAILED)  \]' "$work/tests.log" | sed 's/^/  /'

# The serving processes: an execve of numbo-server with --web that succeeded;
# their calls from that execve on, and every call of the threads they start.
declare -A counted
server_files=()
for file in "$work"/trace.*; do
  grep -qE '^execve\("[^"]*/numbo-server", \[.*"--web".* = 0$' "$file" && server_files+=("$file")
done
((${#server_files[@]})) || {
  echo "syscalls.sh: no numbo-server was started by the tests" >&2
  ((keep)) || rm -rf "$work"
  exit 1
}
# What one traced file did, from the execve of numbo-server on when FROM_EXEC
# is 1: "call NAME" per system call, "family AF_..." per socket().
calls_of() {
  awk -v from_exec="$2" '
    from_exec && !started { if ($0 ~ /^execve\("[^"]*\/numbo-server", /) started = 1; else next }
    match($0, /^[a-z_0-9]+\(/) { print "call", substr($0, 1, RLENGTH - 1) }
    match($0, /^socket\([A-Z_0-9]+/) { print "family", substr($0, 8, RLENGTH - 7) }' "$1"
}
threads_of() {  # FILE: the ids of the threads and processes it started
  sed -nE 's/^(clone|clone3|fork|vfork)\(.* = ([0-9]+)$/\2/p' "$1"
}
declare -A counted calls_seen families_seen
queue=()
for file in "${server_files[@]}"; do queue+=("$file:1"); done
while ((${#queue[@]})); do
  item=${queue[0]}
  queue=("${queue[@]:1}")
  file=${item%:*}
  [[ -v "counted[$file]" ]] && continue
  counted[$file]=1
  while read -r n kind name; do
    if [[ $kind == call ]]; then
      calls_seen[$name]=$((${calls_seen[$name]:-0} + n))
    else
      families_seen[$name]=$((${families_seen[$name]:-0} + n))
    fi
  done < <(calls_of "$file" "${item##*:}" | sort | uniq -c)
  while read -r tid; do
    [[ -f $work/trace.$tid ]] && queue+=("$work/trace.$tid:0")
  done < <(threads_of "$file")
done

echo "syscalls.sh: ${#server_files[@]} server runs, ${#counted[@]} processes and threads traced"
# Prints the names of SEEN with their counts, marking those LIST refuses;
# the refused ones go to the array `refused`.
refused=()
judge() {
  local -n seen=$1
  local list=$2 what=$3 name
  for name in $(printf '%s\n' "${!seen[@]}" | sort); do
    if [[ $name == syscall_0x* ]]; then
      # A number strace cannot name: what it reads of a call left
      # unfinished when the crash tests kill the server (SIGKILL) is
      # garbage, no call of this kernel's. Said, not judged.
      printf '  %-24s %8d  (a number strace does not know; not judged)\n' "$name" "${seen[$name]}"
    elif lets "$list" "$name"; then
      printf '  %-24s %8d\n' "$name" "${seen[$name]}"
    else
      printf '  %-24s %8d  NOT ALLOWED by the unit\n' "$name" "${seen[$name]}"
      refused+=("$what $name")
    fi
  done
}
echo "system calls:"
judge calls_seen calls_listed "system call"
echo "socket families:"
judge families_seen families_listed "socket family"

status=0
if ((${#refused[@]})); then
  echo "syscalls.sh: numbo-server did what its unit refuses: $(printf '%s, ' "${refused[@]}" | sed 's/, $//')" >&2
  status=1
fi
if ((tests_status != 0)); then
  echo "syscalls.sh: the server's tests failed under strace (log in $work/tests.log)" >&2
  tail -n 30 "$work/tests.log" >&2
  status=1
  keep=1
fi
if ((status == 0)); then
  echo "syscalls.sh: every system call and socket of numbo-server is allowed by $(basename "$unit")"
fi
if ((keep)); then echo "syscalls.sh: traces kept in $work"; else rm -rf "$work"; fi
exit $status
