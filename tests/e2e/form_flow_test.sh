#!/usr/bin/env bash
# scl90-form's staff and patient flow over HTTP on loopback (form_flow_test.py).
source "$(dirname "$0")/lib.sh" "$1"
[ -x "$(dirname "$PROGRAM")/scl90-form" ] || { echo "SKIP: scl90-form is not built"; exit 0; }
timeout 180 /usr/bin/python3 "$HERE/form_flow_test.py" "$PROGRAM" "$WORK" || fail "form flow (status $?)"
exit $((FAILURES > 0))
