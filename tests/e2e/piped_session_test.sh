#!/usr/bin/env bash
# Two sets through piped input: the transcript, the saved file and the exit status.
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"

answers() { # the answers of items 1 to 90: item i answered i mod 5, item 63 unanswered
  local i
  for i in $(seq 1 90); do
    if [ "$i" = 63 ]; then echo "#"; else echo $((i % 5)); fi
  done
}
report_answers() { printf 'y\nn\n'; for i in $(seq 1 9); do echo; done; }

{
  printf '\n\n\n\n'          # the four instruction screens
  answers
  echo CASE7                 # the patient code
  report_answers
  echo yes                   # another set
  printf '\n\n\n\n'
  echo LOAD; echo Y; echo case7; echo N   # load the first set's file, straight to scoring
  printf 'n\nn\n'; for i in $(seq 1 9); do echo; done
  echo N
} > input.txt
# Lines end in CR LF in half of the input: both are line ends.
sed -i '100,$s/$/\r/' input.txt

PATH="$HERE/../support:$PATH" "$PROGRAM" < input.txt > transcript.txt 2>stderr.txt
status=$?
[ "$status" = 0 ] || fail "exit status $status"
[ -s stderr.txt ] && fail "stderr not empty: $(cat stderr.txt)"

# The saved file: 90 lines of NumberText and CR LF.
[ -f CASE7 ] || fail "CASE7 not saved"
expected=$(for i in $(seq 1 90); do if [ "$i" = 63 ]; then printf -- '-9999 \r\n'; else printf ' %d \r\n' $((i % 5)); fi; done | od -c)
[ "$(od -c < CASE7)" = "$expected" ] || fail "CASE7 holds other bytes"

grep -qF 'ITEM # 1 ? 1' transcript.txt || fail "no first item prompt"
grep -qF 'ITEM # 90 ? 0' transcript.txt || fail "no last item prompt"
grep -qF 'SUBJECT = CASE7' transcript.txt || fail "no subject after the save"
grep -qF 'SUBJECT = case7' transcript.txt || fail "no subject after the load"
# HOSTILITY: items 11 24 67 74 81 answer 1 4 2 4 1, item 63 unanswered.
grep -qF 'SUBGROUP 6  - HOSTILITY - ( 5)' transcript.txt || fail "no HOSTILITY line"
[ "$(grep -cF 'TOTAL = 12 ' transcript.txt)" -ge 2 ] || fail "HOSTILITY total not shown twice"
grep -qF ' 81            1 ' transcript.txt || fail "no item row for 81"
grep -qF 'Do you wish to go to data entry mode' transcript.txt || fail "no load question"
[ "$(grep -c 'HIT ENTER TO BEGIN' transcript.txt)" = 2 ] || fail "instructions not shown twice"
[ "$(grep -c $'\e' transcript.txt)" = 0 ] || fail "escape sequences in the transcript"
ls "$LP_RECORD_DIR" | grep -q . && fail "something was printed"

# Lines ended by CR alone, as a terminal sends them.
printf '\r\r\r\r$\rCR\rn\rn\r\r\r\r\r\r\r\r\r\rn\r' | "$PROGRAM" > cr.txt
status=$?
[ "$status" = 0 ] || fail "CR line ends: exit status $status"
grep -qF 'SUBJECT = CR' cr.txt || fail "CR line ends: no subject"

# Standard input that ends in the middle of a line.
printf '\n\n\n\n3\n4' | "$PROGRAM" > cut.txt
status=$?
[ "$status" = 1 ] || fail "input cut short: exit status $status"
grep -qE '^Input past end of file in module VOV90    at address [0-9A-F]{4}:[0-9A-F]{4}$' cut.txt \
  || fail "no end-of-input message: $(tail -3 cut.txt)"
grep -q 'Hit any key' cut.txt && fail "key wait without a terminal"

finish
