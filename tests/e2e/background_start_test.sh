#!/usr/bin/env bash
# Started as a background job of an interactive shell: the program waits, stopped,
# without drawing or changing the terminal, until it is brought to the foreground;
# one fg starts it, and it then runs as usual. Both with the keyboard on the terminal
# and with keys piped in (the screen alone on the terminal).
source "$(dirname "$0")/lib.sh" "$1"

printf '\r\r\r\r2\r' > "$WORK/keys.bytes"

# name | how the job is started in the shell
CASES='
keyboard and screen|"$P" &
screen only|"$P" < keys.bytes &
'

while IFS='|' read -r name command; do
  [ -n "$name" ] || continue
  tmux -L "$SOCKET" kill-server 2>/dev/null && sleep 0.1
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
    "env -i PATH='$PATH' HOME='$WORK' HISTFILE=/dev/null TERM=screen P='$PROGRAM' PS1='$ ' bash --norc --noprofile -i"
  wait_for_text '$' || fail "$name: no shell prompt"
  keys 'stty -g > stty.before; clear' Enter
  settle
  tty=$(pane_format '#{pane_tty}')
  at_prompt=$(stty -g < "$tty")   # the shell's own settings while it reads a command
  tmux -L "$SOCKET" send-keys -l -- "$command"
  keys Enter
  sleep 0.5
  settle
  screen | grep -qF "SCL-90" && fail "$name: the background job drew its screen over the shell: $(screen | tr '\n' '|')"
  [ "$(pane_format '#{scroll_region_upper} #{scroll_region_lower}')" = "0 24" ] \
    || fail "$name: the background job set a scroll region"
  keys 'jobs' Enter
  wait_for_text 'Stopped' || fail "$name: the job is not stopped: $(screen | tr '\n' '|')"
  [ "$(stty -g < "$tty")" = "$at_prompt" ] \
    || fail "$name: the background job changed the terminal settings"
  keys 'fg' Enter
  case $name in
    keyboard*)
      wait_for_text "SCL-90 SCORING PROGRAM" || fail "$name: one fg did not start it: $(screen | tr '\n' '|')"
      for _ in 1 2 3 4; do keys Enter; done
      wait_for_text "ITEM # 1 ?" || fail "$name: the keys do not reach it after fg: $(screen | tr '\n' '|')"
      keys 3
      wait_for_text "ITEM # 1 ? 3" || fail "$name: the typed 3 is not shown"
      keys C-c
      answer_key_wait x
      expected=130 ;;
    *)
      wait_for_text "Input past end of file" || fail "$name: one fg did not start it: $(screen | tr '\n' '|')"
      expected=1 ;;
  esac
  keys 'echo "EXIT STATUS $?"; stty -g > stty.after' Enter
  wait_for_text "EXIT STATUS $expected" || fail "$name: exit status: $(screen | tr '\n' '|')"
  for _ in $(seq 1 40); do [ -s "$WORK/stty.after" ] && break; sleep 0.05; done
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "$name: terminal settings not restored"
  rm -f "$WORK/stty.before" "$WORK/stty.after"
done <<< "$CASES"

finish
