#!/usr/bin/env bash
# Benchmark of long scripted sessions through piped input, beside the floor of the disk writes.
#
#   bash bench/run_bench.sh [path/to/scl90]
#
# For N = 10, 100 and 1000 sets, each set being the four instruction screens, 90 answers of 3,
# the patient code CASE1 (every set the same code, so each save replaces the last one, like the
# floor; BENCH_CODES=distinct gives every set its own code CASE<i>, so the directory fills up), a
# full report on the screen (Full Printout y, Output to Printer n, nine Enters) and "y" for the
# next set ("n" after the last). The transcript goes to /dev/null. The floor is the same N saves
# alone: the same 450 bytes written to a temporary file, fsynced, renamed into place and the
# directory fsynced, by a small C++ helper. Both are measured alike: wall time from fork to
# wait4, and the child's peak resident memory from wait4's rusage. Each figure is the median
# of several fresh runs, each in an empty directory. Exit status 0 whatever the figures.
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=${1:-$ROOT/build/scl90}
SIZES=${BENCH_SIZES:-"10 100 1000"}
CODES=${BENCH_CODES:-same}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

source "$ROOT/bench/lib.sh"
PROGRAM=$(built_program "$PROGRAM") || exit 0

HELPER=$TMP/bench_helper
g++ -O2 -std=c++20 -o "$HELPER" "$ROOT/bench/bench_helper.cpp" || { echo "helper build failed" >&2; exit 0; }

# The session of N sets, as keys: LF ends a line.
session() {
  local n=$1 s i one
  one=$TMP/one_set
  {
    printf '\n\n\n\n'                    # the four instruction screens
    for i in $(seq 1 90); do echo 3; done   # the answers
  } > "$one"
  for s in $(seq 1 "$n"); do
    cat "$one"
    if [ "$CODES" = same ]; then echo CASE1; else echo "CASE$s"; fi   # the patient code
    printf 'y\nn\n'                          # Full Printout, Output to Printer
    printf '\n\n\n\n\n\n\n\n\n'              # nine times Enter <CR> to continue
    if [ "$s" = "$n" ]; then echo n; else echo y; fi   # another set of data
  done
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

repeats_for() { case $1 in 10) echo 21 ;; 100) echo 9 ;; *) echo 5 ;; esac; }

declare -A PROG_SET PROG_USER PROG_SYS PROG_RSS FLOOR_SET FLOOR_SYS FLOOR_RSS
NOTES=$TMP/notes
: > "$NOTES"
note() { echo "note: $*" >> "$NOTES"; }

# Once, untimed: the scripted session really walks N sets with a full report each.
session 3 > "$TMP/input.check"
mkdir "$TMP/check"
(cd "$TMP/check" && "$PROGRAM" < "$TMP/input.check" > transcript.txt 2>&1)
check_status=$?
[ "$check_status" = 0 ] || note "the check session ended with status $check_status"
[ "$(grep -c 'TOTAL =' "$TMP/check/transcript.txt")" = 27 ] || note "the check session did not show 3 full reports"
[ "$(grep -c 'SUBJECT = CASE' "$TMP/check/transcript.txt")" = 3 ] || note "the check session did not show 3 subjects"

for n in $SIZES; do
  session "$n" > "$TMP/input.$n"
  reps=$(repeats_for "$n")
  : > "$TMP/prog.$n"; : > "$TMP/floor.$n"
  for r in $(seq 1 "$reps"); do
    # Program and floor alternate, so that a slow moment of the disk touches both.
    rm -rf "$TMP/run" && mkdir "$TMP/run"
    result=$(cd "$TMP/run" && "$HELPER" run "$TMP/input.$n" -- "$PROGRAM")
    read -r secs rss code user sys <<< "$result"
    [ "$code" = 0 ] || note "program ended with status $code at N=$n"
    saved=$(ls "$TMP/run" | wc -l)
    want=$n; [ "$CODES" = same ] && want=1
    [ "$saved" = "$want" ] || note "program left $saved files at N=$n, not $want"
    echo "$secs $rss $user $sys" >> "$TMP/prog.$n"

    rm -rf "$TMP/run" && mkdir "$TMP/run"
    result=$("$HELPER" run /dev/null -- "$HELPER" floor "$TMP/run" "$n" CASE "$CODES")
    read -r secs rss code user sys <<< "$result"
    echo "$secs $rss $user $sys" >> "$TMP/floor.$n"
  done
  PROG_SET[$n]=$(awk -v n="$n" '{ print $1 / n * 1e6 }' "$TMP/prog.$n" | median)
  PROG_USER[$n]=$(awk -v n="$n" '{ print $3 / n * 1e6 }' "$TMP/prog.$n" | median)
  PROG_SYS[$n]=$(awk -v n="$n" '{ print $4 / n * 1e6 }' "$TMP/prog.$n" | median)
  PROG_RSS[$n]=$(awk '{ print $2 }' "$TMP/prog.$n" | sort -n | tail -1)
  FLOOR_SET[$n]=$(awk -v n="$n" '{ print $1 / n * 1e6 }' "$TMP/floor.$n" | median)
  FLOOR_SYS[$n]=$(awk -v n="$n" '{ print $4 / n * 1e6 }' "$TMP/floor.$n" | median)
  FLOOR_RSS[$n]=$(awk '{ print $2 }' "$TMP/floor.$n" | sort -n | tail -1)
done

yesno() { if [ "$1" = 1 ]; then echo yes; else echo NO; fi; }

echo "Program: $PROGRAM"
echo "Disk: $(df -T "$TMP" | awk 'NR == 2 { print $2 " on " $1 }'), CPUs: $(nproc)"
if [ "$CODES" = same ]; then
  echo "Every set the same patient code (CASE1, replaced each time); median of 21/9/5 runs at N = 10/100/1000."
else
  echo "Each set its own patient code (CASE1 .. CASEN); median of 21/9/5 runs at N = 10/100/1000."
fi
echo
echo "Times in microseconds per set: wall time, and the user and system CPU time within it."
echo
printf '%5s | %7s %6s %6s | %7s %6s | %5s %5s | %8s %6s\n' \
  "" "program" "" "" "floor" "" "" "" "peak RSS" ""
printf '%5s | %7s %6s %6s | %7s %6s | %5s %5s | %8s %6s\n' \
  "sets" "wall" "user" "sys" "wall" "sys" "ratio" "<=1.5" "KiB" "<4 MiB"
time_ok=1; mem_ok=1
for n in $SIZES; do
  ratio=$(awk -v a="${PROG_SET[$n]}" -v b="${FLOOR_SET[$n]}" 'BEGIN { printf "%.2f", a / b }')
  r_ok=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5) ? 1 : 0 }')
  m_ok=$(awk -v k="${PROG_RSS[$n]}" 'BEGIN { print (k < 4096) ? 1 : 0 }')
  [ "$r_ok" = 1 ] || time_ok=0
  [ "$m_ok" = 1 ] || mem_ok=0
  printf '%5s | %7.0f %6.0f %6.0f | %7.0f %6.0f | %5s %5s | %8s %6s\n' "$n" \
    "${PROG_SET[$n]}" "${PROG_USER[$n]}" "${PROG_SYS[$n]}" "${FLOOR_SET[$n]}" "${FLOOR_SYS[$n]}" \
    "$ratio" "$(yesno "$r_ok")" "${PROG_RSS[$n]}" "$(yesno "$m_ok")"
done
echo
# Flat: the largest time per set within 1.25 times the smallest, and the peak memory growing by
# less than 256 KiB, over all sizes.
flat_time=$(for n in $SIZES; do echo "${PROG_SET[$n]}"; done | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print (hi <= 1.25 * lo) ? 1 : 0 }')
flat_mem=$(for n in $SIZES; do echo "${PROG_RSS[$n]}"; done | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print (hi - lo < 256) ? 1 : 0 }')
spread() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f", hi / lo }'; }
prog_spread=$(for n in $SIZES; do echo "${PROG_SET[$n]}"; done | spread)
floor_spread=$(for n in $SIZES; do echo "${FLOOR_SET[$n]}"; done | spread)
floor_rss=$(for n in $SIZES; do echo "${FLOOR_RSS[$n]}"; done | sort -n | tail -1)
echo "time per set at most 1.5 x floor:        $(yesno "$time_ok")"
echo "peak resident memory under 4 MiB:        $(yesno "$mem_ok")   (the floor helper itself: $floor_rss KiB)"
echo "time per set flat (max <= 1.25 x min):   $(yesno "$flat_time")   (max/min: program $prog_spread, floor $floor_spread)"
echo "peak memory flat (growth < 256 KiB):     $(yesno "$flat_mem")"
sort -u "$NOTES"
exit 0
