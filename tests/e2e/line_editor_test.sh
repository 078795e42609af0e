#!/usr/bin/env bash
# The line editor in a real terminal, driven by tmux's own key names.
source "$(dirname "$0")/lib.sh" "$1"

start_program
pass_instructions

# Each case types at the item prompt, shows the edit line on row 1, and clears it with Esc.
edit_case() { # edit_case expected keys...
  local expected=$1
  shift
  for k in "$@"; do
    case $k in
      lit:*) tmux -L "$SOCKET" send-keys -l -- "${k#lit:}" ;;
      *) tmux -L "$SOCKET" send-keys "$k" ;;
    esac
  done
  sleep 0.15
  expect_row 1 "ITEM # 1 ? $expected"
  keys Escape
  sleep 0.15
  expect_row 1 "ITEM # 1 ?"
}

edit_case "abXd"      lit:abcd Left Left lit:X          # overwrite in the middle
edit_case "abXcd"     lit:abcd Left Left Insert lit:X   # insert mode
edit_case "Xbcd"      lit:abcd Home lit:X               # overwrite mode
edit_case "abcdX"     lit:abcd Home End lit:X
edit_case "acd"       lit:abcd Home Right DC            # Del under the cursor
edit_case "abd"       lit:abcd Left BSpace              # Backspace before the cursor
edit_case "ab      X" lit:ab Tab lit:X                  # Tab to position 8
edit_case "one Xwo"   lit:"one two" C-Left lit:X
edit_case "one two X" lit:"one two" Home C-Right C-Right Right lit:X
edit_case "ab"        lit:ab Up Down F1 PageUp          # keys without effect
edit_case "abc"       lit:abc Home Insert Left End      # Left switches insert off
# Before a long rest of the line the terminal moves the text itself (insert and delete
# character): what it shows must still be the line.
long=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
edit_case "X$long"    lit:$long Home Insert lit:X
edit_case "${long:1}" lit:$long Home DC
edit_case "a${long:2}" lit:$long Home Right DC
edit_case "ab      ${long:2}" lit:$long Home Right Right Insert Tab
edit_case "ab${long:3}" lit:$long Home Right Right Right BSpace

# Enter in the middle of the line takes the whole line: 1,2 is refused.
tmux -L "$SOCKET" send-keys -l -- "1,2"
keys Home Enter
wait_for_text "Redo from start" || fail "1,2 was not refused"
expect_row 1 "ITEM # 1 ? 1,2"
expect_row 2 ""
expect_row 3 "Redo from start"
expect_row 4 "?"
type_line 2
wait_for_text "ITEM # 2 ?" || fail "no item 2 after the refusal"

# A long line wraps onto the next row; Left from column 1 goes to the row above.
long=$(printf 'x%.0s' $(seq 1 75))
tmux -L "$SOCKET" send-keys -l -- "$long"
keys Left Left Left Left Left Left        # to column 1 of the second row
keys Left                                 # and on to the last column of the first
tmux -L "$SOCKET" send-keys -l -- "Y"
sleep 0.2
expect_row 6 "ITEM # 2 ? $(printf 'x%.0s' $(seq 1 68))Y"
expect_row 7 "xxxxxx"
keys Escape

# The keypad: its Enter ends a line as Enter does and its digits are digits, also under a
# terminal multiplexer (tmux sends that Enter as a line feed, Ctrl-J, unless the keypad is
# in application mode), at the item prompt and at the waits of the instructions.
keys KP3 KPEnter
wait_for_text "ITEM # 3 ?" || fail "the keypad's Enter did not end the line: $(screen | tr '\n' '|')"
screen | grep -qxF "ITEM # 2 ? 3" || fail "the keypad's 3 is not the answer: $(screen | tr '\n' '|')"
type_line INST
wait_for_text "SCL-90 SCORING PROGRAM" || fail "INST did not show the instructions"
for screen_number in 1 2 3 4; do keys KPEnter; sleep 0.1; done
wait_for_text "ITEM # 3 ?" || fail "the keypad's Enter did not pass the instructions: $(screen | tr '\n' '|')"

finish
