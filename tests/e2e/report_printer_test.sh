#!/usr/bin/env bash
# The printed report through the stand-in lp, and a machine without lp.
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"

typed_sheet() { # the answers typed: HOSTILITY 2 3 # 1 0 4, every other item 1
  local i
  for i in $(seq 1 90); do
    case $i in 11) echo 2;; 24) echo 3;; 63) echo "#";; 67) echo 1;; 74) echo 0;; 81) echo 4;; *) echo 1;; esac
  done
}
{
  printf '\n\n\n\n'; typed_sheet; echo
  printf 'y\ny\n'; for i in $(seq 1 9); do echo; done
  echo n
} > input.txt

PATH="$HERE/../support:$PATH" "$PROGRAM" < input.txt > transcript.txt
status=$?
[ "$status" = 0 ] || fail "exit status $status"
jobs=$(ls "$LP_RECORD_DIR" | wc -l)
[ "$jobs" = 1 ] || fail "$jobs print jobs instead of one"
job="$LP_RECORD_DIR/$(ls "$LP_RECORD_DIR" | head -1)"

# The HOSTILITY block as printed, CR LF line ends, trailing blanks exact.
expected=$(printf '%s\r\n' \
  'SUBGROUP 6  -  HOSTILITY   -   ( 5)' \
  'ITEM                        SCORE' \
  ' 11           |              2 ' \
  ' 24           |              3 ' \
  ' 67           |              1 ' \
  ' 74           |              0 ' \
  ' 81           |              4 ' \
  'TOTAL = 10 ' \
  'MEAN = 2       ' \
  '  ')
grep -qF -- "$(printf '%s' "$expected" | head -c 40)" "$job" || fail "no HOSTILITY line in the job"
actual=$(awk '/SUBGROUP 6/{p=1} p{print} /^MEAN/{if(p){getline; print; exit}}' "$job")
[ "$actual" = "$expected" ] || { fail "printed HOSTILITY block differs"; diff <(echo "$expected" | od -c) <(echo "$actual" | od -c) >&2; }
[ "$(head -c 4 "$job" | od -An -tx1 | tr -d ' \n')" = 20200d0a ] || fail "the job does not begin with the spacing line"
grep -qF $'SUBJECT = VOV90.DAT\r\n' "$job" || fail "no subject line in the job"
grep -q $'\f' "$job" && fail "a form feed was printed"

# The screen's HOSTILITY block in the transcript.
screen_expected=$(printf '%s\n' \
  'SUBGROUP 6  - HOSTILITY - ( 5)' \
  'ITEM          SCORE' \
  ' 11            2 ' \
  ' 24            3 ' \
  ' 67            1 ' \
  ' 74            0 ' \
  ' 81            4 ' \
  'TOTAL = 10 ' \
  'MEAN = 2      ' \
  '')
screen_actual=$(awk '/^SUBGROUP 6/{p=1} p{print} /^MEAN/{if(p){getline; print; exit}}' transcript.txt)
[ "$screen_actual" = "$screen_expected" ] || { fail "screen HOSTILITY block differs"; diff <(echo "$screen_expected") <(echo "$screen_actual") >&2; }

# Without lp on the PATH the first printed byte fails.
mkdir nolp
PATH="/nonexistent" "$PROGRAM" < input.txt > nolp.txt
status=$?
[ "$status" = 1 ] || fail "without lp: exit status $status"
grep -qE '^Device unavailable in module VOV90    at address ' nolp.txt || fail "without lp: no Device unavailable"

finish
