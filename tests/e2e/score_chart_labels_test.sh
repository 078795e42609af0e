#!/usr/bin/env bash
# The labels of scl90-score's charts never overlap and never leave their chart, measured in
# headless Chromium through WebDriver over a table of adversarial inputs, on screen and as
# printed on A4 and on Letter (chart_label_boxes.py holds the cases and the measuring).
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
for need in /usr/bin/chromium /usr/bin/chromedriver; do
  [ -x "$need" ] || fail "$need is missing (bash tools/install-deps.sh --tests installs it)"
done
/usr/bin/python3 -c 'import selenium' 2> /dev/null || fail "python3-selenium is missing (bash tools/install-deps.sh --tests installs it)"
[ "$FAILURES" = 0 ] || { finish; exit 1; }
TMPDIR="$WORK" timeout 240 /usr/bin/python3 "$HERE/chart_label_boxes.py" "$SCORE" "$WORK" > "$WORK/result.txt" 2>&1 \
  || fail "chart labels: $(head -40 "$WORK/result.txt")"
finish
