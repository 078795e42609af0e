#!/usr/bin/env bash
# The command line: --help and --version print and exit 0 without starting a session; any other
# argument is a usage error (two lines on standard error, status 2); no argument starts the program.
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"
VERSION=$(sed -n 's/.*PROGRAM_VERSION = "\(.*\)";/\1/p' "$(dirname "$PROGRAM")/generated/version.h")
[ -n "$VERSION" ] || fail "no version in the generated header"

# Runs the program with the arguments given, standard input closed to the terminal's keys.
run() { "$PROGRAM" "$@" < /dev/null > out.txt 2> err.txt; echo $? > status.txt; }

run --version
[ "$(cat status.txt)" = 0 ] || fail "--version: status $(cat status.txt)"
[ "$(cat out.txt)" = "scl90 $VERSION" ] || fail "--version printed [$(cat out.txt)]"
[ -s err.txt ] && fail "--version wrote to standard error"

run --help
[ "$(cat status.txt)" = 0 ] || fail "--help: status $(cat status.txt)"
head -1 out.txt | grep -qx 'Usage: scl90 \[--help | --version\]' || fail "--help: no usage line: $(head -1 out.txt)"
for text in '--help' '--version' 'man scl90' '# marks it unanswered' 'current directory'; do
  grep -qF -- "$text" out.txt || fail "--help lacks [$text]"
done
[ "$(awk 'length > 80' out.txt)" = "" ] || fail "--help has lines over 80 columns"
[ -s err.txt ] && fail "--help wrote to standard error"
grep -q $'\e' out.txt && fail "--help wrote escape sequences"

# The usage errors, each argument with its message: in usage_errors_test.sh, beside the companions'.
# An empty argument is an argument too.
run ""
[ "$(cat status.txt)" = 2 ] || fail "empty argument: status $(cat status.txt)"
[ "$(sed -n 1p err.txt)" = "scl90: extra operand ''" ] || fail "empty argument: [$(sed -n 1p err.txt)]"
# It started no session: nothing was saved or left in the directory.
[ "$(ls -A | sort | tr '\n' ' ')" = "err.txt out.txt printed status.txt " ] || fail "files left: $(ls -A)"

# Output that cannot be written is not success.
"$PROGRAM" --version > /dev/full 2> err.txt
status=$?
[ "$status" = 1 ] || fail "--version to a full device: status $status"
[ "$(cat err.txt)" = "scl90: write error" ] || fail "--version to a full device: [$(cat err.txt)]"

# No argument: the session starts as ever.
printf '\n\n\n\n$\nCASE1\nn\nn\n\n\n\n\n\n\n\n\n\nn\n' | "$PROGRAM" > session.txt 2> err.txt
status=$?
[ "$status" = 0 ] || fail "session: status $status"
grep -qF 'SUBJECT = CASE1' session.txt || fail "session: no report"
[ -f CASE1 ] || fail "session: nothing saved"

# In a terminal: the text appears and the terminal is not touched (no raw mode, no clearing).
tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
  "stty -g > stty.before; echo before; '$PROGRAM' --bad; echo \"EXIT STATUS \$?\"; stty -g > stty.after; sleep 600"
wait_for_text "EXIT STATUS" || fail "terminal: the program did not end"
[ "$(row 1)" = "before" ] || fail "terminal: the screen was cleared: [$(row 1)]"
[ "$(row 2)" = "scl90: unrecognized option '--bad'" ] || fail "terminal: row 2 [$(row 2)]"
expect_screen_has "EXIT STATUS 2"
cmp -s stty.before stty.after || fail "terminal settings changed"

finish
