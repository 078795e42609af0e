# Helpers for end-to-end tests: the program in a private tmux server at 80 by 25,
# or fed through a pipe. Source it with the program's path as $1.
set -u

PROGRAM=$(readlink -f "$1")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=$(mktemp -d)
SOCKET="scl90-test-$$"
FAILURES=0
export LP_RECORD_DIR="$WORK/printed"
mkdir -p "$LP_RECORD_DIR"

cleanup() {
  tmux -L "$SOCKET" kill-server 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}

# A response file as scl90 saves it, on standard output: 90 lines of VALUE (" 2 " and CR LF,
# "-9999 " and CR LF), the items given holding their own values.
sheet() { # sheet VALUE [ITEM VALUE]...
  local values=() i
  for i in $(seq 1 90); do values[i]=$1; done
  shift
  while [ $# -ge 2 ]; do values[$1]=$2; shift 2; done
  for i in $(seq 1 90); do
    case ${values[i]} in
      -*) printf '%s \r\n' "${values[i]}" ;;
      *) printf ' %s \r\n' "${values[i]}" ;;
    esac
  done
}

# Starts the program in tmux in the work directory, with the stand-in lp first on PATH,
# on a terminal of 80 by 25 or of the columns and rows given.
start_program() { # start_program [columns rows]
  local columns=${1:-80} rows=${2:-25}
  tmux -L "$SOCKET" kill-server 2>/dev/null && sleep 0.2
  rm -f "$WORK/stty.before" "$WORK/stty.after"
  tmux -L "$SOCKET" -f /dev/null new-session -d -x "$columns" -y "$rows" -c "$WORK" \
    "stty -g > '$WORK/stty.before'; env PATH='$HERE/../support:$PATH' LP_RECORD_DIR='$LP_RECORD_DIR' '$PROGRAM'; s=\$?; stty -g > '$WORK/stty.after'; echo \"EXIT STATUS \$s\"; sleep 600"
  tmux -L "$SOCKET" set-option -g remain-on-exit on >/dev/null
  # The first screen's last line: on a terminal of a few rows it is the one left to see.
  wait_for_text "Hit ENTER to continue" || fail "${columns}x$rows: the program did not start"
}

# The screen as it stands, one line per row.
screen() { tmux -L "$SOCKET" capture-pane -p 2>/dev/null; }

# A value of the pane that tmux reports by its format name, e.g. #{cursor_flag}.
pane_format() { tmux -L "$SOCKET" display-message -p "$1"; }

# One row of the screen (1-based), trailing blanks kept as tmux gives them.
row() { screen | sed -n "${1}p"; }

# Types keys: arguments as tmux send-keys takes them.
keys() { tmux -L "$SOCKET" send-keys "$@"; sleep 0.05; }

# Types a line of text literally and Enter.
type_line() {
  tmux -L "$SOCKET" send-keys -l -- "$1"
  tmux -L "$SOCKET" send-keys Enter
  sleep 0.05
}

# Waits until the screen shows a text (a fixed string), up to 5 seconds.
wait_for_text() {
  local i
  for i in $(seq 1 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}

# Waits until the screen stops changing.
settle() {
  local before after i
  before=$(screen)
  for i in $(seq 1 40); do
    sleep 0.05
    after=$(screen)
    [ "$after" = "$before" ] && return 0
    before=$after
  done
}

# Checks that a row of the screen reads exactly as expected (trailing blanks
# ignored), giving the program up to 3 seconds to get there.
expect_row() {
  local n=$1 expected=$2 actual i
  for i in $(seq 1 60); do
    actual=$(row "$n" | sed 's/ *$//')
    [ "$actual" = "$expected" ] && return 0
    sleep 0.05
  done
  fail "row $n: expected [$expected] got [$actual]"
}

# Checks that the screen holds a text somewhere.
expect_screen_has() {
  screen | grep -qF -- "$1" || { fail "screen lacks [$1]"; screen >&2; }
}

finish() {
  if [ "$FAILURES" -gt 0 ]; then
    echo "$FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "ok"
}

# Passes the four instruction screens.
pass_instructions() {
  local i
  for i in 1 2 3 4; do keys Enter; done
  wait_for_text "ITEM # 1 ?" || fail "no first item prompt"
}

# Line n of a saved response file, without its CR LF.
saved_line() { sed -n "${2}p" "$WORK/$1" | tr -d '\r'; }

# Waits for the program to end; checks its exit status and that the terminal
# settings are those it found.
expect_exit() {
  wait_for_text "EXIT STATUS" || { fail "the program did not end"; return; }
  expect_screen_has "EXIT STATUS $1"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal settings not restored"
}

# The process id of the program running in this test's tmux pane (a child of the
# pane's shell), not that of another test running beside it.
program_pid() { pgrep -P "$(tmux -L "$SOCKET" display-message -p '#{pane_pid}')" -f -x "$PROGRAM"; }

# Presses a key at the key wait of an ending, after its pause has passed
# (keys typed during the pause are discarded).
answer_key_wait() {
  wait_for_text "Hit any key to return to system" || fail "no key wait"
  sleep 0.6
  keys "$1"
}
