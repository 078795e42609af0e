#!/usr/bin/env bash
# scl90-score's inputs and outputs end to end: response files, directories and
# standard input; CSV tables with quoted fields, a BOM, header variants, a
# missing and a doubled item column, 1 to 5 data; CSV and JSON output parsed
# back by Python's csv and json modules; errors, exit statuses and -o.
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
cd "$WORK"

mkdir files
sheet 1 > files/B
sheet 2 > files/A
sheet 3 > files/.hidden
sheet 4 > "files/=cmd"
sheet 0 > "files/say \"hi\", M$(printf '\x81')ller"
{ sheet 2 | head -89; } > short
sheet 2 | sed '12s/.*/ 5 \r/' > five

# A directory: its files sorted by name, hidden ones left out; and "-".
"$SCORE" --format=json files - < files/B > out.json 2> err.txt
status=$?
[ "$status" = 0 ] || fail "directory: status $status, $(cat err.txt)"
python3 - <<'PY' || fail "directory and standard input as JSON"
import json
rows = [json.loads(line) for line in open("out.json", encoding="utf-8")]
subjects = [r["subject"] for r in rows]
assert subjects == ["=cmd", "A", "B", 'say "hi", Müller', "-"], subjects
assert [r["source"] for r in rows][:3] == ["files/=cmd", "files/A", "files/B"], rows
assert rows[0]["GSI"] == 4 and rows[3]["PSDI"] is None and rows[3]["PST"] == 0, rows[3]
assert rows[1]["scales"]["HOS"] == {"n": 6, "items": 6, "total": 12, "mean": 2}, rows[1]["scales"]["HOS"]
assert rows[4]["scales"]["ADD"]["items"] == 7 and rows[4]["item15"] == 1
PY
# The hidden file (a response file whose code begins with ".") is left out with one warning
# that counts such files and says how to score one; a killed save's temporary and a draft of
# scl90-form are no such files. Named, it is scored.
[ "$(cat err.txt)" = 'scl90-score: files: warning: 1 file whose name begins with "." left out (.hidden); to score one, name it: scl90-score files/.hidden' ] ||
  fail "directory: the hidden file: [$(cat err.txt)]"
mkdir hidden && cp files/B hidden/B && cp files/B hidden/.Z && cp files/B hidden/.K && cp files/B hidden/.B.scl90.tmp &&
  cp files/B "hidden/.B.0123456789abcdef.scl90.tmp" && cp files/B "hidden/.scl90-form+x1" && mkdir hidden/.git
"$SCORE" --format=csv hidden > /dev/null 2> err.txt || fail "hidden files: status $?"
[ "$(cat err.txt)" = 'scl90-score: hidden: warning: 2 files whose names begin with "." left out (.K, ...); to score one, name it: scl90-score hidden/.K' ] ||
  fail "hidden files: [$(cat err.txt)]"
"$SCORE" --format=csv hidden/.K 2> err.txt | grep -q '^\.K,hidden/\.K,90,' || fail "a hidden file named: not scored: $(cat err.txt)"

# CSV output: formula guard and quoting, read back by a real CSV reader.
"$SCORE" files > out.csv 2> err.txt
python3 - <<'PY' || fail "CSV output"
import csv
raw = open("out.csv", "rb").read()
assert raw.count(b"\r\n") == 5 and raw.endswith(b"\r\n"), raw[:80]
rows = list(csv.reader(open("out.csv", newline="", encoding="utf-8")))
header = rows[0]
expected = ["subject", "source", "answered"]
for s in "SOM OC IS DEP ANX HOS PHOB PAR PSY ADD".split():
    expected += [s + "_n", s + "_total", s + "_mean"]
expected += ["GSI", "PST", "PSDI", "item15", "critical"]
assert header == expected, header
assert [r[0] for r in rows[1:]] == ["'=cmd", "A", "B", 'say "hi", Müller'], [r[0] for r in rows[1:]]
assert rows[4][header.index("PSDI")] == "" and rows[4][header.index("GSI")] == "0"
PY

# Errors: the source named, the others still scored, status 1.
"$SCORE" files/A short five missing files/B > out.csv 2> err.txt
status=$?
[ "$status" = 1 ] || fail "errors: status $status"
[ "$(wc -l < out.csv)" = 3 ] || fail "errors: $(wc -l < out.csv) lines of output, not a header and 2 subjects"
grep -qxF "scl90-score: short: Input past end of file: the file ends after 89 of 90 items" err.txt || fail "short file: $(cat err.txt)"
grep -qxF "scl90-score: missing: File not found" err.txt || fail "missing file: $(cat err.txt)"
grep -qF "scl90-score: five: subject five: item 12: value 5 is outside 0 to 4; the data look coded 1 to 5: score them with --from-1-5" err.txt \
  || fail "a 5: $(cat err.txt)"
"$SCORE" nothing-at-all > /dev/null 2>&1; [ $? = 1 ] || fail "a missing file alone is not status 1"
"$SCORE" > /dev/null 2> err.txt; [ $? = 2 ] || fail "no operand is not status 2"
grep -qF "Try 'scl90-score --help'" err.txt || fail "usage error without the hint"
"$SCORE" --help | grep -qF -- "--min-answered=PERCENT" || fail "--help lacks --min-answered"
"$SCORE" --version | grep -qE '^scl90-score [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version: $("$SCORE" --version)"

# A table: BOM, CR LF, quoted codes with commas and line ends, header variants,
# unanswered markers, a bad row among good ones.
python3 - <<'PY'
rows = []
header = ["Subject"] + ["SCL90_%02d" % i for i in range(1, 91)] + ["note"]
def row(code, values, note=""):
    return [code] + values + [note]
def q(f):
    return '"' + f.replace('"', '""') + '"' if any(c in f for c in ',"\r\n') else f
lines = [header,
         row("Smith, J", ["2"] * 90, "a note, quoted\nover two lines"),
         row("@SUM(1)", ["NA"] * 45 + ["."] * 5 + [""] * 5 + ["-9999"] * 5 + ["3"] * 30),
         row("bad", ["2"] * 89 + ["x"]),
         row("CASE9", ["1"] * 90)]
text = "\ufeff" + "\r\n".join(",".join(q(f) for f in r) for r in lines) + "\r\n"
open("table.csv", "w", encoding="utf-8", newline="").write(text)
# The same answers coded 1 to 5, headers item_1.., the subject column "code" last.
lines = [["item_%d" % i for i in range(1, 91)] + ["code"],
         ["3"] * 90 + ["P1"], ["5"] * 45 + ["1"] * 45 + ["P2"]]
open("onefive.csv", "w", newline="").write("\n".join(",".join(r) for r in lines) + "\n")
# A missing and a doubled item column.
lines = [["id"] + ["q%d" % i for i in range(1, 90)] + ["q5"], ["X"] + ["1"] * 90]
open("broken.csv", "w", newline="").write("\n".join(",".join(r) for r in lines) + "\n")
PY
"$SCORE" --format=json --csv table.csv > table.json 2> err.txt
status=$?
[ "$status" = 1 ] || fail "table: status $status"
grep -qxF 'scl90-score: table.csv:5: subject bad: item 90: "x" is not a number; not scored' err.txt || fail "table: $(cat err.txt)"
python3 - <<'PY' || fail "table as JSON"
import json
rows = [json.loads(line) for line in open("table.json", encoding="utf-8")]
assert [r["subject"] for r in rows] == ["Smith, J", "@SUM(1)", "CASE9"], rows
assert [r["source"] for r in rows] == ["table.csv:2", "table.csv:4", "table.csv:6"], [r["source"] for r in rows]
assert rows[1]["answered"] == 30 and rows[1]["item15"] is None, rows[1]
assert rows[2]["GSI"] == 1 and rows[0]["GSI"] == 2
PY

"$SCORE" --csv onefive.csv > onefive.out 2> err.txt; status=$?
[ "$status" = 1 ] || fail "1 to 5 data without the option: status $status"
[ "$(wc -l < onefive.out)" = 1 ] || fail "1 to 5 data without the option: rows scored: $(cat onefive.out)"
grep -qxF "scl90-score: onefive.csv: the answers look coded 1 to 5: 45 answers of 5 (the first at line 3, item 1) and none of 0; nothing of it is scored; give --from-1-5 if it is coded 1 to 5" err.txt \
  || fail "no hint: $(cat err.txt)"
"$SCORE" --from-1-5 --csv=onefive.csv > onefive.out 2> err.txt; status=$?
[ "$status" = 0 ] || fail "1 to 5 data with the option: status $status, $(cat err.txt)"
python3 -c '
import csv
rows = list(csv.DictReader(open("onefive.out", newline="")))
assert [r["subject"] for r in rows] == ["P1", "P2"] and rows[0]["GSI"] == "2" and rows[1]["GSI"] == "2", rows
' || fail "1 to 5 data scored wrong"

"$SCORE" --csv broken.csv > /dev/null 2> err.txt; status=$?
[ "$status" = 1 ] || fail "broken header: status $status"
grep -qxF 'scl90-score: broken.csv: the header does not name each of the 90 items once (columns "q"); no column for item 90; item 5 is in more than one column: "q5" (column 6) "q5" (column 91); table not read' err.txt \
  || fail "broken header: $(cat err.txt)"

# -o: the file appears whole; an output that cannot be made leaves nothing.
"$SCORE" -o result.csv files/A files/B 2> err.txt || fail "-o: status $?"
[ "$(wc -l < result.csv)" = 3 ] || fail "-o: $(wc -l < result.csv) lines"
ls -a | grep -q '^\.result' && fail "-o left a temporary file"
"$SCORE" -o nodir/result.csv files/A 2> err.txt; status=$?
[ "$status" = 1 ] || fail "-o into a missing directory: status $status"
grep -qxF "scl90-score: nodir/result.csv: Path not found" err.txt || fail "-o into a missing directory: $(cat err.txt)"
[ -e nodir ] && fail "-o made a directory"

# The key, and a damaged file that LOAD still reads: scored, with a warning.
"$SCORE" key > key.txt || fail "key: status $?"
grep -qE '^ADD +ADDITIONAL ITEMS +7 items: 19 44 59 60 64 66 89$' key.txt || fail "key: $(cat key.txt)"
grep -qE '^DEP +DEPRESSION +13 items: 5 14 15 20 22 26 29 30 31 32 54 71 79$' key.txt || fail "key: no DEP row"
sheet 2 | sed -e '3s/.*/3X\r/' -e '4s/.*/\r/' > damaged
"$SCORE" damaged > damaged.csv 2> err.txt || fail "damaged: status $?"
grep -qxF 'scl90-score: damaged: warning: item 3: "3X" is not a plain number; read as 3, as LOAD reads it' err.txt \
  || fail "damaged: $(cat err.txt)"
grep -qxF 'scl90-score: damaged: warning: item 4: an empty item is not a plain number; read as 0, as LOAD reads it' err.txt \
  || fail "damaged, empty line: $(cat err.txt)"
[ "$(wc -l < damaged.csv)" = 2 ] || fail "damaged: not scored"

# The table format on a terminal: bars, the item 15 mark, no control bytes of a name.
sheet 2 > "files/$(printf 'esc\x1b[2J')"
"$SCORE" --format=table files/A "files/$(printf 'esc\x1b[2J')" > table.txt 2> err.txt
grep -qF "SUBJECT A   (files/A)" table.txt || fail "table: no subject line"
grep -qF "item 15 (suicidal ideation): 2   <<< ENDORSED >>>" table.txt || fail "table: no item 15 mark"
grep -qF "██████████" table.txt || fail "table: no bars"
grep -q $'\e' table.txt && fail "table: an escape byte reached the output"

# --min-answered withholds every number that compares subjects: a scale below the share has
# no total and no mean, and below it over the 90 items there is no GSI, PST or PSDI; the
# answered counts stay. Cases: subject, answered items, the expected fields.
python3 - <<'PY'
hostility = [11, 24, 63, 67, 74, 81]
header = ["id"] + ["q%d" % i for i in range(1, 91)]
rows = [
    ["FULL"] + ["2"] * 90,                                                       # everything
    ["HOS2"] + ["" if i in hostility[2:] else "2" for i in range(1, 91)],        # 2 of 6 HOS: withheld
    ["HALF"] + ["3" if i <= 40 else "" for i in range(1, 91)],                   # 40 of 90: no indices
]
open("minimum.csv", "w").write("\n".join(",".join(r) for r in [header] + rows) + "\n")
PY
"$SCORE" --csv minimum.csv --min-answered=50 --format=csv > minimum.out 2> err.txt || fail "--min-answered: status $?"
"$SCORE" --csv minimum.csv --min-answered=50 --format=json > minimum.json 2> err.txt || fail "--min-answered json: status $?"
"$SCORE" --csv minimum.csv --min-answered=50 --format=table > minimum.txt 2> err.txt || fail "--min-answered table: status $?"
python3 - <<'PY' || fail "--min-answered withholds the comparing numbers"
import csv, json
rows = {r["subject"]: r for r in csv.DictReader(open("minimum.out", newline=""))}
cases = [
    ("FULL", {"HOS_n": "6", "HOS_total": "12", "HOS_mean": "2", "GSI": "2", "PST": "90", "PSDI": "2", "answered": "90"}),
    ("HOS2", {"HOS_n": "2", "HOS_total": "", "HOS_mean": "", "SOM_total": "24", "GSI": "2", "PST": "86", "answered": "86"}),
    ("HALF", {"SOM_n": "5", "SOM_total": "", "SOM_mean": "", "OC_n": "5", "OC_total": "15", "OC_mean": "3",
              "GSI": "", "PST": "", "PSDI": "", "answered": "40", "HOS_n": "2", "HOS_total": ""}),
]
for subject, fields in cases:
    for name, value in fields.items():
        assert rows[subject][name] == value, (subject, name, rows[subject][name], value)
objects = {o["subject"]: o for o in map(json.loads, open("minimum.json"))}
assert objects["HOS2"]["scales"]["HOS"] == {"n": 2, "items": 6, "total": None, "mean": None}, objects["HOS2"]["scales"]["HOS"]
assert (objects["HALF"]["GSI"], objects["HALF"]["PST"], objects["HALF"]["PSDI"]) == (None, None, None), objects["HALF"]
table = open("minimum.txt").read().split("SUBJECT ")
half = [t for t in table if t.startswith("HALF")][0]
assert "GSI n/a   PST n/a   PSDI n/a   answered 40 of 90" in half, half
assert "(too few answered)" in half, half
PY
# The HTML report's table and chart say "too few answered" of a scale with answers, never "no answers".
"$SCORE" --csv minimum.csv --min-answered=50 --format=html > minimum.html 2> err.txt || fail "--min-answered html: status $?"
python3 - <<'PY' || fail "--min-answered in the HTML report"
import re
page = open("minimum.html").read()
hos2 = page[page.index("HOS2"):page.index("HALF")]
gap = re.search(r'<text class="gap" data-scale="HOS"[^>]*>(.*?)</text>', hos2).group(1)
assert " ".join(re.findall(r">([^<]+)<", gap + "<")) == "too few answered", gap
assert "no answers" not in hos2 and "<td>too few answered</td>" in hos2, hos2[:300]
PY
# At the default 0 nothing is withheld: a scale without answers keeps its total 0.
"$SCORE" --csv minimum.csv --format=csv 2> /dev/null | python3 -c '
import csv, sys
rows = {r["subject"]: r for r in csv.DictReader(sys.stdin)}
assert rows["HALF"]["PST"] == "40" and rows["HALF"]["GSI"] == "3" and rows["HOS2"]["HOS_total"] == "4", rows["HALF"]
' || fail "--min-answered=0 withholds something"

finish
