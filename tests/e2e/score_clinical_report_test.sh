#!/usr/bin/env bash
# scl90-score's clinical report end to end: the critical items and the 90 answers in CSV,
# JSON and HTML against a fixture; compare with labels in every format; the cut-off between a
# clinical and a normal group and the categories of change for a worked case.
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
cd "$WORK"

# The fixture: item i answered i mod 5, item 3 unanswered, item 15 at 2, item 63 at 1, item 90 at 0.
python3 - <<'PY'
values = [str(i % 5) for i in range(1, 91)]
values[2] = "-9999"
values[14], values[62], values[89] = "2", "1", "0"
values[40] = "2.5"
open("FIXTURE", "w", newline="").write("".join(" %s \r\n" % v for v in values))
PY
"$SCORE" --critical=90,63,3,15,63 --with-items --format=csv FIXTURE > out.csv 2> err.txt || fail "csv: $(cat err.txt)"
"$SCORE" --critical=90,63,3,15,63 --with-items --format=json FIXTURE > out.json 2> err.txt || fail "json: $(cat err.txt)"
"$SCORE" --critical=90,63,3,15 --with-items --format=html FIXTURE > out.html 2> err.txt || fail "html: $(cat err.txt)"
"$SCORE" --format=csv FIXTURE > plain.csv 2> err.txt || fail "plain csv: $(cat err.txt)"
python3 - <<'PY' || fail "critical items and answers"
import csv, json, xml.etree.ElementTree as ET
expected = [None if i == 3 else 2.5 if i == 41 else 2 if i == 15 else 1 if i == 63 else 0 if i == 90 else i % 5
            for i in range(1, 91)]
row = next(csv.DictReader(open("out.csv", newline="")))
assert row["critical"] == "15=2 63=1", row["critical"]
assert row["item15"] == "2"
header = next(csv.reader(open("out.csv", newline="")))
assert header[-91:] == ["critical"] + ["i%d" % i for i in range(1, 91)], header[-91:]
assert [row["i%d" % i] for i in range(1, 91)] == ["" if v is None else "%g" % v for v in expected]
plain = next(csv.DictReader(open("plain.csv", newline="")))
assert plain["critical"] == "15=2" and "i1" not in plain, "the default list is item 15 alone, no answers"
obj = json.loads(open("out.json").read())
assert obj["critical"] == [{"item": 15, "value": 2}, {"item": 63, "value": 1}], obj["critical"]
assert obj["answers"] == expected, obj["answers"]
assert obj["scales"]["SOM"]["items"] == 12
page = ET.parse("out.html").getroot()
text = lambda e: "".join(e.itertext())
# One list of the endorsed critical items, item 15 in it with what it asks about; no box of its own.
boxes = [text(p) for p in page.iter("p") if "critical" in (p.get("class") or "").split()]
assert boxes == ["Critical items endorsed: item 15 (suicidal ideation): 2, item 63: 1"], boxes
assert not [p for p in page.iter("p") if p.get("class") == "item15-endorsed"], "a box of item 15 beside the list"
cells = {int(td.get("data-item")): text(td) for td in page.iter("td") if td.get("data-item")}
assert sorted(cells) == list(range(1, 91)), sorted(cells)
assert cells[3] == "3: -" and cells[41] == "41: 2.5" and cells[15] == "15: 2", (cells[3], cells[41], cells[15])
grid = next(t for t in page.iter("table") if t.get("class") == "answers")
rows = {tr.find("th").text: [int(td.get("data-item")) for td in tr.findall("td")] for tr in grid.iter("tr")}
assert rows["HOS"] == [11, 24, 63, 67, 74, 81] and rows["ADD"] == [19, 44, 59, 60, 64, 66, 89], rows
PY
# The same columns in an SPSS file, read back by readstat.
"$SCORE" --critical=90,63,3,15 --with-items -o out.sav FIXTURE 2> err.txt || fail "sav: $(cat err.txt)"
readstat out.sav out-sav.csv > /dev/null 2>&1 || fail "readstat cannot read the sav file"
python3 - <<'PY' || fail "critical items and answers in the sav file"
import csv
ours = next(csv.DictReader(open("out.csv", newline="")))
theirs = next(csv.DictReader(open("out-sav.csv", newline="")))
assert theirs["critical"] == "15=2 63=1", theirs["critical"]
for i in range(1, 91):
    a, b = ours["i%d" % i], theirs["i%d" % i]
    assert (a == b == "") or float(a) == float(b), (i, a, b)
PY
"$SCORE" --critical=0 FIXTURE > /dev/null 2>&1; [ $? = 2 ] || fail "--critical=0 is not a usage error"
"$SCORE" --critical=91 FIXTURE > /dev/null 2>&1; [ $? = 2 ] || fail "--critical=91 is not a usage error"
"$SCORE" --critical=1.5 FIXTURE > /dev/null 2>&1; [ $? = 2 ] || fail "--critical=1.5 is not a usage error"

# A worked case of clinically significant change. The normal group: mean 0.4, SD 0.3; the
# clinical group: mean 1.6, SD 0.6, reliability 0.9. c = (0.3 * 1.6 + 0.6 * 0.4) / 0.9 = 0.8;
# the RCI divides by 0.6 * sqrt(2) * sqrt(0.1) = 0.268328. From 1.8 everywhere, the last visit:
# SOM 0.7 (RCI -4.10, below c: recovered), OC 0.9 (RCI -3.35, above c: improved), IS 1.4 (RCI -1.49:
# unchanged), DEP 2.4 (RCI 2.24: deteriorated), the others 1.8.
python3 - <<'PY'
key = {"SOM": [1,4,12,27,40,42,48,49,52,53,56,58], "OC": [3,9,10,28,38,45,46,51,55,65],
       "IS": [6,21,34,36,37,41,61,69,73], "DEP": [5,14,15,20,22,26,29,30,31,32,54,71,79]}
def sheet(name, means):
    values = [1.8] * 90
    for scale, mean in means.items():
        for item in key[scale]:
            values[item - 1] = mean
    open(name, "w", newline="").write("".join(" %g \r\n" % v for v in values))
sheet("intake", {})
sheet("middle", {"SOM": 1.0})
sheet("last", {"SOM": 0.7, "OC": 0.9, "IS": 1.4, "DEP": 2.4})
with open("norms.csv", "w") as f:
    f.write("group,scale,mean,sd,reliability\n")
    for scale in "SOM OC IS DEP ANX HOS PHOB PAR PSY GSI".split():
        f.write("normal,%s,0.4,0.3,0.85\nclinical,%s,1.6,0.6,0.9\n" % (scale, scale))
PY
CLINICAL=(--norms norms.csv --clinical=clinical --normal=normal)
for format in csv json table html; do
  "$SCORE" compare --format=$format --labels="2026-01-05,week 6,week 12" "${CLINICAL[@]}" intake middle last \
    > compare.$format 2> err.txt || fail "compare --format=$format: status $?, $(cat err.txt)"
done
python3 - <<'PY' || fail "compare with labels and a cut-off"
import csv, json, math, xml.etree.ElementTree as ET
se = 0.6 * math.sqrt(2) * math.sqrt(0.1)
rows = {r["scale"]: r for r in csv.DictReader(open("compare.csv", newline=""))}
header = next(csv.reader(open("compare.csv", newline="")))
assert header[:4] == ["scale", "mean_2026-01-05", "mean_week 6", "mean_week 12"], header
cases = {"SOM": (0.7, "recovered"), "OC": (0.9, "improved"), "IS": (1.4, "unchanged"),
         "DEP": (2.4, "deteriorated"), "ANX": (1.8, "unchanged")}
for scale, (last, category) in cases.items():
    r = rows[scale]
    assert r["category"] == category, (scale, r)
    assert abs(float(r["cutoff"]) - 0.8) < 1e-6, r
    assert abs(float(r["RCI"]) - (last - 1.8) / se) < 1e-4, (scale, r["RCI"], (last - 1.8) / se)
    # The T-scores against the normal group, as no --group was given.
    assert abs(float(r["T_week 12"]) - (50 + 10 * (last - 0.4) / 0.3)) < 1e-3, r
assert rows["PST"]["category"] == "" and rows["PST"]["cutoff"] == "", rows["PST"]
lines = {o["scale"]: o for o in map(json.loads, open("compare.json"))}
assert lines["SOM"]["labels"] == ["2026-01-05", "week 6", "week 12"] and lines["SOM"]["sources"] == ["intake", "middle", "last"]
assert lines["SOM"]["category"] == "recovered" and abs(lines["SOM"]["cutoff"] - 0.8) < 1e-6
assert lines["PSDI"]["category"] is None and lines["PSDI"]["cutoff"] is None and "subject" not in lines["SOM"]
table = open("compare.table").read().splitlines()
words = {line.split()[0]: line for line in table if line[:2] == "  " and line.split() and line.split()[0] in cases}
assert words["SOM"].split()[-2] == "recovered" and "no reliable change" in words["IS"] and " worse " in words["DEP"], words
assert "  1 (baseline): 2026-01-05  (intake)" in table, table[:3]
page = ET.parse("compare.html").getroot()
cut = [l for l in page.iter("{http://www.w3.org/2000/svg}line") if l.get("class") == "cutoff" and l.get("data-scale")]
assert [(l.get("data-scale"), l.get("data-value")) for l in cut] == [(s, "0.80") for s in "SOM OC IS DEP ANX HOS PHOB PAR PSY".split()], cut
cells = ["".join(td.itertext()) for tr in page.iter("tr") for td in tr.findall("td")]
assert "recovered" in cells and "worse" in cells and "no reliable change" in cells and "improved" in cells, cells
PY
for bad in "--clinical=clinical" "--normal=normal" "--clinical=clinical --normal=normal"; do
  # shellcheck disable=SC2086
  "$SCORE" compare $bad intake last > /dev/null 2>&1; [ $? = 2 ] || fail "compare $bad is not a usage error"
done
"$SCORE" compare --labels=a,,c intake middle last > /dev/null 2>&1; [ $? = 2 ] || fail "an empty label is taken"
"$SCORE" compare --labels=a,b intake middle last > /dev/null 2> err.txt; [ $? = 2 ] || fail "too few labels"
grep -qF -- "--labels gives 2 labels for 3 administrations" err.txt || fail "the labels message: $(cat err.txt)"
"$SCORE" compare --norms norms.csv --clinical=clinical --normal=nobody intake last > /dev/null 2> err.txt
[ $? = 2 ] || fail "a normal group not in the file is not refused"

# A long table, one row per visit: three subjects interleaved, their visits out of order; dates
# and numbers order by value (9 before 10 before 100), other text in natural order (J4 before
# J14: as text, J7 was the last visit of J0 J4 J7 J14 J21). Each row's answers are
# all its GSI, so that the order can be read back from the means.
python3 - <<'PY'
rows = [("P2", "2026-03-01", 3), ("P1", "2026-02-10", 2), ("P3", "10", 1.5), ("P1", "2026-01-05", 1),
        ("P2", "2025-12-24", 0.5), ("P3", "100", 2.5), ("P3", "9", 0.5), ("P4", "week b", 2), ("P4", "week a", 1),
        ("P5", "2026-01-01", 4), ("P6", "J0", 0.5), ("P6", "J14", 2), ("P6", "J4", 1), ("P6", "J21", 2.5),
        ("P6", "J7", 1.5)]
with open("visits.csv", "w", newline="") as f:
    f.write("patient,when," + ",".join("q%d" % i for i in range(1, 91)) + "\r\n")
    for patient, when, value in rows:
        f.write("%s,%s,%s\r\n" % (patient, when, ",".join(["%g" % value] * 90)))
PY
for format in json csv table html; do
  "$SCORE" compare --format=$format --table=visits.csv --id=patient --order=when > long.$format 2> long-err.txt \
    || fail "compare --table --format=$format: status $?, $(cat long-err.txt)"
done
grep -qF "P5 has one administration: nothing to compare" long-err.txt || fail "a subject of one row: $(cat long-err.txt)"
python3 - <<'PY' || fail "compare of a long table"
import csv, json, xml.etree.ElementTree as ET
gsi = [json.loads(l) for l in open("long.json") if json.loads(l)["scale"] == "GSI"]
got = [(o["subject"], o["labels"], o["means"]) for o in gsi]
assert got == [("P2", ["2025-12-24", "2026-03-01"], [0.5, 3]), ("P1", ["2026-01-05", "2026-02-10"], [1, 2]),
               ("P3", ["9", "10", "100"], [0.5, 1.5, 2.5]), ("P4", ["week a", "week b"], [1, 2]),
               ("P6", ["J0", "J4", "J7", "J14", "J21"], [0.5, 1, 1.5, 2, 2.5])], got
assert gsi[0]["sources"] == ["visits.csv:6", "visits.csv:2"], gsi[0]["sources"]
rows = [r for r in csv.DictReader(open("long.csv", newline="")) if r["scale"] == "GSI"]
assert [(r["subject"], r["label_1"], r["label_3"], r["mean_1"], r["mean_3"]) for r in rows] == [
    ("P2", "2025-12-24", "", "0.5", ""), ("P1", "2026-01-05", "", "1", ""), ("P3", "9", "100", "0.5", "2.5"),
    ("P4", "week a", "", "1", ""), ("P6", "J0", "J7", "0.5", "1.5")], rows
assert rows[-1]["label_5"] == "J21" and rows[-1]["mean_5"] == "2.5", rows[-1]
table = open("long.table").read()
assert [l for l in table.splitlines() if l.startswith("SUBJECT")] == ["SUBJECT P2", "SUBJECT P1", "SUBJECT P3", "SUBJECT P4", "SUBJECT P6"]
page = ET.parse("long.html").getroot()
assert ["".join(h.itertext()) for h in page.iter("h1")] == ["SCL-90 progress"] * 5
titles = ["".join(h.itertext()) for h in page.iter("h2")]
assert titles == ["Subject %s: progress over %d administrations" % s for s in [("P2", 2), ("P1", 2), ("P3", 3), ("P4", 2), ("P6", 5)]], titles
PY
# A column of dates in one form is ordered by date and labelled in ISO 8601: dd.mm.yyyy visits
# (as text 05.01.2026 came before 20.12.2025), month-first slashes (a second field above 12);
# slashes whose day and month cannot be told apart are refused without --date-order, naming the
# column and the option; so is a column of dates of two forms, or of a form not read, which as
# text would be ordered wrongly (20.12.2025 after 2026-02-01; 12-01-2026 after 06-04-2026).
python3 - <<'PY'
tables = {"dotted": ["20.12.2025", "05.01.2026", "03.02.2026"], "mdy": ["12/25/2025", "1/5/2026", "01/20/2026"],
          "unclear": ["03/04/2026", "04/03/2026", "05/03/2026"], "mixed": ["2026-01-05", "20.12.2025", "2026-02-01"],
          "dashed": ["20-12-2025", "05-01-2026", "03-02-2026"]}
for name, dates in tables.items():
    with open(name + ".csv", "w") as f:
        f.write("patient,when," + ",".join("q%d" % i for i in range(1, 91)) + "\n")
        for value, when in zip([1, 2, 3], dates[::-1]):
            f.write("P1,%s,%s\n" % (when, ",".join([str(value)] * 90)))
PY
for run in "dotted" "mdy" "unclear --date-order=mdy" "unclear --date-order=dmy"; do
  read -r table option <<< "$run"
  # shellcheck disable=SC2086
  "$SCORE" compare --format=json --table=$table.csv --id=patient --order=when $option > dates-$table$option.json 2> err.txt \
    || fail "compare $run: status $?, $(cat err.txt)"
done
python3 - <<'PY' || fail "a column of dates"
import json
def gsi(name):
    o = [json.loads(l) for l in open("dates-%s.json" % name) if json.loads(l)["scale"] == "GSI"][0]
    return o["labels"], o["means"]
assert gsi("dotted") == (["2025-12-20", "2026-01-05", "2026-02-03"], [3, 2, 1]), gsi("dotted")
assert gsi("mdy") == (["2025-12-25", "2026-01-05", "2026-01-20"], [3, 2, 1]), gsi("mdy")
assert gsi("unclear--date-order=mdy") == (["2026-03-04", "2026-04-03", "2026-05-03"], [3, 2, 1]), gsi("unclear--date-order=mdy")
assert gsi("unclear--date-order=dmy") == (["2026-03-04", "2026-03-05", "2026-04-03"], [2, 1, 3]), gsi("unclear--date-order=dmy")
PY
printf 'earlier\n' > progress.csv
"$SCORE" compare --table=unclear.csv --id=patient --order=when -o progress.csv 2> err.txt; status=$?
[ "$status/$(cat progress.csv)" = 1/earlier ] || fail "unclear dates: status $status, progress.csv [$(head -c 40 progress.csv)]"
grep -qF 'unclear.csv:2: the order column "when" holds dates such as 05/03/2026 whose day and month cannot be told apart; give --date-order=dmy or --date-order=mdy' err.txt \
  || fail "unclear dates: $(cat err.txt)"
for table in mixed dashed; do
  "$SCORE" compare --table=$table.csv --id=patient --order=when > out.txt 2> err.txt; status=$?
  [ "$status" = 1 ] && [ ! -s out.txt ] || fail "$table dates: status $status, [$(head -c 80 out.txt)]"
  example=20.12.2025; [ $table = dashed ] && example=03-02-2026
  grep -qF "$table.csv:2: the order column \"when\" holds dates such as $example that are not all read as dates of one form" err.txt ||
    fail "$table dates: $(cat err.txt)"
done
# Visits named by words are ordered by their letters, which may not be their order ("post" before
# "pre" turns the change around): compared, with one warning; labels that a number or a date
# orders get none.
{ echo "patient,when,$(seq -s, 1 90 | sed 's/[0-9]\+/q&/g')"
  for p in P1 P2; do echo "$p,pre,$(yes 3 | head -n 90 | paste -sd,)"; echo "$p,post,$(yes 1 | head -n 90 | paste -sd,)"; done
} > words.csv
"$SCORE" compare --format=json --table=words.csv --id=patient --order=when > words.json 2> err.txt || fail "words: status $?, $(cat err.txt)"
[ "$(cat err.txt)" = 'scl90-score: words.csv: warning: the order column "when" puts "post" before "pre" by their letters alone; if that is not the order of the visits, give --order a column of dates or visit numbers' ] ||
  fail "words: said [$(cat err.txt)]"
"$SCORE" compare --format=json --table=dotted.csv --id=patient --order=when > /dev/null 2> err.txt
[ -s err.txt ] && fail "dates: said [$(cat err.txt)]"
"$SCORE" compare --table=unclear.csv --id=patient --order=when --date-order=ymd > /dev/null 2> err.txt; [ $? = 2 ] || fail "--date-order=ymd taken"
"$SCORE" --date-order=dmy --table=unclear.csv > /dev/null 2> err.txt; [ $? = 2 ] || fail "--date-order without --order taken"
# SPSS and Stata files that R's haven writes with a Date and a date-time column: their numbers
# (seconds since 1582, days since 1960) are shown as ISO 8601 in --keep and order the visits.
Rscript - > r.out 2>&1 <<'R' || fail "haven: $(cat r.out)"
d <- data.frame(patient = c("P1", "P1", "P1"), visit = as.Date(c("2026-02-03", "2025-12-20", "2026-01-05")),
                seen = as.POSIXct(c("2026-02-03 09:30:00", "2025-12-20 14:05:10", "2026-01-05 00:00:00"), tz = "UTC"))
for (i in 1:90) d[[paste0("q", i)]] <- c(3, 1, 2)
haven::write_sav(d, "dated.sav"); haven::write_dta(d, "dated.dta")
R
for file in dated.sav dated.dta; do
  "$SCORE" --table=$file --id=patient --keep=visit,seen --format=csv > kept.csv 2> err.txt || fail "$file --keep: $(cat err.txt)"
  [ "$(cut -d, -f2,3 kept.csv | tr '\n' ' ')" = "visit,seen 2026-02-03,2026-02-03T09:30:00 2025-12-20,2025-12-20T14:05:10 2026-01-05,2026-01-05T00:00:00 " ] \
    || fail "$file --keep: $(cat kept.csv)"
  for column in visit seen; do
    "$SCORE" compare --table=$file --id=patient --order=$column --format=csv > dated.csv 2> err.txt || fail "$file compare: $(cat err.txt)"
    grep -qE "^P1,GSI,2025-12-20[T0-9:]*,2026-01-05[T0-9:]*,2026-02-03[T0-9:]*,1,2,3," dated.csv || fail "$file by $column: $(cat dated.csv)"
  done
done
"$SCORE" compare --table=visits.csv --id=patient > /dev/null 2> err.txt; [ $? = 2 ] || fail "compare --table without --order"
"$SCORE" compare --table=visits.csv --order=when intake > /dev/null 2> err.txt; [ $? = 2 ] || fail "compare --table with a file"
"$SCORE" compare --order=when intake last > /dev/null 2> err.txt; [ $? = 2 ] || fail "--order without --table"
# A visit entered twice with one order value (the same number, 9 and 9.0, the same date)
# would be compared in the order of its rows: that subject is refused, naming it and the
# value, in either order of the rows; the others are compared; status 1. Nothing compared
# leaves -o's file as it was.
python3 - <<'PY'
rows = [("D1", "9", 1), ("D1", "9", 3), ("OK", "1", 1), ("OK", "2", 2), ("D2", "9", 1), ("D2", "9.0", 2),
        ("D3", "2026-01-05", 1), ("D3", "2026-01-05", 2), ("D3", "2026-02-01", 0)]
header = "patient,when," + ",".join("q%d" % i for i in range(1, 91)) + "\r\n"
for name, order in (("twice.csv", rows), ("twice-swapped.csv", [rows[1], rows[0]] + rows[2:])):
    with open(name, "w") as f:
        f.write(header + "".join("%s,%s,%s\r\n" % (p, w, ",".join([str(v)] * 90)) for p, w, v in order))
with open("twice-only.csv", "w") as f:
    f.write(header + "".join("%s,%s,%s\r\n" % (p, w, ",".join([str(v)] * 90)) for p, w, v in rows[:2]))
PY
for table in twice.csv twice-swapped.csv; do
  "$SCORE" compare --format=csv --table=$table --id=patient --order=when > twice.out 2> err.txt; status=$?
  [ "$status" = 1 ] || fail "$table: status $status, not 1"
  for case in 'D1: the order value "9"' 'D2: the order value "9.0"' 'D3: the order value "2026-01-05"'; do
    grep -qF "subject $case is that of $table:" err.txt || fail "$table: no refusal of $case: $(cat err.txt)"
  done
  [ "$(cut -d, -f1 twice.out | sort -u | tr '\n' ' ')" = "OK subject " ] || fail "$table: compared [$(cut -d, -f1 twice.out | sort -u)]"
done
printf 'earlier\n' > progress.csv
"$SCORE" compare --table=twice-only.csv --id=patient --order=when -o progress.csv 2> err.txt; status=$?
[ "$status/$(cat progress.csv)" = 1/earlier ] || fail "nothing compared: status $status, progress.csv [$(head -c 40 progress.csv)]"
# The pages with the new parts (the critical box, the answers grid, labels, cut-offs, sections per
# subject) stay valid HTML5 for the strict parser and for HTML Tidy.
for page in out.html compare.html long.html; do
  /usr/bin/python3 -c 'import html5lib, sys; html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], "rb").read())' "$page" \
    || fail "$page is not valid HTML5"
  tidy -q -e "$page" > tidy.txt 2>&1 || fail "$page, HTML Tidy: $(head -3 tidy.txt)"
done
finish
