#!/usr/bin/env bash
# Loading a file whose items are very long: 64 MiB without a separator are read in a few bytes
# of memory, to the value or failure that the whole item gives. The program runs with its
# address space held to about 40 MiB, far below the length of one item.
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"
LENGTH=$((64 * 1024 * 1024))
report_and_end() { printf 'n\nn\n'; printf '\n%.0s' $(seq 1 9); echo n; }
rest() { local i; for i in $(seq 2 90); do printf ' 1 \r\n'; done; }

# Each case: the bytes that repeat, what follows them, and the outcome: a SOMATIZATION total
# (items 1 and 11 others of 1) or the failure that ends the program.
CASES=(
  "0|3|TOTAL = 14 "
  "0|.5E1|TOTAL = 16 "
  "0|1.5%|Type mismatch"
  "1||Overflow"
)
for entry in "${CASES[@]}"; do
  IFS='|' read -r byte tail outcome <<< "$entry"
  { head -c "$LENGTH" /dev/zero | tr '\0' "$byte"; printf '%s\r\n' "$tail"; rest; } > LONG
  { printf '\n\n\n\nLOAD\nY\nLONG\nN\n'; report_and_end; } > input.txt
  (ulimit -v 40000; exec "$PROGRAM" < input.txt > out.txt 2>&1)
  status=$?
  case $outcome in
    TOTAL*)
      [ "$status" = 0 ] || fail "[$byte...$tail]: exit status $status: $(tail -2 out.txt)"
      grep -qxF "$outcome" out.txt || fail "[$byte...$tail]: no [$outcome]" ;;
    *)
      [ "$status" = 1 ] || fail "[$byte...$tail]: exit status $status"
      grep -qE "^$outcome in module VOV90 " out.txt || fail "[$byte...$tail]: no [$outcome]: $(tail -2 out.txt)" ;;
  esac
  rm -f LONG
done
finish
