#!/usr/bin/env bash
# Debian's package checker on the Numbo package: fails on every error and on
# every warning that is not accepted below, and when the changelog's newest
# entry is not the package's version; then the sandbox of the package's
# numbo-server unit (unit-sandbox.sh).
#
#   tests/package/lintian.sh [DEB]
#
# DEB defaults to the newest build/pkg/numbo_*.deb, which the acceptance run
# (tests/acceptance/run.sh) builds. Needs lintian (apt-get install lintian).
#
# Accepted warnings, each with its reason: none at present. A program added
# to the package without its manual page (packaging/man/NAME.1) fails here
# with no-manual-page.
#
# Tags below warnings are shown but pass. Those lintian gives today:
#   hardening-no-bindnow, hardening-no-fortify-functions: the build uses the
#     compiler's defaults, not dpkg-buildflags; the programs read no input
#     from other users.
#   binary-has-unneeded-section .comment: the compiler's version note, which
#     CMake's strip keeps; a few hundred bytes.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

readonly accepted_warnings=()

deb=${1:-$(ls -t build/pkg/numbo_*.deb 2>/dev/null | head -n1 || true)}
if [[ -z $deb || ! -f $deb ]]; then
  echo "lintian.sh: no package to check; build it with: (cd build/pkg && cpack -G DEB)" >&2
  exit 2
fi
command -v lintian >/dev/null || {
  echo "lintian.sh: lintian is not installed (apt-get install lintian)" >&2
  exit 2
}

echo "lintian $deb"
# --fail-on none: the tags are judged below; a failure of lintian itself
# still ends the script.
if ! report=$(lintian --fail-on none --display-info --tag-display-limit 0 "$deb" 2>&1); then
  printf '%s\n' "$report" >&2
  echo "lintian.sh: lintian itself failed" >&2
  exit 1
fi
report=$(grep -v '^running with root privileges is not recommended!$' <<<"$report" || true)
[[ -n $report ]] && printf '%s\n' "$report"

failures=0
while IFS= read -r line; do
  case $line in
    E:*)
      echo "lintian.sh: error: $line" >&2
      failures=$((failures + 1))
      ;;
    W:*)
      tag=$(awk '{print $3}' <<<"$line")
      accepted=0
      for t in "${accepted_warnings[@]}"; do [[ $tag == "$t" ]] && accepted=1; done
      if ((!accepted)); then
        echo "lintian.sh: warning not accepted: $line" >&2
        failures=$((failures + 1))
      fi
      ;;
  esac
done <<<"$report"

version=$(dpkg-deb -f "$deb" Version)
newest=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/numbo/changelog.gz | gzip -dc | head -n1)
if [[ $newest != "numbo ($version) "* ]]; then
  echo "lintian.sh: the changelog's newest entry is '$newest', not version $version" >&2
  failures=$((failures + 1))
fi

# A package built without the server (NUMBO_SERVER=OFF) has no unit.
if dpkg-deb -c "$deb" | grep '/numbo-server\.service$' >/dev/null && ! bash tests/package/unit-sandbox.sh "$deb"; then
  failures=$((failures + 1))
fi

if ((failures)); then
  echo "lintian.sh: $failures problem(s) in $deb" >&2
  exit 1
fi
echo "lintian.sh: no errors, no warnings"
