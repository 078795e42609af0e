#!/usr/bin/env bash
# scl90-form's command line, statuses, kept staff key, HTTPS and the wide listen (form_command_line_test.py).
source "$(dirname "$0")/lib.sh" "$1"
[ -x "$(dirname "$PROGRAM")/scl90-form" ] || { echo "SKIP: scl90-form is not built"; exit 0; }
timeout 120 /usr/bin/python3 "$HERE/form_command_line_test.py" "$PROGRAM" "$WORK" || fail "form command line (status $?)"
exit $((FAILURES > 0))
