#!/usr/bin/env bash
# Benchmark (not a test): numbo-report on generated drill logs. Prints the
# figures and writes them into the "Report" section of docs/benchmarks.md,
# leaving the other sections as they are.
#
#   bash bench/report_bench.sh [MEGABYTES]    (default 100)
#   bash bench/report_bench.sh --answers [MEGABYTES]   (the Answers runs only)
#
# Builds numbo-report in build/bench (Release) unless NUMBO_REPORT names a
# binary. The runs:
# - a class's log of 200,000 lines (66,000 drills of 40 pupils over a school
#   year, 9.5 MB): best of three, page and CSV file, under one second;
# - a class's log of MEGABYTES (the same kind of lines): the page alone, then
#   the page and the CSV file;
# - a hostile log of MEGABYTES: a new name in almost every drill, names of up
#   to 200 characters, dates over eight centuries, damaged and over-long
#   lines (up to 20 KB);
# - the class's log three times over (more than the 256 MB the server used to
#   refuse): the page alone.
# - with Answers (every verdict of the drills): a class's year of 300,000
#   answer lines beside the year's log, best of three, page and facts CSV,
#   under one second; and an Answers of MEGABYTES (section "Report with
#   Answers").
# Time is the wall-clock time of one run; peak memory the maximum resident
# size that /usr/bin/time reports. Needs /usr/bin/time (Debian's "time").
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/doc_section.sh
answers_only=
if [[ ${1:-} == --answers ]]; then
  answers_only=1
  shift
fi
megabytes=${1:-100}

[[ -x /usr/bin/time ]] || { echo "bench: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
if [ -z "${NUMBO_REPORT:-}" ]; then
  cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DNUMBO_WINDOW=OFF -DNUMBO_TESTS=OFF >/dev/null
  cmake --build build/bench -j "$(nproc)" --target numbo-report >/dev/null
  NUMBO_REPORT=$PWD/build/bench/numbo-report
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A class's log: 40 pupils (some names hold " : "), all seven drills, the 300
# days of a school year, a few drills past midnight, about one drill in fifty
# cut off, CR LF lines. Stops at LINES lines or BYTES bytes, whichever comes
# first.
class_log() {
  awk -v want="$1" -v bytes="$2" 'BEGIN {
    srand(1992)
    split("Addition Subtraction Multiplication Division", simple, " ")
    mixed[5] = "Add/Sub Mixed"; mixed[6] = "Mult/Div Mixed"; mixed[7] = "All Mixed Up"
    for (p = 1; p <= 40; p++) name[p] = (p % 10 == 0) ? sprintf("PUPIL %d : CLASS B", p) : sprintf("PUPIL %d", p)
    n = 0; day = 0; size = 0
    while (n < want && size < bytes) {
      day = (day + (rand() < 0.02)) % 300
      month = int(day / 28) % 12 + 1; dom = day % 28 + 1
      op = int(rand() * 7) + 1
      h = 8 + int(rand() * 8); m = int(rand() * 60); s = int(rand() * 60)
      if (rand() < 0.001) { h = 23; m = 55 }
      start = sprintf("%s : %s", name[int(rand() * 40) + 1], op <= 4 ? simple[op] : mixed[op])
      if (op <= 4) start = start sprintf(" [0/%d/0/9/%d/0/5/2]", int(rand() * 12), 20 + int(rand() * 80))
      else start = start " [ No profile ]"
      line = sprintf("%s at %d:%02d:%02d on 1992/%02d/%02d\r\n", start, h, m, s, month, dom)
      printf "%s", line; size += length(line); n++
      if (n >= want) break
      if (rand() < 0.02) continue
      el = 30 + int(rand() * 900)
      t = (h * 3600 + m * 60 + s + el) % 86400
      et = el < 60 ? sprintf("%d sec", el) : (el < 3600 ? sprintf("%d:%02d", el / 60, el % 60) : sprintf("%d:%02d:%02d", el / 3600, (el / 60) % 60, el % 60))
      line = sprintf("   finished %3d problems at %d:%02d:%02d with   %d   repeats   ELAPSED TIME= %s\r\n", \
        int(rand() * 100), int(t / 3600), int(t / 60) % 60, t % 60, int(rand() * 12), et)
      printf "%s", line; size += length(line); n++
      if (n >= want) break
      printf "\r\n"; size += 2; n++
    }
  }'
}

# A hostile log of BYTES bytes: what any client may append, and worse.
hostile_log() {
  awk -v bytes="$1" 'BEGIN {
    srand(1993)
    split("Addition Subtraction Multiplication Division", simple, " ")
    mixed[5] = "Add/Sub Mixed"; mixed[6] = "Mult/Div Mixed"; mixed[7] = "All Mixed Up"
    long = "&<\"'\''="; while (length(long) < 200) long = long long
    size = 0; n = 0
    while (size < bytes) {
      n++
      r = rand()
      if (r < 0.5) who = sprintf("NAME %d", n)
      else if (r < 0.9) who = sprintf("%s %d", substr(long, 1, 10 + int(rand() * 180)), n)
      else who = sprintf("PUPIL %d", int(rand() * 40))
      op = int(rand() * 7) + 1
      start = sprintf("%s : %s", who, op <= 4 ? simple[op] : mixed[op])
      if (op <= 4) start = start sprintf(" [-%d/%d/0/9/%d/0/5/2]", int(rand() * 9), int(rand() * 12), 20 + int(rand() * 80))
      else start = start " [ No profile ]"
      line = sprintf("%s at %d:%02d:%02d on %d/%02d/%02d\r\n", start, int(rand() * 24), int(rand() * 60), int(rand() * 60), \
        1300 + int(rand() * 800), int(rand() * 12) + 1, int(rand() * 28) + 1)
      k = rand()
      if (k < 0.6) line = line sprintf("   finished %3d problems at 12:%02d:00 with   %d   repeats   ELAPSED TIME= 1:00\r\n\r\n", \
        int(rand() * 100), int(rand() * 60), int(rand() * 12))
      else if (k < 0.8) line = line sprintf("garbage %d & <b>not a line</b>\r\n", n)
      else if (k < 0.801) { junk = "x"; while (length(junk) < 20000) junk = junk junk; line = line junk "\r\n" }
      printf "%s", line; size += length(line)
    }
  }'
}

# One run of numbo-report; sets seconds and kb (its peak resident size).
measure() {
  if ! /usr/bin/time -f "%e %M" -o "$work/time" "$NUMBO_REPORT" "$@" 2>"$work/err" >/dev/null; then
    cat "$work/err" >&2
    echo "bench: numbo-report failed" >&2
    exit 1
  fi
  read -r seconds kb <"$work/time"
}
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1000000 }'; }
fmt_kb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k * 1024 / 1000000 }'; }
listed() { grep -o 'This page lists the latest [0-9]* of [0-9]* drills' "$1" || echo "every drill listed"; }

largest_kb=0
largest_page=0
note_peak() {  # KB [PAGE_BYTES]
  ((${1} > largest_kb)) && largest_kb=$1
  ((${2:-0} > largest_page)) && largest_page=$2
  return 0
}

# A class's Answers: 30 pupils, the four operations of ranges 0 to 9 asked in
# their own drills and in All Mixed Up, one first try in seven wrong or out
# of time and its retries, times of 0.4 to 8 s, over the 300 days of a school
# year, CR LF lines. Stops at LINES lines or BYTES bytes, whichever comes first.
class_answers() {
  awk -v want="$1" -v bytes="$2" 'BEGIN {
    srand(2026)
    split("+ - x /", sign, " ")
    for (p = 1; p <= 30; p++) name[p] = sprintf("PUPIL %d", p)
    n = 0; size = 0; day = 0
    while (n < want && size < bytes) {
      day = (day + (rand() < 0.0005)) % 300
      month = int(day / 28) % 12 + 1; dom = day % 28 + 1
      who = name[int(rand() * 30) + 1]
      op = int(rand() * 4) + 1
      drill = rand() < 0.8 ? op : 7
      x = int(rand() * 10); y = int(rand() * 10)
      if (op == 4 && x == 0) x = 1
      if (op == 1) { a = x; b = y; ans = x + y } else if (op == 2) { a = x + y; b = x; ans = y } \
      else if (op == 3) { a = x; b = y; ans = x * y } else { a = x * y; b = x; ans = y }
      h = 8 + int(rand() * 8); m = int(rand() * 60); s = int(rand() * 60)
      for (try = 1; try <= 3; try++) {
        r = rand()
        if (try == 3 || r < 0.85) { verdict = "right"; typed = ans } \
        else if (r < 0.95) { verdict = "wrong"; typed = (ans + 1) % 10 } else { verdict = "timeout"; typed = "" }
        ms = verdict == "timeout" ? 4400 : 400 + int(rand() * rand() * 8000)
        line = sprintf("1992-%02d-%02d\t%02d:%02d:%02d\t%s\t%d\t%d%s%d\t%d\t%s\t%s\t%d\t%d\r\n", \
          month, dom, h, m, s, who, drill, a, sign[op], b, ans, typed, verdict, ms, try)
        printf "%s", line; size += length(line); n++
        if (verdict == "right" || n >= want || size >= bytes) break
      }
    }
  }'
}

answers_runs() {
  local year_best= year_kb=0 year_page year_csv big_size big_lines big_page big_csv
  echo "a class's year: 200,000 log lines and 300,000 answer lines"
  class_log 200000 1e18 >"$work/Progress"
  class_answers 300000 1e18 >"$work/Answers"
  local year_size
  year_size=$(stat -c %s "$work/Answers")
  for run in 1 2 3; do
    measure "$work/Progress" -o "$work/report.html" --facts-csv "$work/facts.csv"
    ms=$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 1000 }')
    echo "  run $run: $ms ms, peak $(fmt_kb "$kb")"
    if [ -z "$year_best" ] || [ "$ms" -lt "$year_best" ]; then year_best=$ms; fi
    year_kb=$kb
  done
  year_page=$(stat -c %s "$work/report.html")
  year_csv=$(stat -c %s "$work/facts.csv")
  echo "Answers of $megabytes MB beside the year's log"
  class_answers 1e18 "$((megabytes * 1000000))" >"$work/Answers"
  big_size=$(stat -c %s "$work/Answers")
  big_lines=$(wc -l <"$work/Answers")
  measure "$work/Progress" -o "$work/report.html" --facts-csv "$work/facts.csv"
  big_page=$(stat -c %s "$work/report.html")
  big_csv=$(stat -c %s "$work/facts.csv")
  echo "  $seconds s, peak $(fmt_kb "$kb"), page $(mb "$big_page"), facts CSV $(mb "$big_csv")"
  local big_seconds=$seconds big_kb=$kb
  # Hostile: 2,000 names (past the 500 counted), operands over all 16 bits,
  # so that the facts counted reach their limit of 100,000.
  echo "hostile Answers of $megabytes MB"
  awk -v bytes="$((megabytes * 1000000))" 'BEGIN { srand(7); size = 0
    while (size < bytes) {
      line = sprintf("2026-11-05\t10:37:12\tN%d\t3\t%dx%d\t5\t5\t%s\t%d\t1\r\n", int(rand() * 2000), \
        int(rand() * 60000) - 30000, int(rand() * 60000) - 30000, rand() < 0.5 ? "right" : "wrong", int(rand() * 9000))
      printf "%s", line; size += length(line) } }' >"$work/Answers"
  local hostile_size hostile_page hostile_csv
  hostile_size=$(stat -c %s "$work/Answers")
  measure "$work/Progress" -o "$work/report.html" --facts-csv "$work/facts.csv"
  hostile_page=$(stat -c %s "$work/report.html")
  hostile_csv=$(stat -c %s "$work/facts.csv")
  echo "  $seconds s, peak $(fmt_kb "$kb"), page $(mb "$hostile_page"), facts CSV $(mb "$hostile_csv")"
  rm -f "$work/Answers" "$work/Progress"
  local ok=yes
  if [ "$year_best" -ge 1000 ] || ((big_kb * 1024 > 64000000 || kb * 1024 > 64000000 || year_kb * 1024 > 64000000)) ||
    ((big_page > 10000000 || hostile_page > 10000000)); then ok=no; fi
  local machine
  machine="$(nproc)-core $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), load average $(cut -d' ' -f1 /proc/loadavg)"
  local section="## Report with Answers

\`numbo-report\` with \`Answers\` beside the log: generated answers of a class
of 30 pupils (the four operations of ranges 0 to 9, in their own drills and
in All Mixed Up, one first try in seven wrong or out of time, and its
retries), beside the 200,000-line class log of the section above. Answers
is read a block at a time like the log; each pupil's fact keeps its counts,
its last three asks and its latest 32 right first times (for the median),
whatever the size of the file, for the first 500 names and 100,000 facts.

\`\`\`sh
bash bench/report_bench.sh --answers        # an Answers of 100 MB
\`\`\`

Measured on $(date +%F), $machine.

| Answers | output | time | peak memory (goal <= 64 MB) | page (goal <= 10 MB) |
|---|---|---|---|---|
| a class's year: 300,000 lines, $(mb "$year_size") | page and facts CSV | best of three $year_best ms (goal: under one second) | $(fmt_kb "$year_kb") | $(mb "$year_page"), facts CSV $(mb "$year_csv") |
| $big_lines lines, $(mb "$big_size") | page and facts CSV | $big_seconds s | $(fmt_kb "$big_kb") | $(mb "$big_page"), facts CSV $(mb "$big_csv") |
| hostile: 2,000 names, operands over 16 bits, $(mb "$hostile_size") | page and facts CSV | $seconds s | $(fmt_kb "$kb") | $(mb "$hostile_page"), facts CSV $(mb "$hostile_csv") |

Every goal met: $ok."
  printf '%s\n' "$section"
  write_section '## Report with Answers' "$section"
  [ "$ok" = yes ] || { echo "bench: a goal of the Answers runs was missed" >&2; exit 1; }
}

if [ -n "$answers_only" ]; then
  answers_runs
  exit 0
fi

echo "class log of 200,000 lines"
class_log 200000 1e18 >"$work/Progress"
small_size=$(stat -c %s "$work/Progress")
best=
for run in 1 2 3; do
  measure "$work/Progress" -o "$work/report.html" --csv "$work/drills.csv"
  ms=$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 1000 }')
  echo "  run $run: $ms ms, peak $(fmt_kb "$kb")"
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
small_page=$(stat -c %s "$work/report.html")
small_csv=$(stat -c %s "$work/drills.csv")
small_note=$(listed "$work/report.html")

rows=()
run_log() {  # NAME LOG [csv]
  local name=$1 log=$2 size page csv
  size=$(stat -c %s "$log")
  measure "$log" -o "$work/report.html"
  page=$(stat -c %s "$work/report.html")
  note_peak "$kb" "$page"
  echo "  $name, page: $seconds s, peak $(fmt_kb "$kb"), page $(mb "$page") ($(listed "$work/report.html"))"
  rows+=("| $name, $(mb "$size") | page | $seconds s | $(fmt_kb "$kb") | page $(mb "$page"): $(listed "$work/report.html") |")
  if (($# > 2)); then
    measure "$log" -o "$work/report.html" --csv "$work/drills.csv"
    csv=$(stat -c %s "$work/drills.csv")
    note_peak "$kb"
    echo "  $name, page and CSV: $seconds s, peak $(fmt_kb "$kb"), CSV $(mb "$csv")"
    rows+=("| $name, $(mb "$size") | page and CSV | $seconds s | $(fmt_kb "$kb") | CSV $(mb "$csv"), every drill |")
    rm -f "$work/drills.csv"
  fi
}

bytes=$((megabytes * 1000000))
echo "class log of $megabytes MB"
class_log 1e18 "$bytes" >"$work/Progress"
run_log "class log" "$work/Progress" csv
echo "hostile log of $megabytes MB"
hostile_log "$bytes" >"$work/hostile"
run_log "hostile log" "$work/hostile" csv
rm -f "$work/hostile"
echo "class log three times over"
cat "$work/Progress" "$work/Progress" "$work/Progress" >"$work/triple"
rm -f "$work/Progress"
run_log "class log three times over" "$work/triple"
rm -f "$work/triple"

peak_ok=$( ((largest_kb * 1024 <= 64000000)) && echo yes || echo no)
page_ok=$( ((largest_page <= 10000000)) && echo yes || echo no)

machine="$(nproc)-core $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), load average $(cut -d' ' -f1 /proc/loadavg)"
section="## Report

\`numbo-report\` on generated logs: a class's log (40 pupils, some names
holding \" : \", all seven drills, the 300 days of a school year, one drill in
fifty cut off, CR LF lines), and a hostile one (a new name in almost every
drill, names of up to 200 characters full of & < \" ' =, dates over eight
centuries, damaged lines and lines of 20 KB). The report reads the log a block at a time and
keeps only bounded figures: a summary per pupil for the first 500 names, day
tallies (in periods of several days once there are more than 100,000), the
latest 30,000 drills and the first lines not read; the page lists as many of
the latest drills as keep it within 10 MB, and says so. The CSV file keeps
every drill and is written as the log is read.

\`\`\`sh
bash bench/report_bench.sh          # builds build/bench (Release); logs of 100 MB
bash bench/report_bench.sh 300      # logs of 300 MB
\`\`\`

Measured on $(date +%F), $machine.
Time is one run's wall-clock time; peak memory the maximum resident size from
\`/usr/bin/time\`.

A class's log of 200,000 lines ($(mb "$small_size"), a school year): best of
three $best ms for the page and the CSV file (goal: under one second); page
$(mb "$small_page") ($small_note), CSV $(mb "$small_csv").

| log | output | time | peak memory (goal <= 64 MB) | result (page goal <= 10 MB) |
|---|---|---|---|---|
$(printf '%s\n' "${rows[@]}")

Before the report read the log in blocks (measured once, on 2026-12-18, the
same machine, the same 100 MB class log): the page took 2.57 s and 316 MB of
memory and was 178 MB long; with the CSV file 3.15 s and 314 MB.

Largest peak $(fmt_kb "$largest_kb"), within 64 MB: $peak_ok. Largest page $(mb "$largest_page"), within 10 MB: $page_ok.
The log three times over is larger than the 256 MB the server refused before;
its page is made like any other. For a server: a page in the making takes
what is measured here, a finished page at most 10 MB, and a CSV stream some
100 KB whatever the log (a block of the log, one line, a chunk)."

printf '%s\n' "$section"
write_section '## Report' "$section"
if [ "$best" -ge 1000 ] || [ "$peak_ok" != yes ] || [ "$page_ok" != yes ]; then
  echo "bench: a goal was missed" >&2
  exit 1
fi
answers_runs
