#!/usr/bin/env bash
# The C++ files' layout, kept by clang-format 14 with the top .clang-format.
#
#   bash scripts/format.sh           reformats every C++ file in place
#   bash scripts/format.sh --check   changes nothing; lists the files whose
#                                    layout differs and fails if there are any
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
command -v clang-format-14 >/dev/null || bash scripts/install-deps.sh clang-format-14

# Every C++ file of the tree, committed or new, except one whose C++ is mostly
# JavaScript inside EM_JS, which clang-format would take apart.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
  grep -vx 'bench/web/wasm_floor.cpp' | while read -r f; do [[ -f $f ]] && echo "$f"; done)
((${#files[@]} > 0)) || { echo "format: no C++ files found (it needs a git checkout)" >&2; exit 2; }

if ! $check; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$(nproc)" clang-format-14 -i --style=file
  exit 0
fi
# A file is listed when its formatted text differs from what is on disk.
unformatted=$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" sh -c \
  'clang-format-14 --style=file "$1" | cmp -s - "$1" || echo "$1"' sh | sort)
if [[ -n $unformatted ]]; then
  echo "Not formatted as .clang-format says (bash scripts/format.sh reformats them):" >&2
  echo "$unformatted" >&2
  exit 1
fi
echo "All ${#files[@]} C++ files are formatted."
