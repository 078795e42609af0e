#!/usr/bin/env bash
# A terminal whose type cannot move the cursor (TERM dumb, unknown, or unset) gets
# the plain transcript, as an output that is no terminal does: no escape sequence
# reaches it, each row on a line of its own, and the keys still work.
source "$(dirname "$0")/lib.sh" "$1"
SOCKET="scl90-plain-term-$$"

# name | how TERM is set for the program
CASES='
TERM=dumb|env TERM=dumb
TERM=unknown|env TERM=unknown
TERM unset|env -u TERM
'
while IFS='|' read -r name environment; do
  [ -n "$name" ] || continue
  tmux -L "$SOCKET" kill-server 2>/dev/null && sleep 0.1
  rm -f "$WORK/bytes" "$WORK/stty.before" "$WORK/stty.after"
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
    "until [ -e go ]; do sleep 0.02; done; stty -g > stty.before; $environment '$PROGRAM'; s=\$?; stty -g > stty.after; echo \"EXIT STATUS \$s\"; sleep 600"
  rm -f "$WORK/go"
  tmux -L "$SOCKET" pipe-pane "cat > '$WORK/bytes'"
  touch "$WORK/go"
  wait_for_text "SCL-90 SCORING PROGRAM" || { fail "$name: the program did not start"; continue; }
  pass_instructions
  type_line 3
  wait_for_text "ITEM # 2 ?" || fail "$name: the answer was not taken: $(screen | tr '\n' '|')"
  # Each row from column 1: the terminal's own line ends are kept.
  screen | grep -qx "ITEM # 1 ? 3 *" && screen | grep -qx "ITEM # 2 ? *" \
    || fail "$name: the rows do not start at column 1: $(screen | tr '\n' '|')"
  kill -TERM "$(program_pid)"
  expect_exit 143
  grep -aq $'\x1b' "$WORK/bytes" && fail "$name: escape sequences reached the terminal: $(grep -ao $'\x1b[^a-zA-Z]*[a-zA-Z]' "$WORK/bytes" | head -3 | tr -d '\033' | tr '\n' ' ')"
  [ -s "$WORK/bytes" ] || fail "$name: nothing recorded"
done <<< "$CASES"

finish
