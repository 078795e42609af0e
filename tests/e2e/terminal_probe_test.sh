#!/bin/bash
# The terminal layer in a real terminal: the probe program (built next to
# scl90) runs in a private tmux server; keys go in with send-keys and the
# screen comes back with capture-pane.
source "$(dirname "$0")/probe_lib.sh" "$1" terminal_probe

# Starts the probe with the terminal settings saved before and after it.
start_probe() {
  local locale=${1:-C.UTF-8}
  rm -f "$work/before" "$work/after" "$work/pid"
  next_server
  tmx new-session -d -s probe -x 80 -y 25 \
    "env LANG=$locale LC_ALL=$locale sh -c 'stty -g > $work/before; \"$probe\" $work/pid; echo EXIT=\$?; stty -g > $work/after; sleep 60'"
  wait_for "PROBE READY 80x25"
}

settings_restored() {
  for _ in $(seq 50); do [ -s "$work/after" ] && break; sleep 0.1; done
  if ! cmp -s "$work/before" "$work/after"; then fail "terminal settings not restored ($1)"; fi
}

# 1. Named keys, the lone Esc, UTF-8 input, Ctrl-C as a character.
start_probe
tmx send-keys -t probe Left F5 C-Left BSpace Home End IC DC PPage NPage BTab F1 S-F3 C-F12 M-a M-7 C-PPage
tmx send-keys -t probe Escape
sleep 0.2
tmx send-keys -t probe -l 'é'
tmx send-keys -t probe -l '€'
tmx send-keys -t probe C-c
wait_for "KEY char 3"
expected="KEY Left
KEY F5 mod 0
KEY CtrlLeft
KEY Backspace
KEY Home
KEY End
KEY Insert
KEY Delete
KEY PageUp
KEY PageDown
KEY ShiftTab
KEY F1 mod 0
KEY F3 mod 1
KEY F12 mod 4
KEY Alt a
KEY Alt 7
KEY CtrlPageUp
KEY char 27
KEY char 130
KEY Unmappable
KEY char 3"
got=$(screen | grep '^KEY')
[ "$got" = "$expected" ] || { fail "keys decoded wrongly"; diff <(echo "$expected") <(echo "$got"); }
# Control codes and codes above 127 show as their glyphs, never as controls.
screen | grep -qF 'GLYPHS ☺←⌂╔═╗¢•|' || fail "glyph row wrong: $(screen | grep GLYPHS)"

# 2. The end: the cursor goes below the last output, the settings come back.
tmx send-keys -t probe q
wait_for "EXIT=0"
last_key_row=$(screen | grep -n '^KEY char 3' | cut -d: -f1)
exit_row=$(screen | grep -n '^EXIT=0' | cut -d: -f1)
[ "$exit_row" = $((last_key_row + 1)) ] || fail "shell output on row $exit_row, last output on row $last_key_row"
settings_restored "normal end"

# 3. Scrolling: the text window scrolls, the bottom row stays blank.
start_probe
for i in $(seq 30); do tmx send-keys -t probe -l "$(printf '%s' "$((i % 10))")"; done
wait_for "KEY char 48"
sleep 0.2
rows=$(screen)
row24=$(echo "$rows" | sed -n 24p)
row25=$(echo "$rows" | sed -n 25p)
[ "$row24" = "KEY char 48" ] || fail "row 24 is '$row24'"
[ -z "$row25" ] || fail "row 25 is '$row25'"
echo "$rows" | grep -q 'PROBE READY' && fail "row 1 did not scroll away"
tmx send-keys -t probe q
wait_for "EXIT=0"
settings_restored "after scrolling"

# 4. SIGTERM while waiting for a key: clean-up, then 128 + 15.
start_probe
for _ in $(seq 50); do [ -s "$work/pid" ] && break; sleep 0.1; done
kill -TERM "$(cat "$work/pid")"
wait_for "EXIT=143"
settings_restored "SIGTERM"

# 5. SIGHUP likewise.
start_probe
for _ in $(seq 50); do [ -s "$work/pid" ] && break; sleep 0.1; done
kill -HUP "$(cat "$work/pid")"
wait_for "EXIT=129"
settings_restored "SIGHUP"

# 6. A terminal whose locale is not UTF-8 shows "?" for the glyphs.
start_probe C
screen | grep -qF 'GLYPHS ????????|' || fail "8-bit glyph row wrong: $(screen | grep GLYPHS)"
tmx send-keys -t probe q
wait_for "EXIT=0"
settings_restored "8-bit locale"

# 7. Output that is not a terminal gets the plain transcript, no escapes.
printf 'ab' | "$probe" > "$work/transcript"
if grep -q $'\x1b' "$work/transcript"; then fail "escape sequences in the transcript"; fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "terminal probe: all passed"
