#!/usr/bin/env bash
# scl90-score's commands end to end: compare of three administrations in every
# format (parsed back), verify with its exit statuses, and norms with their T
# columns and their errors (exit 2, nothing scored).
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
NORMS="$HERE/../../docs/example-norms-made-up.csv"
cd "$WORK"

sheet 3 > visit1
sheet 2 > visit2
sheet 1 11 -9999 24 -9999 63 -9999 67 -9999 74 -9999 81 -9999 > visit3   # HOS unanswered at the last

# compare in every format.
for format in csv json table html; do
  "$SCORE" compare --format=$format visit1 visit2 visit3 --norms "$NORMS" --group "made-up example" > compare.$format 2> err.txt
  status=$?
  [ "$status" = 0 ] || fail "compare --format=$format: status $status, $(cat err.txt)"
done
python3 - <<'PY' || fail "compare as CSV and JSON"
import csv, json, math
rows = list(csv.DictReader(open("compare.csv", newline="")))
assert [r["scale"] for r in rows] == "SOM OC IS DEP ANX HOS PHOB PAR PSY ADD GSI PST PSDI".split(), rows
som = rows[0]
assert (som["mean_1"], som["mean_2"], som["mean_3"], som["change"], som["direction"]) == ("3", "2", "1", "-2", "down"), som
# RCI = -2 / (0.45 * sqrt(2) * sqrt(1 - 0.86))
assert abs(float(som["RCI"]) - (-2 / (0.45 * math.sqrt(2) * math.sqrt(1 - 0.86)))) < 1e-4 and som["reliable"] == "yes", som
assert abs(float(som["T_1"]) - (50 + 10 * (3 - 0.5) / 0.45)) < 1e-3, som
hos = rows[5]
assert hos["mean_3"] == "" and hos["change"] == "" and hos["direction"] == "" and hos["RCI"] == "", hos
objects = [json.loads(line) for line in open("compare.json")]
assert [o["scale"] for o in objects] == [r["scale"] for r in rows]
assert objects[0]["means"] == [3, 2, 1] and objects[0]["reliable"] is True and objects[0]["sources"] == ["visit1", "visit2", "visit3"]
assert objects[5]["means"] == [3, 2, None] and objects[5]["RCI"] is None and objects[5]["direction"] is None
import xml.etree.ElementTree as ET
ET.parse("compare.html")
PY
/usr/bin/python3 -c '
import html5lib
html5lib.HTMLParser(strict=True).parse(open("compare.html", "rb").read())' || fail "compare as HTML is not valid HTML5"
tidy -q -e compare.html > tidy.txt 2>&1 || fail "compare as HTML, HTML Tidy: $(head -3 tidy.txt)"
# The table within 80 columns: the means and the change, then a block of the T-scores and the RCI.
grep -qE '^  SOM +3\.00 .* -2\.00  down$' compare.table || fail "compare table, means: $(cat compare.table)"
grep -qE '^  SOM +[0-9.]+ +[0-9.]+ +[0-9.]+ +-8\.40  improved$' compare.table || fail "compare table, T: $(cat compare.table)"
python3 -c 'import sys; sys.exit(max(len(l) for l in open("compare.table", encoding="utf-8").read().splitlines()) > 80)' || fail "compare table wider than 80 columns: $(cat compare.table)"
"$SCORE" compare visit1 > /dev/null 2>&1; [ $? = 2 ] || fail "compare of one file is not a usage error"
sheet 5 > visit5
"$SCORE" compare visit1 visit5 > out.txt 2> err.txt; status=$?
[ "$status" = 1 ] || fail "compare with a bad administration: status $status"
[ -s out.txt ] && fail "compare with a bad administration wrote output"

# verify: the exit status tells agreement, difference and a read error apart.
sheet 2 > entry1
sheet 2.0 > entry2
sheet 2 40 -9999 77 3 > entry3
{ sheet 2 | head -50; } > entry_short
"$SCORE" verify --format=table entry1 entry2 > same.txt; status=$?
[ "$status" = 0 ] || fail "verify of 2 and 2.0: status $status"
grep -qxF "The entries agree on all 90 items." same.txt || fail "verify same: $(cat same.txt)"
"$SCORE" verify --format=table entry1 entry3 > differ.txt; status=$?
[ "$status" = 1 ] || fail "verify of differing entries: status $status"
grep -qxF "  item 40: 2  |  unanswered" differ.txt || fail "verify: no item 40 line: $(cat differ.txt)"
grep -qxF "The entries differ at 2 of 90 items." differ.txt || fail "verify: no summary: $(cat differ.txt)"
"$SCORE" verify --format=json entry1 entry3 > differ.json
python3 -c '
import json
rows = [json.loads(l) for l in open("differ.json")]
assert rows == [{"item": 40, "first": 2, "second": None}, {"item": 77, "first": 2, "second": 3}], rows
' || fail "verify as JSON"
"$SCORE" verify entry1 entry_short > /dev/null 2> err.txt; status=$?
[ "$status" = 2 ] || fail "verify of a short file: status $status"
grep -qF "entry_short: Input past end of file" err.txt || fail "verify short: $(cat err.txt)"
# One file given twice (by another path, through a link, as two tables, on standard input) always
# agrees with itself: a usage error before anything is read, never "The entries agree".
ln -sf entry1 entry_link
for run in "entry1 entry1" "entry1 ./entry_link" "--csv entry1 --csv ./entry1" "entry1 -"; do
  # shellcheck disable=SC2086
  "$SCORE" verify $run < entry1 > out.txt 2> err.txt; status=$?
  second=${run##* }; first=${run#--csv }; first=${first%% *}
  [ "$status" = 2 ] && [ ! -s out.txt ] || fail "verify $run: status $status, [$(cat out.txt)]"
  grep -qxF "scl90-score: '$first' and '$second' are the same file, which agrees with itself: verify compares two entries of one form, each in a file of its own" err.txt ||
    fail "verify $run: said [$(cat err.txt)]"
done
# An -o that is a directory is named as one, before anything is read.
mkdir -p outdir
"$SCORE" entry1 -o outdir > /dev/null 2> err.txt; status=$?
[ "$status" = 2 ] && grep -qxF "scl90-score: the output 'outdir' is a directory: give -o a file name, such as outdir/scores.csv" err.txt ||
  fail "-o a directory: status $status, [$(cat err.txt)]"

# norms: T columns; a fault in the norms file scores nothing and exits 2.
"$SCORE" --norms "$NORMS" --group "made-up example" visit1 > t.csv || fail "norms: status $?"
python3 -c '
import csv
rows = list(csv.DictReader(open("t.csv", newline="")))
assert "SOM_T" in rows[0] and "GSI_T" in rows[0] and "ADD_T" in rows[0], rows[0].keys()
assert abs(float(rows[0]["SOM_T"]) - (50 + 10 * (3 - 0.5) / 0.45)) < 1e-3, rows[0]["SOM_T"]
assert abs(float(rows[0]["GSI_T"]) - (50 + 10 * (3 - 0.45) / 0.4)) < 1e-3
' || fail "norms: T columns"
printf 'group,scale,mean,sd\nA,SOM,1,0\n' > badnorms.csv
"$SCORE" --norms badnorms.csv --group A -o out.csv visit1 > stdout.txt 2> err.txt; status=$?
[ "$status" = 2 ] || fail "bad norms: status $status"
grep -qxF "scl90-score: badnorms.csv:2: the sd 0 is not above 0" err.txt || fail "bad norms: $(cat err.txt)"
[ -e out.csv ] && fail "bad norms: an output file was written"
[ -s stdout.txt ] && fail "bad norms: something was scored"
# A directory given as the norms file is named as one, read for one group or for several.
{ printf 'id,sex'; for i in $(seq 90); do printf ',%d' "$i"; done; printf '\nS1,f'
  for i in $(seq 90); do printf ',1'; done; printf '\n'; } > sexes.csv
for run in "--group=A visit1" "--group-by=sex --csv=sexes.csv" "compare --clinical=A --normal=B visit1 visit1"; do
  # shellcheck disable=SC2086
  "$SCORE" --norms=outdir $run > stdout.txt 2> err.txt; status=$?
  [ "$status" = 2 ] && [ ! -s stdout.txt ] || fail "--norms a directory, $run: status $status"
  [ "$(cat err.txt)" = "scl90-score: outdir: a directory, not a norms file; give --norms a file of group,scale,mean,sd rows" ] ||
    fail "--norms a directory, $run: said [$(cat err.txt)]"
done
"$SCORE" --norms "$NORMS" --group nobody visit1 > stdout.txt 2> err.txt; status=$?
[ "$status" = 2 ] || fail "missing group: status $status"
grep -qF 'no group "nobody"' err.txt || fail "missing group: $(cat err.txt)"

finish
