#!/usr/bin/env bash
# Long reads answer the signals that end the program: a LOAD of a sparse file of 4 GiB (which
# takes half a minute to read to its end) ends within a fraction of a second of SIGTERM or SIGHUP,
# with 128 + n and the terminal as it was; scl90-score reading the same file, to standard output
# or to an output file, ends likewise on SIGINT, SIGTERM and SIGHUP, and leaves the output file
# as it was and nothing beside it; so does its wait for standard input that sends nothing, and
# its reading of an SPSS file of 2 GiB.
source "$(dirname "$0")/lib.sh" "$1"
SCORE=$(dirname "$PROGRAM")/scl90-score
# Its first 16 KiB are blanks, so that scl90-score takes it for the text of a response file (a
# file that begins with zero bytes is refused at once as binary); the rest is a hole.
printf '%16384s' '' > "$WORK/SPARSE"
truncate -s 4G "$WORK/SPARSE"

# Milliseconds since the epoch.
now_ms() { date +%s%3N; }
LIMIT_MS=1500  # well inside the half minute that a whole read takes, with room for a slow machine

for signal in TERM HUP; do
  start_program
  pass_instructions
  type_line LOAD
  type_line Y
  type_line SPARSE
  sleep 1
  pid=$(program_pid)
  [ -n "$pid" ] || { fail "LOAD, $signal: the program is not running"; continue; }
  sent=$(now_ms)
  kill -s "$signal" "$pid"
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
  took=$(($(now_ms) - sent))
  [ "$took" -le "$LIMIT_MS" ] || fail "LOAD, $signal: ended $took ms after the signal"
  case $signal in TERM) expect_exit 143 ;; HUP) expect_exit 129 ;; esac
done

# scl90-score: the run in the background (SIGINT not ignored, as a background job of a script
# would have it), its status and its time after the signal.
score_case() { # score_case SIGNAL output|stdout
  local signal=$1 to=$2 pid status sent took
  rm -rf "$WORK/out" && mkdir "$WORK/out"
  printf 'old scores\n' > "$WORK/out/scores.csv"
  if [ "$to" = output ]; then
    env --default-signal=INT "$SCORE" -o "$WORK/out/scores.csv" "$WORK/SPARSE" 2> "$WORK/score.err" &
  else
    env --default-signal=INT "$SCORE" "$WORK/SPARSE" > /dev/null 2> "$WORK/score.err" &
  fi
  pid=$!
  sleep 1
  sent=$(now_ms)
  kill -s "$signal" "$pid"
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
  took=$(($(now_ms) - sent))
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"; status=$?
  [ "$took" -le "$LIMIT_MS" ] || fail "scl90-score to $to, $signal: ended $took ms after the signal"
  [ "$status" = "$((128 + $(kill -l "$signal")))" ] || fail "scl90-score to $to, $signal: exit status $status"
  [ "$(ls -A "$WORK/out")" = scores.csv ] || fail "scl90-score to $to, $signal: left [$(ls -A "$WORK/out" | tr '\n' ' ')]"
  [ "$(cat "$WORK/out/scores.csv")" = "old scores" ] || fail "scl90-score to $to, $signal: the output file changed"
  [ -s "$WORK/score.err" ] && fail "scl90-score to $to, $signal: said [$(head -1 "$WORK/score.err")]"
}
for signal in INT TERM HUP; do
  score_case "$signal" output
  score_case "$signal" stdout
done

# Standard input that sends nothing: the read waits, and SIGTERM ends it.
mkfifo "$WORK/quiet"
exec 8<> "$WORK/quiet"  # a writer that never writes keeps the read waiting
"$SCORE" - < "$WORK/quiet" > /dev/null 2> "$WORK/score.err" &
pid=$!
sleep 0.5
kill -TERM "$pid"
for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
kill -KILL "$pid" 2>/dev/null
wait "$pid"; status=$?
[ "$status" = 143 ] || fail "scl90-score reading a quiet standard input, TERM: exit status $status"
exec 8>&-

# An SPSS file of 2 GiB: a few rows written by haven, the count of rows raised to the largest,
# and the file made long with zeros (rows of zeros), which takes many seconds to read.
if command -v Rscript > /dev/null && Rscript -e 'library(haven)' > /dev/null 2>&1; then
  python3 - "$WORK/items.csv" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("id," + ",".join("i%d" % n for n in range(1, 91)) + "\n")
    for row in range(3):
        f.write("S%d," % row + ",".join(str((row + n) % 5) for n in range(90)) + "\n")
PY
  Rscript -e 'haven::write_sav(read.csv(commandArgs(TRUE)[1], colClasses = c(id = "character")), commandArgs(TRUE)[2], compress = "none")' \
    "$WORK/items.csv" "$WORK/big.sav" > "$WORK/r.out" 2>&1 || fail "haven could not write the file: $(cat "$WORK/r.out")"
  printf '\xff\xff\xff\x7f' | dd of="$WORK/big.sav" bs=1 seek=80 conv=notrunc status=none  # the count of rows
  truncate -s 2G "$WORK/big.sav"
  rm -rf "$WORK/out" && mkdir "$WORK/out"
  printf 'old scores\n' > "$WORK/out/scores.csv"
  "$SCORE" --table "$WORK/big.sav" -o "$WORK/out/scores.csv" 2> "$WORK/score.err" &
  pid=$!
  sleep 1
  sent=$(now_ms)
  kill -TERM "$pid"
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
  took=$(($(now_ms) - sent))
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"; status=$?
  [ "$took" -le "$LIMIT_MS" ] || fail "scl90-score reading an SPSS file, TERM: ended $took ms after the signal"
  [ "$status" = 143 ] || fail "scl90-score reading an SPSS file, TERM: exit status $status"
  [ "$(ls -A "$WORK/out")" = scores.csv ] || fail "scl90-score reading an SPSS file: left [$(ls -A "$WORK/out" | tr '\n' ' ')]"
  [ "$(cat "$WORK/out/scores.csv")" = "old scores" ] || fail "scl90-score reading an SPSS file: the output file changed"
  [ -s "$WORK/score.err" ] && fail "scl90-score reading an SPSS file, TERM: said [$(head -1 "$WORK/score.err")]"
  rm -f "$WORK/big.sav"
fi
finish
