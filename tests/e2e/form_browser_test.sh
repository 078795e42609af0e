#!/usr/bin/env bash
# scl90-form in headless Chromium through chromium-driver and selenium, with axe-core
# (form_browser_test.py).
source "$(dirname "$0")/lib.sh" "$1"
[ -x "$(dirname "$PROGRAM")/scl90-form" ] || { echo "SKIP: scl90-form is not built"; exit 0; }
TMPDIR="$WORK" timeout 240 /usr/bin/python3 "$HERE/form_browser_test.py" "$PROGRAM" "$WORK" || fail "form in the browser (status $?)"
exit $((FAILURES > 0))
