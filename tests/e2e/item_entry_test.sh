#!/usr/bin/env bash
# Item entry and correction in a real terminal: answers, commands, refusals, the saved values.
source "$(dirname "$0")/lib.sh" "$1"

start_program
pass_instructions
type_line 3          # item 1
type_line @          # item 2 skipped: no empty line follows
type_line "#"        # item 3 unanswered
type_line 4.5        # refused
wait_for_text "Value out of range."
expect_row 1 "ITEM # 1 ? 3"
expect_row 2 ""
expect_row 3 "ITEM # 2 ? @"
expect_row 4 "ITEM # 3 ? #"
expect_row 5 ""
expect_row 6 "ITEM # 4 ? 4.5"
expect_row 7 ""
expect_row 8 "Value out of range.  Answer with a number between  0  and  4 ."
expect_row 9 "ITEM # 4 ?"
type_line ""         # the empty entry
wait_for_text "Use the   #   symbol to indicate no answer."
expect_row 10 ""
expect_row 11 "Use the   #   symbol to indicate no answer."
type_line 4.0000001  # above 4 in full precision
type_line 2.5        # item 4
type_line Inst       # item 5: no command, stored as 0
type_line Load       # item 6: likewise
type_line LOAD       # item 7: asks, "yes" does not confirm, stored as 0
wait_for_text "Do you still want to use this function?"
type_line yes
type_line "1,2"      # item 8: refused by the prompt itself
wait_for_text "Redo from start"
type_line 1
# A correction at item 9: item 1 becomes 2.
type_line "*"
wait_for_text "ITEM NUMBER YOU WISH TO CORRECT?"
type_line 1
wait_for_text "NEW VALUE?"
type_line 2
wait_for_text "AND FOR ITEM # 9 ?"
settle
screen > "$WORK/screen.txt"
grep -qxF "ITEM NUMBER 1    -  OLD VALUE: 3" "$WORK/screen.txt" || fail "no old-value line"
grep -qxF "    NEW VALUE? 2" "$WORK/screen.txt" || fail "no new-value line"
grep -qxF "This command will replace all values in memory with those on disk." "$WORK/screen.txt" \
  || fail "no LOAD warning"
grep -qxF "Do you still want to use this function? yes" "$WORK/screen.txt" || fail "no LOAD question"
# The refused line: the typed row, an empty row, "Redo from start", then "? " alone.
grep -A3 -xF "ITEM # 8 ? 1,2" "$WORK/screen.txt" | tr '\n' '|' | grep -qF "ITEM # 8 ? 1,2||Redo from start|? 1|" \
  || fail "refused line rows differ: $(grep -A3 -F 'ITEM # 8' "$WORK/screen.txt" | tr '\n' '|')"
# A correction of item 95 changes a slot no other step reads; 2.5 addresses item 2.
type_line "*"
wait_for_text "AND FOR" && sleep 0.1
type_line 2.5
wait_for_text "ITEM NUMBER 2.5    -  OLD VALUE: 0"  || fail "no old-value line for 2.5"
type_line 7
type_line "*"
type_line 300        # no slot: asked again
type_line 95
type_line 1
type_line '$'        # ends the entry at item 9
wait_for_text "Patients Code" || fail "no patient code question"
type_line CASE7
wait_for_text "Full Printout (Y/N) ?" || fail "no report question"
sleep 0.2
[ -f "$WORK/CASE7" ] || fail "CASE7 not saved"
for check in "1: 2 " "2: 7 " "3:-9999 " "4: 2.5 " "5: 0 " "6: 0 " "7: 0 " "8: 1 " "9: 0 " "90: 0 "; do
  n=${check%%:*}
  expected=${check#*:}
  [ "$(saved_line CASE7 "$n")" = "$expected" ] || fail "line $n of CASE7: [$(saved_line CASE7 "$n")] not [$expected]"
done
[ "$(wc -l < "$WORK/CASE7")" = 90 ] || fail "CASE7 has $(wc -l < "$WORK/CASE7") lines"

finish
