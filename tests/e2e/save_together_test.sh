#!/usr/bin/env bash
# Programs saving the same patient code at the same time: four piped sessions of 100 sets each,
# all under one code, side by side in one directory. No save is refused (a save that meets
# another one's file in progress goes on under a hidden name of its own), every set is saved,
# and the file is one whole set at the end with nothing else beside it. A lock of another program is still refused (save_failures_test).
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"
SETS=100
{
  for s in $(seq 1 "$SETS"); do
    printf '\n\n\n\n'
    for i in $(seq 1 90); do echo $(((i + s) % 5)); done
    echo CASE
    printf 'n\nn\n'; printf '\n%.0s' $(seq 1 9)
    if [ "$s" = "$SETS" ]; then echo n; else echo y; fi
  done
} > input.txt
expected_file() { local i; for i in $(seq 1 90); do printf ' %d \r\n' $(((i + $1) % 5)); done; }
for k in 0 1 2 3 4; do expected_file "$k" > "expected.$k"; done

mkdir run
pids=()
for p in 1 2 3 4; do
  (cd run && exec "$PROGRAM" < ../input.txt > "../out.$p" 2>&1) &
  pids+=($!)
done
for p in 1 2 3 4; do
  wait "${pids[$((p - 1))]}"; status=$?
  [ "$status" = 0 ] || fail "program $p: exit status $status: $(tail -2 "out.$p")"
  grep -q "Permission denied" "out.$p" && fail "program $p: a save was refused: $(grep -m1 -B1 'Permission denied' "out.$p")"
  [ "$(grep -cxF 'SUBJECT = CASE' "out.$p")" = "$SETS" ] || fail "program $p: not $SETS sets saved"
done
[ "$(ls -A run)" = CASE ] || fail "the directory holds [$(ls -A run | tr '\n' ' ')]"
whole=0
for k in 0 1 2 3 4; do cmp -s run/CASE "expected.$k" && whole=1; done
[ "$whole" = 1 ] || fail "CASE is not one whole set"
finish
