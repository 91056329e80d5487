#!/usr/bin/env bash
# The browser acceptance run: builds the pages (scripts/build-web.sh), installs
# playwright-core with `npm ci` (Debian's chromium is the browser; playwright's
# own browser download is never used), and runs the tests of this folder with
# node's test runner against numbo-headless and numbo-server of BUILD_DIR.
#
#   tests/browser/run.sh [--pages DIR] BUILD_DIR
#
# --pages DIR takes pages scripts/build-web.sh has already built into DIR
# instead of building them again.
#
# NUMBO_SCREENS=DIR also writes screenshots of both pages there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
usage() { echo "usage: $0 [--pages DIR] BUILD_DIR" >&2; exit 2; }
built_pages=
if [[ ${1:-} == --pages ]]; then
  (($# >= 2)) || usage
  built_pages=$(realpath "$2")
  shift 2
fi
(($# == 1)) || usage
build_dir=$(realpath "$1")
for program in numbo-headless numbo-server; do
  [[ -x $build_dir/$program ]] || { echo "browser: $build_dir/$program is missing" >&2; exit 2; }
done

missing=()
command -v emcmake >/dev/null || missing+=(emscripten)
command -v esbuild >/dev/null || missing+=(esbuild)
[[ -x /usr/bin/chromium ]] || missing+=(chromium)
command -v npm >/dev/null || missing+=(nodejs npm)
((${#missing[@]} == 0)) || bash "$source_dir/scripts/install-deps.sh" "${missing[@]}"

if [[ -n $built_pages ]]; then
  pages=$built_pages
  [[ -f $pages/numbo-web.list ]] || { echo "browser: $pages holds no pages built by scripts/build-web.sh" >&2; exit 2; }
else
  pages=$source_dir/build/web-pages
  rm -rf "$pages"
  bash "$source_dir/scripts/build-web.sh" "$pages"
fi

cd "$here"
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
npm ci --no-audit --no-fund --loglevel=error
NUMBO_WEB_DIR=$pages NUMBO_HEADLESS=$build_dir/numbo-headless NUMBO_SERVER=$build_dir/numbo-server \
  node --test --test-concurrency=1 ./*.test.js
