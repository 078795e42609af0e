#!/usr/bin/env bash
# A tablet of the waiting room in headless Chromium, shared by patients and staff
# (form_shared_tablet_test.py).
source "$(dirname "$0")/lib.sh" "$1"
[ -x "$(dirname "$PROGRAM")/scl90-form" ] || { echo "SKIP: scl90-form is not built"; exit 0; }
TMPDIR="$WORK" timeout 240 /usr/bin/python3 "$HERE/form_shared_tablet_test.py" "$PROGRAM" "$WORK" || fail "a shared tablet (status $?)"
exit $((FAILURES > 0))
