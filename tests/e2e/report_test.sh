#!/usr/bin/env bash
# The score report in a real terminal, and what reaches the printer for each answer
# to the two questions.
source "$(dirname "$0")/lib.sh" "$1"

# A saved sheet: SOMATIZATION with three unanswered items (9 answered), HOSTILITY
# 2 3 # 1 0 4, PHOBIC ANXIETY all unanswered, every other item 1.
for i in $(seq 1 90); do
  case $i in
    1|4|12|13|25|47|50|70|75|82|63) printf -- '-9999 \r\n' ;;
    11) printf ' 2 \r\n' ;; 24) printf ' 3 \r\n' ;; 67) printf ' 1 \r\n' ;;
    74) printf ' 0 \r\n' ;; 81) printf ' 4 \r\n' ;; *) printf ' 1 \r\n' ;;
  esac
done > "$WORK/CASE8.DAT"

load_sheet() { # load_sheet answer-to-data-entry
  type_line LOAD
  type_line Y
  type_line CASE8.DAT
  wait_for_text "Do you wish to go to data entry mode?" || fail "no data entry question"
  type_line "$1"
}
jobs() { ls "$LP_RECORD_DIR" | wc -l; }
last_job() { cat "$LP_RECORD_DIR/$(ls "$LP_RECORD_DIR" | tail -1)"; }

# Set 1: loaded and scored at once, yes at both questions.
start_program
pass_instructions
load_sheet N
wait_for_text "Full Printout (Y/N) ?" || fail "no first question"
type_line yes
type_line Y
wait_for_text "Enter <CR> to continue?" || fail "no pause"
screen > "$WORK/s1.txt"
grep -B4 -xF 'SUBJECT = CASE8.DAT' "$WORK/s1.txt" | tr '\n' '|' \
  | grep -qF 'Output to Printer (Y/N) ? Y||SUBJECT = CASE8.DAT|' || fail "subject after a load: $(tr '\n' '|' < "$WORK/s1.txt")"
expect_screen_has "SUBGROUP 1  - SOMATIZATION - ( 9)"
for i in 1 2 3 4 5; do type_line ""; sleep 0.1; done
wait_for_text "SUBGROUP 6  - HOSTILITY - ( 5)" || fail "no HOSTILITY"
settle
# The worked example, row after row, up to the pause.
screen | sed 's/ *$//' | grep -A10 -xF 'SUBGROUP 6  - HOSTILITY - ( 5)' > "$WORK/hostility.txt"
printf '%s\n' 'SUBGROUP 6  - HOSTILITY - ( 5)' 'ITEM          SCORE' ' 11            2' ' 24            3' \
  ' 67            1' ' 74            0' ' 81            4' 'TOTAL = 10' 'MEAN = 2' '' 'Enter <CR> to continue?' \
  > "$WORK/hostility.expected"
diff "$WORK/hostility.expected" "$WORK/hostility.txt" >&2 || fail "HOSTILITY on the screen differs"
type_line ""
wait_for_text "SUBGROUP 7  - PHOBIC ANXIETY - ( 0)" || fail "no ( 0) count"
settle
screen | sed 's/ *$//' | grep -A5 -xF 'SUBGROUP 7  - PHOBIC ANXIETY - ( 0)' | tr '\n' '|' \
  | grep -qF 'SUBGROUP 7  - PHOBIC ANXIETY - ( 0)|ITEM          SCORE|TOTAL = 0|MEAN = n/a||' \
  || fail "no-answer subscale: $(screen | grep -A5 -F 'PHOBIC' | tr '\n' '|')"
for i in 7 8 9; do type_line ""; sleep 0.1; done
wait_for_text "Do you wish to enter another set of data?" || fail "no last question"
type_line y
wait_for_text "SCL-90 SCORING PROGRAM" || fail "no second set"
[ "$(jobs)" = 1 ] || fail "the first set's print job was not handed over at the reset ($(jobs) jobs)"
last_job | tr -d '\r' | grep -qxF 'SUBGROUP 6  -  HOSTILITY   -   ( 5)' || fail "no printed HOSTILITY line"
last_job | tr -d '\r' | grep -qxF 'MEAN = n/a     ' || fail "no printed marker for the missing mean"

# Set 2: loaded, entry from item 1 keeps the loaded values, saved as CASE7;
# "N" and "Y": the printer gets no heading and no rows.
pass_instructions
load_sheet Y
wait_for_text "ITEM # 1 ?" || fail "no item 1 after the load"
type_line '$'
type_line CASE7
type_line N
type_line Y
wait_for_text "Enter <CR> to continue?" || fail "no pause in set 2"
screen | sed 's/ *$//' | grep -B5 -xF 'SUBJECT = CASE7' | tr '\n' '|' \
  | grep -qF 'Output to Printer (Y/N) ? Y||||SUBJECT = CASE7|' || fail "subject after a save: $(screen | tr '\n' '|')"
screen | grep -qxF 'ITEM          SCORE' && fail "item heading shown with N"
for i in $(seq 1 9); do type_line ""; sleep 0.05; done
type_line n
expect_exit 0
[ "$(jobs)" = 2 ] || fail "the second set's print job was not handed over at the end"
last_job | grep -qF 'ITEM' && fail "the printer got an item list with N"
last_job | tr -d '\r' | grep -qxF 'SUBJECT = CASE7' || fail "no printed subject in set 2"
last_job | tr -d '\r' | grep -qxF 'TOTAL = 10 ' || fail "no printed total in set 2"
cmp -s "$WORK/CASE7" "$WORK/CASE8.DAT" || fail "CASE7 differs from the loaded file"

# "N" and "N": nothing is printed.
start_program
pass_instructions
load_sheet N
type_line N
type_line N
for i in $(seq 1 9); do type_line ""; sleep 0.05; done
type_line n
expect_exit 0
[ "$(jobs)" = 2 ] || fail "a job was printed with N at Output to Printer"

finish
