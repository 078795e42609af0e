#!/usr/bin/env bash
# The soak: 10,000 sets in one run through piped input, as the benchmark scripts them (90
# answers, a save under one patient code, a full report on the screen, another set), with no
# growth of resident memory (VmRSS, VmHWM) or of open file descriptors between a sample taken
# early in the run and one taken late. SOAK_SETS=n changes the number of sets.
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"
SETS=${SOAK_SETS:-10000}
EARLY=$((SETS / 10))
LATE=$((SETS - SETS / 50))
[ "$LATE" -gt "$EARLY" ] || { echo "SOAK_SETS too small" >&2; exit 1; }

one_set() {
  printf '\n\n\n\n'
  for i in $(seq 1 90); do echo 3; done
  echo CASE1
  printf 'y\nn\n'; printf '\n%.0s' $(seq 1 9)
}
one_set > set.txt
# The input in three parts; each part ends with the answer "y" to another set, the last with "n".
{ cat set.txt; echo y; } > set-y.txt
repeat() { awk -v n="$1" '{ s = s $0 "\n" } END { for (i = 0; i < n; i++) printf "%s", s }' set-y.txt; }
repeat "$EARLY" > part1.txt
repeat $((LATE - EARLY)) > part2.txt
{ repeat $((SETS - LATE - 1)); cat set.txt; echo n; } > part3.txt

mkdir run
mkfifo input
(cd run && exec "$PROGRAM" < ../input > ../transcript.txt 2> ../stderr.txt) &
pid=$!
exec 3> input

# VmRSS, VmHWM (KiB), the number of open descriptors of the program but those of a save in
# progress (the new file and its directory), and the number of those.
sample() {
  local rss hwm fds saving
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  for fd in /proc/"$pid"/fd/*; do readlink "$fd"; done > fds.txt
  saving=$(grep -c "^$WORK/run" fds.txt)
  fds=$(($(wc -l < fds.txt) - saving))
  echo "$rss $hwm $fds $saving"
}

# Once a part has gone into the pipe, the program is at most a pipe's buffer (64 KiB, about
# 200 sets) behind it.
start=$(date +%s.%N)
cat part1.txt >&3
read -r rss1 hwm1 fds1 saving1 <<< "$(sample)"
cat part2.txt >&3
read -r rss2 hwm2 fds2 saving2 <<< "$(sample)"
cat part3.txt >&3
exec 3>&-
wait "$pid"
status=$?
end=$(date +%s.%N)

[ "$status" = 0 ] || fail "exit status $status"
[ -s stderr.txt ] && fail "standard error: $(head -c 500 stderr.txt)"
subjects=$(grep -c 'SUBJECT = CASE1' transcript.txt)
[ "$subjects" = "$SETS" ] || fail "$subjects full reports, not $SETS"
[ "$(grep -c 'TOTAL =' transcript.txt)" = $((SETS * 9)) ] || fail "not nine totals for every set"
[ "$(ls -A run)" = CASE1 ] || fail "the directory holds [$(ls -A run | tr '\n' ' ')]"
[ "$(tr -d '\r' < run/CASE1 | sort -u)" = " 3 " ] || fail "CASE1 is not the last set"
[ "$(wc -c < run/CASE1)" = 450 ] || fail "CASE1 holds $(wc -c < run/CASE1) bytes"

# No growth: the resident size and its peak may move by a few pages, the descriptors not at all.
[ $((rss2 - rss1)) -le 64 ] || fail "VmRSS grew from $rss1 KiB to $rss2 KiB"
[ $((hwm2 - hwm1)) -le 64 ] || fail "VmHWM grew from $hwm1 KiB to $hwm2 KiB"
[ "$fds2" = "$fds1" ] || fail "open descriptors went from $fds1 to $fds2"
[ "$saving1" -le 2 ] && [ "$saving2" -le 2 ] || fail "$saving1 and $saving2 descriptors in the working directory"
awk -v s="$start" -v e="$end" -v n="$SETS" -v r1="$rss1" -v r2="$rss2" -v h1="$hwm1" -v h2="$hwm2" \
  -v f1="$fds1" -v f2="$fds2" -v a="$EARLY" -v b="$LATE" 'BEGIN {
  printf "%d sets in %.1f s (%.0f us per set); after about %d and %d sets: VmRSS %d and %d KiB, VmHWM %d and %d KiB, open descriptors %d and %d (besides a save in progress)\n",
    n, e - s, (e - s) / n * 1e6, a, b, r1, r2, h1, h2, f1, f2 }'
finish
