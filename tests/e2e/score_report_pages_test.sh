#!/usr/bin/env bash
# scl90-score's HTML reports printed by headless Chromium through WebDriver on A4 and on US
# Letter and read back with poppler's pdfinfo and pdftotext: the pages of each report kind, the
# head of every page (instrument, patient, "page N of M"), the title and the dates, and no table
# on another page than its heading (report_pages.py holds the cases and the reading).
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
for need in /usr/bin/chromium /usr/bin/chromedriver /usr/bin/pdfinfo /usr/bin/pdftotext; do
  [ -x "$need" ] || fail "$need is missing (bash tools/install-deps.sh --tests installs it)"
done
/usr/bin/python3 -c 'import selenium' 2> /dev/null || fail "python3-selenium is missing (bash tools/install-deps.sh --tests installs it)"
[ "$FAILURES" = 0 ] || { finish; exit 1; }
TMPDIR="$WORK" timeout 240 /usr/bin/python3 "$HERE/report_pages.py" "$SCORE" "$WORK" > "$WORK/result.txt" 2>&1 \
  || fail "printed reports: $(head -40 "$WORK/result.txt")"
finish
