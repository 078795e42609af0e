#!/usr/bin/env bash
# scl90-form against floods of header lines, slow clients, guessers and one address's many
# connections, on loopback (form_hostile_test.py).
source "$(dirname "$0")/lib.sh" "$1"
[ -x "$(dirname "$PROGRAM")/scl90-form" ] || { echo "SKIP: scl90-form is not built"; exit 0; }
timeout 180 /usr/bin/python3 "$HERE/form_hostile_test.py" "$PROGRAM" "$WORK" || fail "form hostile clients (status $?)"
exit $((FAILURES > 0))
