#!/usr/bin/env bash
# Terminals of other sizes than 80 by 25: the program takes the size it finds at the
# start (the line width is the terminal's width, the text window every row but the
# last), keeps the bottom row blank and draws nothing outside the screen; a terminal
# resized while the program runs is drawn again, whole, in the size found at the start.
source "$(dirname "$0")/lib.sh" "$1"
SOCKET="scl90-term-sizes-$$"

resize_to() { tmux -L "$SOCKET" resize-window -x "$1" -y "$2"; sleep 0.1; settle; }
# The screen with trailing blanks cut, one line per row.
plain_screen() { screen | sed 's/ *$//'; }
# The widest row of the screen.
widest_row() { screen | sed 's/ *$//' | awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }'; }
xs() { printf "%${1}s" "" | tr ' ' x; }

# Checks that a line of text stands on the screen cut into rows of the given width.
expect_wrapped() { # expect_wrapped label width text
  local expected="" text=$3
  while [ -n "$text" ]; do expected+="${text:0:$2}|"; text=${text:$2}; done
  plain_screen | tr '\n' '|' | grep -qF -- "|$expected" \
    || fail "$1: [$3] is not wrapped at $2: $(plain_screen | tr '\n' '|')"
}

# Checks that hold at any moment on a terminal of the given size: the text window is
# the scroll region, the bottom row is blank, no row is wider than the terminal.
expect_layout() { # expect_layout label columns rows
  local region
  region=$(pane_format '#{scroll_region_upper} #{scroll_region_lower}')
  [ "$region" = "0 $(($3 - 2))" ] || fail "$1: scroll region [$region] is not rows 1 to $(($3 - 1))"
  [ -z "$(row "$3" | sed 's/ *$//')" ] || fail "$1: bottom row [$(row "$3")] is not blank"
  [ "$(screen | wc -l)" = "$3" ] || fail "$1: the screen has $(screen | wc -l) rows"
  [ "$(widest_row)" -le "$2" ] || fail "$1: a row wider than $2"
}

# One session on a terminal of columns by rows: the instruction screens, a typed line
# longer than a row, output scrolling at the last text row, the function-key line,
# and the end leaving the terminal as it was.
session_at() { # session_at columns rows
  local w=$1 h=$2 label="$1x$2" i
  start_program "$w" "$h"
  settle
  expect_layout "$label first screen" "$w" "$h"
  # The first screen's lines are shorter than 60 but one: it wraps at the width.
  if [ "$w" -lt 61 ]; then
    plain_screen | grep -A1 -xF -- "$(echo 'You must enter 0, 1, 2, 3, or 4 or a command as listed below.' | cut -c1-"$w")" \
      | tail -1 | grep -qx -- "$(echo 'You must enter 0, 1, 2, 3, or 4 or a command as listed below.' | cut -c"$((w + 1))"-)" \
      || fail "$label: the long line of the first screen does not wrap at $w: $(plain_screen | tr '\n' '|')"
  else
    plain_screen | grep -qxF 'You must enter 0, 1, 2, 3, or 4 or a command as listed below.' \
      || fail "$label: the first screen's line is cut: $(plain_screen | tr '\n' '|')"
  fi
  # The second screen's long lines fill rows of exactly the terminal's width.
  keys Enter
  wait_for_text 'Function : "LOAD"' || fail "$label: no second screen"
  settle
  expect_layout "$label second screen" "$w" "$h"
  [ "$h" -lt 30 ] || expect_wrapped "$label" "$w" \
    'To correct an entry, enter a  *  symbol for your entry.  You will then be asked which entry to correct.'
  expect_wrapped "$label" "$w" \
    'the data entry mode to amend incorrect entries, 2) add new ones, or 3) going to the Summary section.'
  for i in 2 3 4; do keys Enter; done
  wait_for_text "ITEM # 1 ?" || fail "$label: no first item prompt"
  # A typed line longer than a row wraps at the terminal's width.
  tmux -L "$SOCKET" send-keys -l "$(xs 130)"
  settle
  expect_row 1 "ITEM # 1 ? $(xs $((w - 11)))"
  local rest=$((130 - (w - 11))) r=2
  while [ "$rest" -gt "$w" ]; do expect_row $r "$(xs "$w")"; rest=$((rest - w)); r=$((r + 1)); done
  expect_row $r "$(xs "$rest")"
  [ "$(pane_format '#{cursor_y} #{cursor_x}')" = "$((r - 1)) $rest" ] \
    || fail "$label: the cursor is at [$(pane_format '#{cursor_y} #{cursor_x}')] after the wrapped line"
  keys Escape
  sleep 0.2
  expect_row 1 "ITEM # 1 ?"
  for i in $(seq 2 "$r"); do expect_row "$i" ""; done
  # Items until the text window has scrolled: the prompt on the last text row.
  for i in $(seq 1 $((h / 2 + 2))); do type_line 1; done
  wait_for_text "ITEM # $((h / 2 + 3)) ?" || fail "$label: no item $((h / 2 + 3))"
  settle
  expect_row $((h - 1)) "ITEM # $((h / 2 + 3)) ?"
  screen | grep -q '^ITEM # 1 ?' && fail "$label: row 1 did not scroll away"
  expect_layout "$label scrolled" "$w" "$h"
  # The function-key line on the bottom row, cut at the width, and off again.
  keys C-t
  local legend="" k
  for k in 1 2 3 4 5 6 7 8 9 10; do legend+=$(printf '%-8s' "$k"); done
  legend=$(echo "${legend:0:$w}" | sed 's/ *$//')
  expect_row "$h" "$legend"
  keys C-t
  expect_row "$h" ""
  # The end: below the last output, the settings as found.
  kill -TERM "$(program_pid)"
  expect_exit 143
  screen | grep -B1 -F "EXIT STATUS 143" | head -1 | grep -qxF "ITEM # $((h / 2 + 3)) ?" \
    || fail "$label: the shell's line does not follow the last output: $(screen | tail -4 | tr '\n' '|')"
  [ "$(pane_format '#{scroll_region_lower}')" = "$((h - 1))" ] || fail "$label: scroll region not reset"
}

session_at 100 30
session_at 60 20

# A change of size while the program runs: it keeps 80 by 25. Grown, the screen is
# the same in its first 24 rows and blank below; shrunk, each row is cut and the rows
# follow the cursor; back at 80 by 25, the screen is whole again.
start_program 80 25
pass_instructions
for i in $(seq 1 14); do type_line 1; done
wait_for_text "ITEM # 15 ?" || fail "no item 15"
settle
plain_screen > "$WORK/at80x25"

resize_to 100 30
plain_screen > "$WORK/at100x30"
{ cat "$WORK/at80x25"; printf '\n%.0s' 1 2 3 4 5; } | diff - "$WORK/at100x30" >&2 \
  || fail "grown to 100x30: the screen differs from the one at 80x25"
[ "$(pane_format '#{cursor_y} #{cursor_x} #{cursor_flag}')" = "23 12 1" ] \
  || fail "grown: cursor at [$(pane_format '#{cursor_y} #{cursor_x} #{cursor_flag}')]"
# A typed line still wraps at 80, and output still scrolls rows 1 to 24 only.
tmux -L "$SOCKET" send-keys -l "$(xs 90)"
settle
expect_row 23 "ITEM # 15 ? $(xs 68)"
expect_row 24 "$(xs 22)"
expect_row 25 ""
keys Escape
sleep 0.2
type_line 2
wait_for_text "ITEM # 16 ?" || fail "grown: no item 16"
settle
expect_row 24 "ITEM # 16 ?"
expect_row 22 "ITEM # 15 ? 2"
for i in 25 26 27 28 29 30; do expect_row "$i" ""; done
plain_screen > "$WORK/grown"

resize_to 60 20
# Rows 5 to 24 of the 80 by 25 screen (the cursor's row is the last shown), cut at 60.
sed -n 5,24p "$WORK/grown" | cut -c1-60 | sed 's/ *$//' | diff - <(plain_screen) >&2 \
  || fail "shrunk to 60x20: not the cut rows of the screen"
[ "$(pane_format '#{cursor_y} #{cursor_x}')" = "19 12" ] || fail "shrunk: cursor at [$(pane_format '#{cursor_y} #{cursor_x}')]"
type_line 3
wait_for_text "ITEM # 17 ?" || fail "shrunk: no item 17"
settle
expect_row 20 "ITEM # 17 ?"
expect_row 18 "ITEM # 16 ? 3"

resize_to 80 25
settle
# Item 17's two rows have scrolled the window by two since the copy of the grown screen.
sed -n 3,23p "$WORK/grown" | diff - <(plain_screen | head -21) >&2 || fail "back at 80x25: the upper rows differ"
expect_row 22 "ITEM # 16 ? 3"
expect_row 24 "ITEM # 17 ?"
expect_row 25 ""
type_line 4
wait_for_text "ITEM # 18 ?" || fail "back at 80x25: no item 18"
expect_row 22 "ITEM # 17 ? 4"
expect_row 24 "ITEM # 18 ?"
kill -TERM "$(program_pid)"
expect_exit 143
screen | grep -B1 -F "EXIT STATUS 143" | head -1 | grep -qxF "ITEM # 18 ?" \
  || fail "after the resizes the shell's line does not follow the last output: $(screen | tail -4 | tr '\n' '|')"


# A terminal of one row still gets a screen of a text row and the bottom row; it shows
# the text row, and nothing but the program's own text reaches it.
start_program 80 1
[ "$(plain_screen)" = "---------- Hit ENTER to continue ----------" ] \
  || fail "80x1: the first row is [$(plain_screen)]"
for i in 1 2 3 4; do keys Enter; done
wait_for_text "ITEM # 1 ?" || fail "80x1: no first item prompt"
type_line 3
wait_for_text "ITEM # 2 ?" || fail "80x1: no second item prompt"
tmux -L "$SOCKET" send-keys -l 12345
sleep 0.2
[ "$(plain_screen)" = "ITEM # 2 ? 12345" ] || fail "80x1: the row is [$(plain_screen)]"
kill -TERM "$(program_pid)"
for i in $(seq 1 50); do [ -s "$WORK/stty.after" ] && break; sleep 0.1; done
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "80x1: terminal settings not restored"

finish
