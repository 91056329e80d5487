#!/usr/bin/env bash
# Checks the layers of the code (docs/architecture.md): every quoted include
# of a folder's .h and .cpp files names a header of that folder or of a
# folder it may use, so that
#   - the programs (drill/, setup/, toolkit/, profile/) see only the machine
#     (platform/'s own headers), never a host's (platform/host/, a backend,
#     apps/) nor the contract a host fulfils (platform/backend.h);
#   - no library reaches a layer above it (the folder module the PC model, the
#     machine its hosts, the report the server ...).
# The build keeps the same rule for what it links (each library sees the
# headers of the libraries it links alone); this check also covers the
# machine's headers that the machine's library shares with its hosts.
#
#   bash scripts/check-layers.sh [ROOT]              # the tree (default: this checkout)
#   bash scripts/check-layers.sh --self-test [ROOT]  # proves the check refuses bad includes
set -euo pipefail

self_test=0
if [[ "${1:-}" == "--self-test" ]]; then
  self_test=1
  shift
fi
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

# What each folder may include besides its own headers. "machine" is
# platform/'s headers that the programs may use; "platform" is all of
# platform/'s own headers (the machine's library and its hosts).
declare -A may_use=(
  [folder]=""
  [cp437]=""
  [calendar]=""
  [platform]="folder cp437"
  [platform/host]="platform folder cp437"
  [platform/host/template]="platform/host platform folder cp437"
  [platform/headless]="platform/host platform folder cp437 calendar"
  [platform/sdl]="platform/host platform folder cp437"
  [platform/web]="platform/host platform folder cp437"
  [platform/web/browser]="platform/web platform/host platform folder cp437"
  [toolkit]="machine"
  [profile]=""
  [drill]="toolkit profile machine"
  [setup]="toolkit profile machine"
  [report]="folder cp437 calendar"
  [server]="report profile folder cp437 calendar"
)
# platform/'s headers that are not the programs' to use: the host contract
# and the machine's own internals.
not_machine=(platform/backend.h platform/power_on.h)

# Prints one line per include that breaks the rules; the exit status is 1
# when there was any.
check() {
  local tree="$1" bad=0 dir file include target allowed ok
  for dir in "${!may_use[@]}"; do
    [[ -d "$tree/$dir" ]] || continue
    for file in "$tree/$dir"/*.h "$tree/$dir"/*.cpp; do
      [[ -f "$file" ]] || continue
      while IFS= read -r include; do
        target="${include%/*}"
        [[ "$include" == */* ]] || target=.
        [[ "$target" == "$dir" ]] && continue
        ok=0
        for allowed in ${may_use[$dir]}; do
          if [[ "$allowed" == machine ]]; then
            if [[ "$target" == platform && " ${not_machine[*]} " != *" $include "* ]]; then
              ok=1
            fi
          elif [[ "$target" == "$allowed" ]]; then
            ok=1
          fi
        done
        if (( ! ok )); then
          echo "${file#"$tree"/}: includes \"$include\", which $dir/ may not use" >&2
          bad=1
        fi
      done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done
  done
  return "$bad"
}

if (( ! self_test )); then
  if check "$root"; then
    echo "check-layers: every include keeps to its layer"
    exit 0
  fi
  echo "check-layers: includes across the layers (see docs/architecture.md, \"The layers\")" >&2
  exit 1
fi

# The self-test: a copy of the tree's folders passes; the same copy with one
# bad include of each kind fails, naming the file.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for dir in "${!may_use[@]}"; do
  [[ -d "$root/$dir" ]] || continue
  mkdir -p "$scratch/$dir"
  find "$root/$dir" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) -exec cp {} "$scratch/$dir/" \;
done
check "$scratch" 2>/dev/null || { echo "self-test: the tree itself does not pass" >&2; exit 1; }

# One bad include added to the first .cpp file of a folder must fail the
# check, which names the file.
fails_with() {
  local dir="$1" include="$2" file
  file="$(cd "$scratch" && ls "$dir"/*.cpp | head -n 1)"
  cp "$scratch/$file" "$scratch/$file.kept"
  echo "#include \"$include\"" >>"$scratch/$file"
  if check "$scratch" 2>"$scratch/said"; then
    echo "self-test: $file including \"$include\" passed the check" >&2
    exit 1
  fi
  grep -qF "$file: includes \"$include\"" "$scratch/said" || {
    echo "self-test: the check did not name $file" >&2
    exit 1
  }
  mv "$scratch/$file.kept" "$scratch/$file"
}
fails_with drill platform/host/paced_host.h      # a program, a host's header
fails_with setup platform/headless/key_script.h  # a program, a backend's header
fails_with drill platform/backend.h              # a program, the host contract
fails_with toolkit setup/roster.h                # the toolkit, a program above it
fails_with profile toolkit/screen.h              # the record, the toolkit
fails_with folder platform/files.h               # the folder module, the machine
fails_with platform platform/host/monitor.h      # the machine, its hosts
fails_with report platform/files.h               # the report, the PC model
fails_with server setup/roster.h                 # the server, a program
echo "check-layers self-test: every bad include was refused"
