#!/usr/bin/env bash
# Benchmark (not a test): numbo-report on a generated 200,000-line "Progress"
# must take under one second. Builds numbo-report in build/bench (Release)
# unless NUMBO_REPORT names a binary; prints the best of three runs.
#   bash bench/report_bench.sh [LINES]
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-200000}

if [ -z "${NUMBO_REPORT:-}" ]; then
  cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DNUMBO_WINDOW=OFF -DNUMBO_TESTS=OFF >/dev/null
  cmake --build build/bench -j "$(nproc)" --target numbo-report >/dev/null
  NUMBO_REPORT=$PWD/build/bench/numbo-report
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 40 pupils (some names hold " : "), all seven drills, a school year of days,
# a few drills past midnight, about one drill in fifty cut off, CR LF lines.
awk -v want="$lines" 'BEGIN {
  srand(1992)
  split("Addition Subtraction Multiplication Division", simple, " ")
  mixed[5] = "Add/Sub Mixed"; mixed[6] = "Mult/Div Mixed"; mixed[7] = "All Mixed Up"
  for (p = 1; p <= 40; p++) name[p] = (p % 10 == 0) ? sprintf("PUPIL %d : CLASS B", p) : sprintf("PUPIL %d", p)
  n = 0; day = 0
  while (n < want) {
    day = (day + (rand() < 0.02)) % 300
    month = int(day / 28) % 12 + 1; dom = day % 28 + 1
    op = int(rand() * 7) + 1
    h = 8 + int(rand() * 8); m = int(rand() * 60); s = int(rand() * 60)
    if (rand() < 0.001) { h = 23; m = 55 }
    start = sprintf("%s : %s", name[int(rand() * 40) + 1], op <= 4 ? simple[op] : mixed[op])
    if (op <= 4) start = start sprintf(" [0/%d/0/9/%d/0/5/2]", int(rand() * 12), 20 + int(rand() * 80))
    else start = start " [ No profile ]"
    printf "%s at %d:%02d:%02d on %d/%02d/%02d\r\n", start, h, m, s, 1992 + int(day / 336), month, dom
    n++
    if (n >= want) break
    if (rand() < 0.02) continue
    el = 30 + int(rand() * 900)
    t = (h * 3600 + m * 60 + s + el) % 86400
    et = el < 60 ? sprintf("%d sec", el) : (el < 3600 ? sprintf("%d:%02d", el / 60, el % 60) : sprintf("%d:%02d:%02d", el / 3600, (el / 60) % 60, el % 60))
    printf "   finished %3d problems at %d:%02d:%02d with   %d   repeats   ELAPSED TIME= %s\r\n", \
      int(rand() * 100), int(t / 3600), int(t / 60) % 60, t % 60, int(rand() * 12), et
    n++
    if (n >= want) break
    printf "\r\n"; n++
  }
}' > "$work/Progress"

echo "log: $(wc -l < "$work/Progress") lines, $(du -h "$work/Progress" | cut -f1)"
best=
for run in 1 2 3; do
  t0=$(date +%s%N)
  "$NUMBO_REPORT" "$work/Progress" -o "$work/report.html" --csv "$work/drills.csv"
  t1=$(date +%s%N)
  ms=$(( (t1 - t0) / 1000000 ))
  echo "run $run: $ms ms"
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
echo "report: $(du -h "$work/report.html" | cut -f1), csv: $(du -h "$work/drills.csv" | cut -f1)"
echo "best: $best ms for $lines lines"
if [ "$best" -ge 1000 ]; then
  echo "SLOWER THAN ONE SECOND" >&2
  exit 1
fi
