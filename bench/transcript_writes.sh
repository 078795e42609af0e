#!/usr/bin/env bash
# The write calls of long piped sessions, beside their floor.
#
#   bash bench/transcript_writes.sh [path/to/scl90 ...]   # default build/scl90
#
# Each program runs N = 200 sets (BENCH_SETS) through piped input, the transcript
# to a file, each set the four instruction screens, 90 answers of 3, the patient
# code CASE1, a full report on the screen and "y" for the next set, as in
# run_bench.sh. strace counts its write calls: those to standard output (the
# transcript) and the others (the saves). Two floors beside them: what the bytes
# alone need (one write per save, the transcript in blocks of 64 KiB), and what
# they need with the transcript's order against the saved files kept (its bytes
# out before each save: one more write per save, and one at the end). Exit status
# 0 whatever the figures; needs strace (apt-get install strace).
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SETS=${BENCH_SETS:-200}
[ $# -gt 0 ] || set -- "$ROOT/build/scl90"
command -v strace >/dev/null || { echo "strace is needed: apt-get install strace" >&2; exit 0; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

for s in $(seq 1 "$SETS"); do
  printf '\n\n\n\n'
  for _ in $(seq 1 90); do echo 3; done
  echo CASE1
  printf 'y\nn\n\n\n\n\n\n\n\n\n\n'
  if [ "$s" = "$SETS" ]; then echo n; else echo y; fi
done > "$TMP/input"

printf '%6s | %9s %9s %9s | %8s | %11s %11s | %s\n' sets writes "to stdout" others "per set" "floor bytes" "floor order" program
for program in "$@"; do
  program=$(readlink -f "$program")
  rm -rf "$TMP/run" && mkdir "$TMP/run"
  (cd "$TMP/run" && strace -f -e trace=write -o "$TMP/trace" "$program" < "$TMP/input" > "$TMP/transcript")
  status=$?
  [ "$status" = 0 ] || echo "note: $program ended with status $status" >&2
  total=$(grep -c 'write(' "$TMP/trace")
  stdout=$(grep -c 'write(1,' "$TMP/trace")
  bytes=$(stat -c %s "$TMP/transcript")
  floor=$(( SETS + (bytes + 65535) / 65536 ))
  ordered=$(( 2 * SETS + 1 ))
  awk -v p="$program" -v n="$SETS" -v t="$total" -v o="$stdout" -v f="$floor" -v g="$ordered" \
    'BEGIN { printf "%6d | %9d %9d %9d | %8.2f | %11.2f %11.2f | %s\n", n, t, o, t - o, t / n, f / n, g / n, p }'

done
