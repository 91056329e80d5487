#!/usr/bin/env bash
# clang-tidy 14 with the top .clang-tidy on the libraries' sources (every
# compiled file outside apps/, tests/, bench/ and fuzz/) and the project's
# headers they include; fails on any finding.
#
#   bash scripts/tidy.sh BUILD_DIR
#
# BUILD_DIR is a configured build with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON;
# it need not be built.
set -euo pipefail
cd "$(dirname "$0")/.."
(($# == 1)) || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
commands=$(realpath "$1")/compile_commands.json
[[ -f $commands ]] || { echo "tidy: no $commands (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2; exit 2; }
command -v clang-tidy-14 >/dev/null || bash scripts/install-deps.sh clang-tidy-14
root=$PWD

mapfile -t files < <(sed -n 's|^ *"file": "\(.*\)",\?$|\1|p' "$commands" | sort -u |
  grep "^$root/" | grep -Ev "^$root/(apps|tests|bench|fuzz)/")
((${#files[@]} > 0)) || { echo "tidy: no library sources in $commands" >&2; exit 2; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The build's flags are g++'s; clang does not know some of its warnings.
status=0
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" clang-tidy-14 -p "$(dirname "$commands")" --quiet \
  --extra-arg=-Wno-unknown-warning-option --header-filter="^$root/" >"$log" 2>&1 || status=$?
if ((status != 0)); then
  grep -Ev '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" >&2
  echo "tidy: clang-tidy found the above in the libraries (.clang-tidy lists the checks)" >&2
  exit 1
fi
echo "tidy: ${#files[@]} library sources clean"
