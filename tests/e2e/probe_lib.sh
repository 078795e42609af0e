# Helpers for the tests that run a probe program (built next to scl90) in a
# private tmux server: keys go in with send-keys, the screen comes back with
# capture-pane. Source it with scl90's path and the probe's name.
set -u
probe="$(dirname "$1")/$2"
if [ ! -x "$probe" ]; then
  echo "FAIL: no $2 next to $1"
  exit 1
fi
work=$(mktemp -d)
run=0
server_prefix="scl90-$2-$$"
server="$server_prefix-$run"
tmx() { tmux -L "$server" "$@"; }
cleanup() { tmx kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
screen() { tmx capture-pane -p -t probe 2>/dev/null; }
row() { screen | sed -n "${1}p"; }
cursor() { tmx display -p -t probe '#{cursor_y} #{cursor_x} #{cursor_flag}'; }

# Waits until the screen shows a text, up to about 5 seconds.
wait_for() {
  for _ in $(seq 50); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed '$1'"
  screen
  return 1
}

# A fresh tmux server for the next start of the probe.
next_server() {
  tmx kill-server 2>/dev/null
  run=$((run + 1))
  server="$server_prefix-$run"
}
