#!/usr/bin/env bash
# The four instruction screens at the start of a set and after INST, in a real terminal.
source "$(dirname "$0")/lib.sh" "$1"

expect_rows() { # expect_rows first-row text...
  local n=$1
  shift
  for line in "$@"; do
    expect_row "$n" "$line"
    n=$((n + 1))
  done
}
dashes=$(printf '%80s' '' | tr ' ' -)

check_screens() { # check_screens continuation-word
  wait_for_text "---------- Hit ENTER to continue ----------" || fail "screen 1 not shown"
  expect_rows 1 "" "                          SCL-90 SCORING PROGRAM" "" "" \
    "Enter score for each item from SCL-90 Scale.  Hit ENTER after each item." "" \
    "All input must be numeric or caps.  Set CAPS LOCK to ON." \
    "You must enter 0, 1, 2, 3, or 4 or a command as listed below." "" "" \
    "ADDED COMMANDS     FUNCTION" "--------------     --------" \
    "*                  Corrects an entry" \
    "LOAD               Loads in a previously created SCL-90 data file" \
    "@                  Skips over a question" \
    "#                  Null entry character (no answer)" \
    "$                  Ends data entry session before 90th item" \
    "INST               Returns to instructions" "" \
    "These commands will be described on the following screens." "" "" \
    "---------- Hit ENTER to continue ----------" "" ""
  type_line "ignored text"
  wait_for_text "-------- Hit ENTER to continue--------" || fail "screen 2 not shown"
  expect_rows 1 "" 'Function : "*"' "Entry Correction" "" \
    "To correct an entry, enter a  *  symbol for your entry.  You will then be asked" \
    "which entry to correct." "" "" "" "" "$dashes" 'Function : "LOAD"' \
    "LOADing in a previously entered SCL-90 data file from disk." "" \
    "To load in a file saved on disk, enter the word   LOAD   as your entry." \
    "After confirming your request, you will be asked the name of your file." \
    "Upon entering the file's name you will then have the option of 1) returning to" \
    "the data entry mode to amend incorrect entries, 2) add new ones, or 3) going to" \
    "the Summary section." "" "-------- Hit ENTER to continue--------" ""
  keys Enter
  wait_for_text "-------------- Hit ENTER to continue ------------" || fail "screen 3 not shown"
  expect_rows 1 "" 'Function : "@"' "Skipping over an entry" "" \
    "When editing or adding entries to a previously entered SCL-90 disk data file" \
    "this option allows you to skip over an entry without changing its present value." "" "" \
    "$dashes" 'Function : "#"' "Null Value" "" \
    "Enter the Null Value or     #    symbol as your entry when there is no data for" \
    "a particular entry.  It advises the summary section to ignore that item in its" \
    "averages." "" "" "-------------- Hit ENTER to continue ------------" ""
  keys Enter
  wait_for_text "HIT ENTER TO $1" || fail "screen 4 not shown with $1"
  expect_rows 1 "" 'Function : "$"' "Premature end to data entry session" "" \
    "To end the data entry session before the 90th entry, enter a dollar sign (\$) as" \
    "your entry.  This option is useful after the editing of previously entered" \
    "SCL-90 disk data files." "" "$dashes" 'Function : "INST"' "Instructions" "" \
    "Type the word  INST  to return to these instructions." "" "" "" "" \
    "HIT ENTER TO $1" ""
}

start_program
check_screens BEGIN
keys Enter
wait_for_text "ITEM # 1 ?" || fail "no item prompt"
expect_row 1 "ITEM # 1 ?"
type_line 3
type_line 2
wait_for_text "ITEM # 3 ?"
expect_rows 1 "ITEM # 1 ? 3" "" "ITEM # 2 ? 2" "" "ITEM # 3 ?"
# INST at item 3, then the same item again below the last screen, not cleared.
type_line INST
check_screens "CONTINUE WITH DATA ENTRY"
keys Enter
wait_for_text "ITEM # 3 ?" || fail "no item prompt after INST"
expect_row 18 "HIT ENTER TO CONTINUE WITH DATA ENTRY"
expect_row 19 "ITEM # 3 ?"
expect_row 25 ""

finish
