#!/usr/bin/env bash
# Checks the pages' script (every .js file of web/) with ESLint, installed
# from tools/lint's package-lock.json; fails on any finding.
#
#   bash scripts/lint-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v npm >/dev/null || bash scripts/install-deps.sh nodejs npm
# Installed again only when the lock file changed since the last install.
stamp=tools/lint/node_modules/.installed-from-lock
if ! cmp -s tools/lint/package-lock.json "$stamp" 2>/dev/null; then
  (cd tools/lint && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
  cp tools/lint/package-lock.json "$stamp"
fi
tools/lint/node_modules/.bin/eslint --max-warnings 0 -c tools/lint/eslint.config.js 'web/**/*.js'
