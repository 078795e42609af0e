#!/usr/bin/env bash
# scl90-form's staff pages, the link page and the profile at 390 px in headless Chromium through
# chromium-driver: no sideways scrolling (form_staff_narrow_test.py).
source "$(dirname "$0")/lib.sh" "$1"
[ -x "$(dirname "$PROGRAM")/scl90-form" ] || { echo "SKIP: scl90-form is not built"; exit 0; }
TMPDIR="$WORK" timeout 120 /usr/bin/python3 "$HERE/form_staff_narrow_test.py" "$PROGRAM" "$WORK" \
  || fail "staff pages at 390 px (status $?)"
exit $((FAILURES > 0))
