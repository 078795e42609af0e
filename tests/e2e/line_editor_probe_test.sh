#!/bin/bash
# The line editor and the prompted inputs in a real terminal: the probe
# program (built next to scl90) runs in a private tmux server; keys go in with
# send-keys and the screen comes back with capture-pane.
source "$(dirname "$0")/probe_lib.sh" "$1" line_editor_probe

# Types keys at typing speed: one send-keys per key, with a pause.
slowly() {
  for key in "$@"; do
    tmx send-keys -t probe "$key"
    sleep 0.03
  done
  sleep 0.2
}
text() { tmx send-keys -t probe -l -- "$1"; sleep 0.2; }

start_probe() {
  next_server
  tmx -f /dev/null new-session -d -s probe -x 80 -y 25 \
    "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color \"$probe\" $1; echo EXIT=\$?; sleep 60"
  sleep 0.3
}

expect_row() {
  local got
  got=$(row "$1")
  [ "$got" = "$2" ] || fail "row $1 is '$got', expected '$2'"
}

# 1. Editing keys, insert mode, and the cursor following them.
start_probe t
wait_for "TEXT?"
text "Smith"
slowly Home Insert
text "Mr "
[ "$(cursor)" = "0 9 1" ] || fail "cursor after inserting is at $(cursor)"
slowly End BSpace Left Left DC
slowly C-Left
text "X"
slowly End Tab
text "!"
slowly Enter
wait_for "GOT ["
expect_row 1 "TEXT? Mr Xmt  !"
expect_row 2 "GOT [Mr Xmt  !]"
wait_for "EXIT=0"

# 2. Refused lines and their rows: the comma, an overflow, a type mismatch.
start_probe in
wait_for "ITEM # 7 ?"
text "1,2"; slowly Enter
text "3"; slowly Enter
text "1E39"; slowly Enter
text "1.5%"; slowly Enter
text "&H1F"; slowly Enter
wait_for "DONE"
expected="ITEM # 7 ? 1,2

Redo from start
? 3
GOT [3]
NUMBER? 1E39

Overflow
Redo from start
NUMBER? 1.5%

Type mismatch
Redo from start
NUMBER? &H1F
GOT [ 31 ]
DONE"
got=$(screen | head -16)
[ "$got" = "$expected" ] || { fail "refusal rows"; diff <(echo "$expected") <(echo "$got"); }

# 3. A long line wraps, Left from column 1 goes to the row above, a deletion
#    redraws across the rows with a blank over the freed cell.
start_probe t
wait_for "TEXT?"
text "$(printf '%070d' 0)abcdefghij"
[ "$(cursor)" = "1 6 1" ] || fail "cursor after wrapping is at $(cursor)"
slowly Left Left Left Left Left Left
[ "$(cursor)" = "1 0 1" ] || fail "cursor at the start of the second row is at $(cursor)"
slowly Left
[ "$(cursor)" = "0 79 1" ] || fail "cursor after Left from column 1 is at $(cursor)"
slowly Home DC
expect_row 1 "TEXT? $(printf '%069d' 0)abcde"
expect_row 2 "fghij"
slowly Enter
wait_for "GOT ["
expect_row 3 "GOT [$(printf '%069d' 0)abcdef"
expect_row 4 "ghij]"

# 4. At the bottom of the text window the line scrolls it; row 25 stays blank.
start_probe ttttttttttttttttttttttt
wait_for "TEXT?"
for _ in $(seq 11); do text "x"; slowly Enter; done
wait_for "GOT [x]"
sleep 0.3
[ "$(cursor | cut -d' ' -f1)" = "22" ] || fail "before the long line the cursor is at $(cursor)"
text "$(printf 'y%.0s' $(seq 200))"
expect_row 25 ""
[ "$(row 24)" = "$(printf 'y%.0s' $(seq 46))" ] || fail "row 24 is '$(row 24)'"
[ "$(row 22)" = "TEXT? $(printf 'y%.0s' $(seq 74))" ] || fail "row 22 is '$(row 22)'"
slowly Enter
wait_for "GOT [yyy"

# 5. Text pasted in one piece is placed whole, up to the limit of 255.
start_probe tt
wait_for "TEXT?"
text "$(printf 'p%.0s' $(seq 300))"
slowly Enter
wait_for "GOT ["
count=$(screen | sed -n '1,4p' | tr -d '\n' | tr -cd 'p' | wc -c)
[ "$count" -le 255 ] || fail "the edit line holds $count characters"
[ "$count" -ge 240 ] || fail "the edit line holds only $count characters"

# 6. Esc clears the line, control characters show as their glyphs.
start_probe l
wait_for "LINE:"
text "abc"
slowly Escape
text " a, \"b\" "
slowly C-a Enter
wait_for "GOT ["
expect_row 1 'LINE:  a, "b" ☺'
expect_row 2 'GOT [ a, "b" ☺]'

# 7. Ctrl-T shows the function-key line, and takes it away again.
start_probe t
wait_for "TEXT?"
slowly C-t
[ -n "$(row 25)" ] || fail "no function-key line after Ctrl-T"
slowly C-t
expect_row 25 ""
slowly Enter
wait_for "EXIT=0"

# 8. Ctrl-C breaks with the cursor after the typed text.
start_probe i
wait_for "ITEM # 7 ?"
text "3"
slowly Home C-c
wait_for "EXIT=2"
expect_row 1 "ITEM # 7 ? 3*Break*"

# 9. Keys from a pipe: control bytes act as their keys, the transcript shows
#    the lines as typed, and a pipe that runs dry ends the read.
printf 'ab\010c\r1,2\rok\r' | "$probe" tt > "$work/transcript"
expected="TEXT? ac
GOT [ac]
TEXT? 1,2

Redo from start
TEXT? ok
GOT [ok]
DONE"
got=$(tr -d "\f" < "$work/transcript")
[ "$got" = "$expected" ] || { fail "piped transcript"; diff <(echo "$expected") <(echo "$got"); }
printf 'ab' | "$probe" t > "$work/dry"
status=$?
[ "$status" = 3 ] || fail "a dry pipe ended with status $status"
grep -qF "Input past end of file" "$work/dry" || fail "no 'Input past end of file': $(cat "$work/dry")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "line editor: all passed"
