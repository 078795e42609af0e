#!/usr/bin/env bash
# The endings in a real terminal: the break key, a failure, a stop by signal; each
# restores the terminal and ends with its own exit status.
source "$(dirname "$0")/lib.sh" "$1"

# Ctrl-C while a line is typed: *Break* after the typed text, the key wait, status 130.
start_program
pass_instructions
tmux -L "$SOCKET" send-keys -l 3
keys C-c
wait_for_text "*Break*" || fail "no *Break*"
expect_row 1 "ITEM # 1 ? 3*Break*"
expect_row 2 "Hit any key to return to system"
answer_key_wait x
expect_exit 130
expect_row 3 "EXIT STATUS 130"

# A load of a file that does not exist: the failure message, the key wait, status 1.
start_program
pass_instructions
type_line LOAD
type_line Y
type_line NOFILE
wait_for_text "Hit any key to return to system" || fail "no key wait after the failure"
screen > "$WORK/failure.txt"
grep -A3 -xF "What is the name of your file? NOFILE" "$WORK/failure.txt" | sed 's/ *$//' | tr '\n' '|' \
  | grep -qE '^What is the name of your file\? NOFILE\|\|File not found in module VOV90    at address [0-9A-F]{4}:[0-9A-F]{4}\|\|$' \
  || fail "failure rows differ: $(tr '\n' '|' < "$WORK/failure.txt")"
answer_key_wait Enter
expect_exit 1

# SIGTERM at a prompt: clean-up, the terminal restored, 128 + 15.
start_program
pid=$(program_pid)
kill -TERM "$pid"
expect_exit 143

# The normal end leaves the report on the screen and writes nothing more.
start_program
pass_instructions
type_line '$'
type_line ""
type_line n
type_line n
for i in $(seq 1 9); do type_line ""; done
wait_for_text "Do you wish to enter another set of data?" || fail "no last question"
type_line N
expect_exit 0
screen | grep -B1 -F "EXIT STATUS 0" | head -1 | grep -qF "Do you wish to enter another set of data? N" \
  || fail "the status line does not follow the last answer: $(screen | tail -5)"

finish
