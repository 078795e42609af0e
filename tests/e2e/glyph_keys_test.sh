#!/usr/bin/env bash
# Typed glyphs in a UTF-8 terminal whose code page 437 codes are control codes:
# each is a character, never the editing key of its code. A section sign (21, the
# code of Ctrl-U) does not wipe the line, a pilcrow (20) does not switch the
# function-key line, a note (13) does not end the line, a heart (3) does not break;
# they ring and are not placed. A smiley (1) is a character of the line.
source "$(dirname "$0")/lib.sh" "$1"

tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
  "env LC_ALL=C.UTF-8 TERM=xterm-256color '$PROGRAM'; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for_text "Hit ENTER to continue" || fail "the program did not start"
pass_instructions

# typed text | the row after it
CASES='
12§3|ITEM # 1 ? 123
4¶5|ITEM # 1 ? 45
6♪7|ITEM # 1 ? 67
8♥9|ITEM # 1 ? 89
a☺b|ITEM # 1 ? a☺b
'
while IFS='|' read -r typed expected; do
  [ -n "$typed" ] || continue
  tmux -L "$SOCKET" send-keys -l -- "$typed"
  expect_row 1 "$expected"
  [ -z "$(row 25 | tr -d ' ')" ] || fail "$typed: the function-key line is shown"
  keys Escape
  expect_row 1 "ITEM # 1 ?"
done <<< "$CASES"

# Control keys still come from Ctrl: Ctrl-U wipes the line, Ctrl-C breaks.
tmux -L "$SOCKET" send-keys -l -- "12"
keys C-u
expect_row 1 "ITEM # 1 ?"
tmux -L "$SOCKET" send-keys -l -- "3"
keys C-c
wait_for_text "ITEM # 1 ? 3*Break*" || fail "Ctrl-C did not break: $(screen | tr '\n' '|')"
answer_key_wait x
wait_for_text "EXIT STATUS 130" || fail "the break did not end with 130"
finish
