#!/usr/bin/env bash
# Every ending of the program in a real terminal, one row of a table each: after it
# the terminal settings are those it found, the cursor is visible in the terminal's
# own shape, the scroll region is the whole screen again, and the shell's next
# output stands on the row below the program's last output. Every signal that would
# end the program ends it so (128 + n), a crash as its default action does (core
# included), and a stop gives the terminal back until the program is continued. A
# hangup (the pane's terminal closed under the program) ends it with 129 at once.
source "$(dirname "$0")/lib.sh" "$1"
SOCKET="scl90-term-endings-$$"

# The pane runs this (by a short name, so that the shell's word on a crash fits on a row): it waits for the go file (so that the recording of the bytes
# has begun), runs the program one way or another, and tells its status; then, when
# told, prints 30 lines to show how the screen scrolls.
cat > "$WORK/pane.sh" <<'EOF'
cd "$1" || exit 1
mode=$2 program=$3
until [ -e go ]; do sleep 0.02; done
stty -g > stty.before
case $mode in
  piped) cat input.bytes | "$program"; s=$? ;;
  plain) "$program"; s=$? ;;
  pipe-out)  # the transcript to a reader that goes away after its first byte
    "$program" | head -c 1 > /dev/null; s=${PIPESTATUS[0]} ;;
  stalled-lp)  # an lp that takes the job and never ends
    PATH="$PWD/stalled:$PATH" "$program"; s=$? ;;
  crash)  # the shell's word on the crash goes on the screen, after the program's
    ulimit -c unlimited
    "$program"; s=$? ;;
  hangup)  # the shell outlives the hangup and keeps quiet
    trap : HUP
    "$program"; s=$? ;;
  hangup-forwarded)  # the shell hands SIGHUP on, as an interactive shell does
    trap 'kill -HUP $pid 2>/dev/null' HUP
    "$program" <&0 & pid=$!
    while :; do wait "$pid"; s=$?; kill -0 "$pid" 2>/dev/null || break; done ;;
esac
echo "$s" > status.new && mv status.new status
case $mode in hangup*) exit 0 ;; esac
stty -g > stty.after
echo "AFTER $s"
until [ -e scroll ]; do sleep 0.02; done
for i in $(seq 1 29); do echo "LINE $i"; done
printf 'LINE 30'  # no line end: it stays on the row it is written on
sleep 600
EOF

# Starts the program in a fresh pane of 80 by 25, the bytes it writes recorded.
start_pane() { # start_pane mode
  tmux -L "$SOCKET" kill-server 2>/dev/null && sleep 0.1
  rm -f "$WORK"/{go,scroll,status,stty.before,stty.after,bytes} "$WORK"/core*
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
    "exec env PATH='$HERE/../support:$PATH' LP_RECORD_DIR='$LP_RECORD_DIR' bash pane.sh '$WORK' $1 '$PROGRAM'"
  tmux -L "$SOCKET" pipe-pane "cat > '$WORK/bytes'"
  touch "$WORK/go"
}

wait_for_file() { # wait_for_file path: up to 5 seconds
  local i
  for i in $(seq 1 100); do [ -e "$1" ] && return 0; sleep 0.05; done
  return 1
}

# The ways to the endings: each types into the program running in the pane.
# Through the whole report to its last question, answered N; the printer question gets $1.
drive_to_the_end() { # drive_to_the_end printer-answer
  pass_instructions
  type_line '$'
  type_line ""
  type_line n
  type_line "$1"
  local i
  for i in $(seq 1 9); do
    wait_for_text "Enter <CR> to continue?" || fail "no pause $i"
    type_line ""
  done
  wait_for_text "Do you wish to enter another set of data?" || fail "no last question"
  type_line N
}
drive_normal() { drive_to_the_end n; }
# The function-key line switched on (Ctrl-T) at the first item and left on to the end.
drive_normal_key_line() {
  keys C-t
  wait_for_text "1       2       3" || fail "Ctrl-T did not show the function-key line"
  drive_to_the_end n
}
# The report printed, the job handed over at the end to an lp that never ends: SIGTERM.
drive_stalled_printer() {
  drive_to_the_end y
  sleep 0.5
  kill -TERM "$(program_pid)"
}
drive_failure() {
  pass_instructions
  type_line LOAD
  type_line Y
  type_line NOFILE
  answer_key_wait Enter
}
drive_break() {
  pass_instructions
  tmux -L "$SOCKET" send-keys -l 3
  keys C-c
  answer_key_wait x
}
# Standard input piped: the instructions, item 1 answered, then the input runs out.
drive_piped() { :; }
# A signal in the middle of a typed line.
drive_signal() { # drive_signal NAME
  pass_instructions
  tmux -L "$SOCKET" send-keys -l 12
  wait_for_text "ITEM # 1 ? 12" || fail "the typed 12 is not shown"
  kill -"$1" "$(program_pid)"
}
# The reader of the transcript has gone: the next screen's write meets the closed pipe.
drive_pipe_out() {
  local i
  for i in 1 2 3 4 5; do
    sleep 0.3
    [ -e "$WORK/status" ] && return
    keys Enter
  done
}
# Stopped in the middle of a typed line: the terminal is the shell's until the
# program is continued; then the whole screen is drawn again (here over a screen
# that was cleared meanwhile), the line as it was, and Enter takes it.
drive_stop() {
  local pid tty i shown
  pass_instructions
  tmux -L "$SOCKET" send-keys -l 2
  wait_for_text "ITEM # 1 ? 2" || fail "stop: the typed 2 is not shown"
  settle
  shown=$(screen)
  pid=$(program_pid)
  kill -TSTP "$pid"
  for i in $(seq 1 100); do ps -o stat= -p "$pid" | grep -q '^T' && break; sleep 0.05; done
  ps -o stat= -p "$pid" | grep -q '^T' || fail "stop: the program did not stop"
  tty=$(pane_format '#{pane_tty}')
  [ "$(stty -g < "$tty")" = "$(cat "$WORK/stty.before")" ] || fail "stop: terminal settings not given back"
  [ "$(pane_format '#{scroll_region_upper} #{scroll_region_lower} #{cursor_flag}')" = "0 24 1" ] \
    || fail "stop: scroll region and cursor not given back: $(pane_format '#{scroll_region_upper} #{scroll_region_lower} #{cursor_flag}')"
  [ "$(pane_format '#{keypad_flag}')" = 0 ] || fail "stop: the keypad is left in application mode"
  printf '\033[H\033[2JSHELL WAS HERE' > "$tty"
  kill -CONT "$pid"
  wait_for_text "ITEM # 1 ? 2" || fail "stop: the screen is not drawn again: $(screen | tr '\n' '|')"
  settle
  [ "$(screen)" = "$shown" ] || fail "stop: the screen is not as it was: $(screen | tr '\n' '|')"
  [ "$(pane_format '#{cursor_flag} #{cursor_y} #{cursor_x}')" = "1 0 12" ] \
    || fail "stop: the cursor is not after the typed 2: $(pane_format '#{cursor_flag} #{cursor_y} #{cursor_x}')"
  [ "$(pane_format '#{keypad_flag}')" = 1 ] || fail "stop: the keypad is not in application mode again"
  keys Enter
  wait_for_text "ITEM # 2 ?" || fail "stop: Enter did not take the line: $(screen | tr '\n' '|')"
  kill -TERM "$pid"
}
# Stopped with the function-key line on: the stop blanks it and leaves the cursor
# below the text, without a scroll; the continue draws it again.
drive_stop_key_line() {
  local pid i
  pass_instructions
  keys C-t
  wait_for_text "1       2       3" || fail "stop, key line: Ctrl-T did not show the line"
  tmux -L "$SOCKET" send-keys -l 2
  wait_for_text "ITEM # 1 ? 2" || fail "stop, key line: the typed 2 is not shown"
  settle
  pid=$(program_pid)
  kill -TSTP "$pid"
  for i in $(seq 1 100); do ps -o stat= -p "$pid" | grep -q '^T' && break; sleep 0.05; done
  settle
  [ -z "$(row 25 | tr -d ' ')" ] || fail "stop, key line: row 25 still shows [$(row 25)]"
  expect_row 1 "ITEM # 1 ? 2"
  [ "$(pane_format '#{cursor_y} #{cursor_x}')" = "1 0" ] \
    || fail "stop, key line: the cursor is not below the text: $(pane_format '#{cursor_y} #{cursor_x}')"
  kill -CONT "$pid"
  wait_for_text "1       2       3" || fail "stop, key line: the continue did not draw the line again"
  keys Enter
  wait_for_text "ITEM # 2 ?" || fail "stop, key line: Enter did not take the line"
  kill -TERM "$pid"
}
# SIGHUP at the report's pause, the screen scrolled full: the last output is on the
# bottom row of the text window, so the shell's line lands on the terminal's last row.
drive_sighup() {
  pass_instructions
  type_line '$'
  type_line ""
  type_line y
  type_line n
  local i
  for i in 1 2 3; do
    wait_for_text "Enter <CR> to continue?" || fail "no pause $i"
    type_line ""
  done
  wait_for_text "SUBGROUP 4" || fail "no fourth subscale"
  settle
  expect_row 24 "Enter <CR> to continue?"
  kill -HUP "$(program_pid)"
}
drive_hangup() {
  pass_instructions
  tmux -L "$SOCKET" send-keys -l 1
  wait_for_text "ITEM # 1 ? 1" || fail "the typed 1 is not shown"
  HUNG_PID=$(program_pid)
  tmux -L "$SOCKET" kill-pane
}

# name | pane mode | driver | exit status | the program's last row (an extended regex;
# empty for a hangup, which leaves no screen to read)
CASES='
normal|plain|drive_normal|0|Do you wish to enter another set of data\? N
normal, function-key line on|plain|drive_normal_key_line|0|Do you wish to enter another set of data\? N
failure|plain|drive_failure|1|Hit any key to return to system
break|plain|drive_break|130|Hit any key to return to system
end of input|piped|drive_piped|1|Input past end of file in module VOV90    at address [0-9A-F]{4}:[0-9A-F]{4}
SIGTERM|plain|drive_signal TERM|143|ITEM # 1 \? 12
SIGQUIT|plain|drive_signal QUIT|131|ITEM # 1 \? 12
SIGUSR1|plain|drive_signal USR1|138|ITEM # 1 \? 12
SIGALRM|plain|drive_signal ALRM|142|ITEM # 1 \? 12
SIGTERM while lp stalls|stalled-lp|drive_stalled_printer|143|Do you wish to enter another set of data\? N
SIGPIPE, no reader of the transcript|pipe-out|drive_pipe_out|141|scl90: standard output: write error \(nothing reads it any more\)
stop and continue|plain|drive_stop|143|ITEM # 2 \?
stop, function-key line on|plain|drive_stop_key_line|143|ITEM # 2 \?
SIGSEGV|crash|drive_signal SEGV|139|.*Segmentation fault.*CORE.*
SIGABRT|crash|drive_signal ABRT|134|.*Aborted.*CORE.*
SIGHUP|plain|drive_sighup|129|Enter <CR> to continue\?
hangup|hangup|drive_hangup|129|
hangup, SIGHUP forwarded|hangup-forwarded|drive_hangup|129|
'

# A crash dumps core where the host keeps cores in the working directory, and the
# shell says so.
if grep -q '^core' /proc/sys/kernel/core_pattern; then CORE=' \(core dumped\)'; else CORE=''; fi
CASES=${CASES//CORE/$CORE}

mkdir -p "$WORK/stalled"
printf '#!/bin/sh\nexec sleep 300\n' > "$WORK/stalled/lp"
chmod +x "$WORK/stalled/lp"

# The instructions and item 1 through the pipe, each line ended by CR.
printf '\r\r\r\r2\r' > "$WORK/input.bytes"

check_hangup() { # check_hangup name status
  wait_for_file "$WORK/status" || { fail "$1: the program did not end after the hangup"; return; }
  [ "$(cat "$WORK/status")" = "$2" ] || fail "$1: exit status $(cat "$WORK/status"), expected $2"
  [ -n "$HUNG_PID" ] && kill -0 "$HUNG_PID" 2>/dev/null && fail "$1: the program still runs"
}

check_terminal() { # check_terminal name status last-row-pattern
  local name=$1 after_row cursor region last shape
  wait_for_text "AFTER $2" || { fail "$name: no AFTER $2 (status $(cat "$WORK/status" 2>/dev/null))"; screen >&2; return; }
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "$name: terminal settings not restored"
  after_row=$(screen | grep -n -x "AFTER $2 *" | cut -d: -f1)
  # The shell's line right below the program's last output, neither over it nor after a gap.
  row $((after_row - 1)) | sed 's/ *$//' | grep -qxE -- "$3" \
    || fail "$name: the row above the shell's line is [$(row $((after_row - 1)))], rows: $(screen | tr '\n' '|')"
  # tmux counts from 0: the cursor stands at the start of the row after AFTER.
  cursor=$(pane_format '#{cursor_flag} #{cursor_y} #{cursor_x}')
  [ "$cursor" = "1 $after_row 0" ] || fail "$name: cursor (visible row column) is [$cursor], AFTER on row $after_row"
  region=$(pane_format '#{scroll_region_upper} #{scroll_region_lower}')
  [ "$region" = "0 24" ] || fail "$name: scroll region is [$region]"
  # The keypad is back in numeric mode (the program puts it in application mode under tmux).
  [ "$(pane_format '#{keypad_flag}')" = 0 ] || fail "$name: the keypad is left in application mode"
  # tmux 3.3a does not report the cursor's shape: the bytes tell it. The last shape
  # sent is the terminal's default, after any the program chose; likewise the last
  # visibility is "shown" and the last scroll region the whole screen.
  for _ in $(seq 1 40); do grep -aqF "AFTER $2" "$WORK/bytes" && break; sleep 0.05; done  # tmux copies them late
  last=$(grep -aoE $'\x1b\\[[0-9]* q|\x1b\\[\\?25[hl]|\x1b\\[[0-9;]*r' "$WORK/bytes" | tr -d '\033' | tr '\n' ' ')
  # A program whose output was no terminal sent none of them: nothing to give back.
  [ -n "$last" ] || [ "$mode" = pipe-out ] || fail "$name: no cursor or region sequence recorded"
  [ -n "$last" ] && {
  shape=$(echo "$last" | grep -oE '\[[0-9]* q' | tail -1)
  [ "$shape" = "[0 q" ] || fail "$name: last cursor shape sent is [$shape]"
  [ "$(echo "$last" | grep -oE '\[\?25[hl]' | tail -1)" = "[?25h" ] || fail "$name: the cursor is left hidden: $last"
  [ "$(echo "$last" | grep -oE '\[[0-9;]*r' | tail -1)" = "[r" ] || fail "$name: last scroll region sent: $last"
  }
  # Nothing of the function-key line stays.
  screen | grep -qE '^1 {7}2 {7}3' && fail "$name: the function-key line is left on the screen"
  # The whole screen scrolls: the shell's lines reach the last row and move up.
  touch "$WORK/scroll"
  wait_for_text "LINE 30" || fail "$name: no LINE 30"
  settle
  [ "$(row 25 | sed 's/ *$//')" = "LINE 30" ] && [ "$(row 24 | sed 's/ *$//')" = "LINE 29" ] \
    || fail "$name: the shell's lines do not scroll the whole screen: $(screen | tail -3 | tr '\n' '|')"
}

while IFS='|' read -r name mode driver status last; do
  [ -n "$name" ] || continue
  HUNG_PID=
  start_pane "$mode"
  case $mode in piped | pipe-out) ;; *) wait_for_text "SCL-90 SCORING PROGRAM" || fail "$name: the program did not start" ;; esac
  $driver
  case $mode in
    hangup*) check_hangup "$name" "$status" ;;
    *) check_terminal "$name" "$status" "$last" ;;
  esac
done <<< "$CASES"

finish
