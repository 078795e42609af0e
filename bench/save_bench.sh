#!/usr/bin/env bash
# Benchmark of the save beside its floor, side by side in one run.
#
#   bash bench/save_bench.sh [path/to/scl90]
#
# The program runs piped sessions of N sets (BENCH_SETS, 200 by default), each set the four
# instruction screens, 90 answers of 3, a patient code, a short report (no full printout, no
# printer, nine Enters) and "y" for the next set; the transcript goes to /dev/null. The floor
# (bench/bench_helper.cpp) makes the same N saves and nothing else: the 90 lines written to a
# new file, fsynced, renamed over the target, the directory fsynced. Four cases:
#   same         every set under one code, CASE1, in an empty directory (each save replaces)
#   distinct     every set its own code CASE1 .. CASEN, in an empty directory
#   10 others    distinct codes in a directory that already holds 10 other files
#   10000 others distinct codes in a directory that already holds 10,000 other files
#   same, short  as same, but each set ends its entry with "$" at item 1 (90 answers of 0 are
#                saved): the save with little else around it
# Wall time from fork to wait4, user and system time from the child's rusage; each figure the
# median of BENCH_REPS (9) runs, program and floor one right after the other (the program first
# in odd rounds, the floor first in even ones), each in a fresh directory. The
# ratios are medians of the ratios of runs made one right after the other (the program to the
# floor beside it; 10,000 others to 10 others in the same round), as the shared disk's speed
# drifts from minute to minute.
# Targets: program at most 1.2 times the floor in wall time (same and distinct); a save with
# 10,000 other files at most 1.2 times one with 10. Exit status 0 whatever the figures.
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=${1:-$ROOT/build/scl90}
SETS=${BENCH_SETS:-200}
REPS=${BENCH_REPS:-9}
TMP=$(mktemp -d "${BENCH_DIR:-/tmp}/scl90-save-bench.XXXXXX")
trap 'rm -rf "$TMP"' EXIT

source "$ROOT/bench/lib.sh"
PROGRAM=$(built_program "$PROGRAM") || exit 0
HELPER=$TMP/bench_helper
g++ -O2 -std=c++20 -o "$HELPER" "$ROOT/bench/bench_helper.cpp" || { echo "helper build failed" >&2; exit 0; }

session() { # session N same|distinct|short
  local s i
  for s in $(seq 1 "$1"); do
    printf '\n\n\n\n'
    if [ "$2" = short ]; then echo '$'; else for i in $(seq 1 90); do echo 3; done; fi
    if [ "$2" = distinct ]; then echo "CASE$s"; else echo CASE1; fi
    printf 'n\nn\n'; printf '\n%.0s' $(seq 1 9)
    if [ "$s" = "$1" ]; then echo n; else echo y; fi
  done
}
session "$SETS" same > "$TMP/input.same"
session "$SETS" distinct > "$TMP/input.distinct"
session "$SETS" short > "$TMP/input.short"

NOTES=$TMP/notes
: > "$NOTES"
CASES=(same distinct 10 10000 short)
for c in "${CASES[@]}"; do : > "$TMP/prog.$c"; : > "$TMP/floor.$c"; done

fresh() { # fresh OTHERS: an empty run directory with that many other files
  rm -rf "$TMP/run" && mkdir "$TMP/run"
  [ "$1" -gt 0 ] && "$HELPER" fill "$TMP/run" "$1"
  sync -f "$TMP/run" 2>/dev/null
}
run_program() { # run_program CASE INPUT OTHERS
  fresh "$3"
  result=$(cd "$TMP/run" && "$HELPER" run "$TMP/input.$2" -- "$PROGRAM")
  read -r secs rss code user sys <<< "$result"
  [ "$code" = 0 ] || echo "note: program ended with status $code ($1)" >> "$NOTES"
  echo "$secs $user $sys" >> "$TMP/prog.$1"
}
run_floor() { # run_floor CASE CODES OTHERS
  fresh "$3"
  result=$("$HELPER" run /dev/null -- "$HELPER" floor "$TMP/run" "$SETS" CASE "$2")
  read -r secs rss code user sys <<< "$result"
  echo "$secs $user $sys" >> "$TMP/floor.$1"
}
for r in $(seq 1 "$REPS"); do
  for c in "${CASES[@]}"; do
    case $c in
      same) input=same codes=same others=0 ;;
      short) input=short codes=same others=0 ;;
      distinct) input=distinct codes=distinct others=0 ;;
      *) input=distinct codes=distinct others=$c ;;
    esac
    # Which of the two goes first changes from round to round, so that neither
    # always follows the other's traces on the disk.
    if [ $((r % 2)) = 1 ]; then
      run_program "$c" "$input" "$others"; run_floor "$c" "$codes" "$others"
    else
      run_floor "$c" "$codes" "$others"; run_program "$c" "$input" "$others"
    fi
  done
done

# BENCH_RAW=DIR keeps each run's figures there (seconds of wall, user and system time per run).
if [ -n "${BENCH_RAW:-}" ]; then mkdir -p "$BENCH_RAW" && cp "$TMP"/prog.* "$TMP"/floor.* "$BENCH_RAW"/; fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
per_set() { awk -v n="$SETS" -v f="$2" '{ print $f / n * 1e6 }' "$1" | median; }

echo "Program: $PROGRAM"
echo "Disk: $(df -T "$TMP" | awk 'NR == 2 { print $2 " on " $1 }'), CPUs: $(nproc)"
echo "$SETS sets per run, median of $REPS runs; microseconds per set (wall, and user and system CPU)."
echo
printf '%-13s | %7s %6s %6s | %7s %6s %6s | %5s %5s\n' "" "program" "" "" "floor" "" "" "" ""
printf '%-13s | %7s %6s %6s | %7s %6s %6s | %5s %5s\n' "case" "wall" "user" "sys" "wall" "user" "sys" "ratio" "<=1.2"
for c in "${CASES[@]}"; do
  pw=$(per_set "$TMP/prog.$c" 1); pu=$(per_set "$TMP/prog.$c" 2); ps=$(per_set "$TMP/prog.$c" 3)
  fw=$(per_set "$TMP/floor.$c" 1); fu=$(per_set "$TMP/floor.$c" 2); fs=$(per_set "$TMP/floor.$c" 3)
  # The ratio of each program run to the floor run beside it, then the median of those.
  ratio=$(paste -d ' ' "$TMP/prog.$c" "$TMP/floor.$c" | awk '{ print $1 / $4 }' | median | awk '{ printf "%.2f", $1 }')
  ok=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.2) ? "yes" : "NO" }')
  case $c in same|distinct) label=$c ;; short) label="same, short" ;; *) label="$c others" ;; esac
  printf '%-13s | %7.0f %6.0f %6.0f | %7.0f %6.0f %6.0f | %5s %5s\n' "$label" "$pw" "$pu" "$ps" "$fw" "$fu" "$fs" "$ratio" "$ok"
done
echo
growth=$(paste -d ' ' "$TMP/prog.10000" "$TMP/prog.10" | awk '{ print $1 / $4 }' | median | awk '{ printf "%.2f", $1 }')
echo "a save among 10,000 other files / among 10: $growth   (<= 1.2: $(awk -v r="$growth" 'BEGIN { print (r <= 1.2) ? "yes" : "NO" }'))"
sort -u "$NOTES"
exit 0
