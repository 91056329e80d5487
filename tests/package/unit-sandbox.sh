#!/usr/bin/env bash
# The sandbox of the packaged numbo-server.service: systemd's own analysis of
# the unit as the package installs it must rate its overall exposure at most
# 2.0 (0 is a unit that can do nothing, 10 one with no sandbox at all), and
# `systemd-analyze verify` must find nothing wrong with it (a setting this
# systemd does not know, or cannot parse, is ignored silently at start, so it
# counts as wrong).
#
#   tests/package/unit-sandbox.sh [DEB]
#
# DEB defaults to the newest build/pkg/numbo_*.deb (see lintian.sh). Needs
# systemd-analyze (package systemd); systemd need not be running.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

# Exposure times ten, as systemd-analyze's --threshold takes it.
readonly max_exposure=20
readonly unit_path=usr/lib/systemd/system/numbo-server.service

deb=${1:-$(ls -t build/pkg/numbo_*.deb 2>/dev/null | head -n1 || true)}
if [[ -z $deb || ! -f $deb ]]; then
  echo "unit-sandbox.sh: no package to check; build it with: (cd build/pkg && cpack -G DEB)" >&2
  exit 2
fi
command -v systemd-analyze >/dev/null || {
  echo "unit-sandbox.sh: systemd-analyze is not installed (apt-get install systemd)" >&2
  exit 2
}

root=$(mktemp -d /tmp/numbo-unit-sandbox.XXXXXX)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
unit=$root/$unit_path
[[ -f $unit ]] || { echo "unit-sandbox.sh: $deb has no /$unit_path" >&2; exit 1; }

failures=0
echo "systemd-analyze security --offline=yes /$unit_path"
# --threshold makes systemd-analyze fail when the exposure is above it; a
# unit it cannot load fails too.
if report=$(systemd-analyze security --offline=yes --threshold="$max_exposure" "$unit" 2>&1); then
  status=0
else
  status=$?
fi
printf '%s\n' "$report" | grep -v '^✓' || true
overall=$(grep -o 'Overall exposure level for numbo-server.service: [0-9.]*' <<<"$report" || true)
if [[ -z $overall ]]; then
  echo "unit-sandbox.sh: systemd-analyze gave no overall exposure for the unit" >&2
  failures=$((failures + 1))
elif ((status != 0)); then
  echo "unit-sandbox.sh: ${overall##* } is above $((max_exposure / 10)).$((max_exposure % 10))" >&2
  failures=$((failures + 1))
else
  echo "unit-sandbox.sh: exposure ${overall##* }, at most $((max_exposure / 10)).$((max_exposure % 10))"
fi

# verify wants the program it starts to exist: point the unit at the
# package's copy. Manual pages of the package are not installed here.
verified=$root/verify/numbo-server.service
mkdir -p "$(dirname "$verified")"
sed "s#^ExecStart=/#ExecStart=$root/#" "$unit" >"$verified"
echo "systemd-analyze verify /$unit_path"
if ! complaints=$(systemd-analyze verify --man=no "$verified" 2>&1) || [[ -n $complaints ]]; then
  printf '%s\n' "$complaints" >&2
  echo "unit-sandbox.sh: systemd-analyze verify found fault with the unit" >&2
  failures=$((failures + 1))
fi

if ((failures)); then
  echo "unit-sandbox.sh: $failures problem(s) in the unit of $deb" >&2
  exit 1
fi
echo "unit-sandbox.sh: the unit's sandbox is as tight as required and verifies cleanly"
