#!/usr/bin/env bash
# scl90-score on Excel workbooks end to end: workbooks that openpyxl and R's
# openxlsx write are scored as the same table in CSV is (shared and inline
# strings, dates, the sheet chosen, error cells); damaged workbooks and zip
# bombs are refused with a message that names the file.
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
cd "$WORK"
/usr/bin/python3 -c 'import openpyxl' 2> /dev/null || fail "python3-openpyxl is missing (bash tools/install-deps.sh --tests installs it)"

# A made-up study: an Info sheet first, then the data with dates, covariates,
# an unanswered cell (empty) and one marked NA; the same table as CSV.
/usr/bin/python3 - <<'PY' || fail "writing the workbooks with openpyxl"
import csv, datetime, random, openpyxl
random.seed(7)
header = ["id", "visit", "age", "sex"] + ["scl%d" % i for i in range(1, 91)]
rows = []
for n in range(1, 13):
    answers = [random.randint(0, 4) for _ in range(90)]
    if n == 3: answers[4] = None
    if n == 4: answers[10] = "NA"
    rows.append(["P%02d" % n, datetime.date(2026, 1, n), 20 + n, "F" if n % 2 else "M"] + answers)
wb = openpyxl.Workbook()
info = wb.active
info.title = "Info"
info.append(["made-up study", "for the tests only"])
data = wb.create_sheet("Data")
data.append(header)
for row in rows:
    data.append(row)
data.cell(row=2, column=2).number_format = "dd.mm.yyyy"
wb.save("study.xlsx")
with open("study.csv", "w", newline="") as f:
    w = csv.writer(f)
    w.writerow(header)
    for row in rows:
        w.writerow([row[0], row[1].isoformat()] + ["" if v is None else v for v in row[2:]])
# A title above the header.
data.insert_rows(1)
data["A1"] = "Made-up study, exported 2026-01-05"
wb.save("titled.xlsx")
data.delete_rows(1)
# An error cell in an item column and in a kept column.
data.cell(row=5, column=20).value = "#DIV/0!"
data.cell(row=6, column=3).value = "#N/A"
wb.save("errors.xlsx")
# openpyxl writes formulas without their values, which only a spreadsheet program computes: in an
# item column (the answer is not there to score) and in a kept column.
data.cell(row=5, column=20).value = 2
data.cell(row=6, column=3).value = 30
data.cell(row=3, column=10).value = "=1+1"
data.cell(row=4, column=3).value = "=SUM(J4:K4)"
wb.save("formulas.xlsx")
PY

# The scores of a workbook are those of the same table as CSV, but for the source.
same_scores() { # same_scores A.csv B.csv
  /usr/bin/python3 - "$1" "$2" <<'PY'
import csv, sys
a, b = (list(csv.DictReader(open(p, newline=""))) for p in sys.argv[1:3])
assert len(a) == len(b) == 12, (len(a), len(b))
for x, y in zip(a, b):
    x.pop("source"); y.pop("source")
    assert x == y, (x, y)
PY
}
"$SCORE" --table study.xlsx --keep=visit,age,sex -o from-xlsx.csv 2> err.txt || fail "the workbook: $(cat err.txt)"
"$SCORE" --table study.csv --keep=visit,age,sex -o from-csv.csv || fail "the CSV"
same_scores from-xlsx.csv from-csv.csv || fail "a workbook and its CSV score alike"
head -2 from-xlsx.csv | tail -1 | grep -q '^P01,2026-01-01,21,F,study.xlsx:2,90,' || fail "the kept date as ISO and the row's source: $(head -2 from-xlsx.csv)"
"$SCORE" --table titled.xlsx --keep=visit,age,sex -o titled.csv 2> err.txt || fail "a title above the header: $(cat err.txt)"
same_scores titled.csv from-csv.csv && grep -q '^P01,2026-01-01,21,F,titled.xlsx:3,' titled.csv || fail "the header below a title"
"$SCORE" --table study.xlsx --sheet=data -o named.csv && cmp -s named.csv <("$SCORE" --table study.xlsx) || fail "--sheet in any case"

# The sheet, named or not there; --sheet without a table.
"$SCORE" --table study.xlsx --sheet=Info > /dev/null 2> err.txt
[ $? = 1 ] && grep -q '^scl90-score: study.xlsx: no columns name the 90 items (the names seen: .*"made-up study"' err.txt || fail "the sheet named: $(cat err.txt)"
"$SCORE" --table study.xlsx --sheet=Visits > /dev/null 2> err.txt
grep -qx 'scl90-score: study.xlsx: no sheet "Visits" in the workbook (its sheets: "Info", "Data")' err.txt || fail "a sheet not there: $(cat err.txt)"
"$SCORE" --sheet=Data study.csv > /dev/null 2> err.txt
[ $? = 2 ] && grep -q -- "--sheet is for workbooks (.xlsx, .xlsm), given with --table or as a file" err.txt ||
  fail "--sheet without a workbook: $(cat err.txt)"
# A workbook given as a file is read as one, its sheet by --sheet too.
"$SCORE" study.xlsx --sheet=data > operand.csv 2> err.txt && cmp -s operand.csv <("$SCORE" --table study.xlsx) ||
  fail "--sheet with a workbook given as a file: $(cat err.txt)"
"$SCORE" study.xlsx --sheet=Info > /dev/null 2> err.txt
[ $? = 1 ] && grep -q '^scl90-score: study.xlsx: no columns name the 90 items' err.txt || fail "the sheet of a workbook given as a file: $(cat err.txt)"

# Error cells: the row with one among its items is not scored, and the error names it.
"$SCORE" --table errors.xlsx --keep=age -o errors.csv 2> err.txt
[ $? = 1 ] || fail "an error cell fails its row"
grep -qx 'scl90-score: errors.xlsx:5: subject P04: item 16: "#DIV/0!" is not a number; not scored' err.txt || fail "the error cell named: $(cat err.txt)"
grep -q '^P05,#N/A,errors.xlsx:6,' errors.csv || fail "an error cell of a kept column copied as its error: $(grep P05 errors.csv)"
# A formula without its value is its text, never an empty cell that would be an unanswered item.
"$SCORE" --table formulas.xlsx --keep=age -o formulas.csv 2> err.txt
[ $? = 1 ] || fail "a formula without its value fails its row"
item=$(head -n 1 study.csv | cut -d, -f10)
grep -qx "scl90-score: formulas.xlsx:3: subject P02: item ${item#scl}: \"=1+1\" is not a number; not scored" err.txt || fail "the formula named: $(cat err.txt)"
grep -q "^P03,'=SUM(J4:K4),formulas.xlsx:4," formulas.csv || fail "a formula of a kept column copied as its text: $(grep P03 formulas.csv)"

# A workbook that R's openxlsx writes (dates, factors, NA), scored as its CSV.
if command -v Rscript > /dev/null && Rscript -e 'library(openxlsx)' > /dev/null 2>&1; then
  Rscript - > r.out 2>&1 <<'R' || fail "openxlsx: $(cat r.out)"
library(openxlsx)
d <- read.csv("study.csv", stringsAsFactors = TRUE, check.names = FALSE)
d$visit <- as.Date(d$visit)
write.xlsx(list(Notes = data.frame(x = "made-up"), Answers = d), "from-r.xlsx")
R
  "$SCORE" --table from-r.xlsx --keep=visit,age,sex -o from-r.csv 2> err.txt || fail "openxlsx's workbook: $(cat err.txt)"
  same_scores from-r.csv from-csv.csv || fail "openxlsx's workbook scores as its CSV"
  grep -q '^P12,2026-01-12,32,M,from-r.xlsx:13,' from-r.csv || fail "openxlsx's dates: $(tail -1 from-r.csv)"
else
  fail "R's openxlsx is missing (bash tools/install-deps.sh --tests installs r-cran-openxlsx)"
fi

# Scores written as a workbook and read back by openpyxl: the CSV's columns and values, numbers
# as numeric cells, texts as texts (a formula's text too), kept columns by their values (a
# date, numbers, "007" a text), the header bold and frozen; a subject whose text is too long
# for a cell is an error, the others written.
/usr/bin/python3 - <<'PY' || fail "writing the odd table"
import csv
header = ["id", "visit", "age", "code", "note"] + ["q%d" % i for i in range(1, 91)]
rows = [["=1+1", "2026-01-05", "34", "007", "plain"] + [1] * 90,
        ["Zo\u00eb", "2026-01-05T08:30:00", "2.50", "12345678901234567890", "x" * 40000] + [2] * 90,
        ["-", "", "-1", "", "08:15:00"] + [3] * 89 + [""]]
with open("odd.csv", "w", newline="") as f:
    w = csv.writer(f)
    w.writerow(header)
    w.writerows(rows)
PY
"$SCORE" --table odd.csv --keep=visit,age,code,note -o odd.xlsx 2> err.txt
[ $? = 0 ] && grep -qx "scl90-score: odd.csv:3: warning: subject Zoë: a text longer than the 32,767 characters of an Excel cell cut to fit: note" err.txt \
  || fail "a text too long for a cell: $(cat err.txt)"
"$SCORE" --table study.xlsx --keep=visit,age,sex --norms "$HERE/../../docs/example-norms-made-up.csv" \
  --group "made-up example" --with-items -o scores.xlsx 2> err.txt || fail "-o scores.xlsx: $(cat err.txt)"
"$SCORE" --table study.xlsx --keep=visit,age,sex --norms "$HERE/../../docs/example-norms-made-up.csv" \
  --group "made-up example" --with-items -o scores.csv || fail "-o scores.csv"
"$SCORE" --format=xlsx --table odd.csv --keep=visit | cat > piped.xlsx 2> /dev/null
/usr/bin/python3 - <<'PY' || fail "openpyxl reads the scores back"
import csv, datetime, openpyxl
wb = openpyxl.load_workbook("scores.xlsx")
assert wb.sheetnames == ["scores"], wb.sheetnames
ws = wb["scores"]
assert ws.freeze_panes == "A2", ws.freeze_panes
assert all(c.font.b for c in ws[1]), "the header is bold"
expected = list(csv.reader(open("scores.csv", newline="")))
got = [list(r) for r in ws.iter_rows(values_only=True)]
assert got[0] == expected[0], (got[0], expected[0])
assert len(got) == len(expected) == 13, len(got)
names = expected[0]
for want, have in zip(expected[1:], got[1:]):
    for name, w, h in zip(names, want, have):
        if name == "visit":
            assert h == datetime.datetime.fromisoformat(w), (name, w, h)
        elif name in ("subject", "source", "sex", "critical", "case"):
            assert h == (w or None) and (h is None or isinstance(h, str)), (name, w, h)
        elif w == "":
            assert h is None, (name, w, h)
        else:
            assert isinstance(h, (int, float)) and not isinstance(h, bool) and h == float(w), (name, w, h)
odd = openpyxl.load_workbook("odd.xlsx")["scores"]
rows = [[c.value for c in r[:6]] for r in odd.iter_rows(min_row=2)]
assert rows == [["=1+1", datetime.datetime(2026, 1, 5), 34, "007", "plain", "odd.csv:2"],
                ["Zo\u00eb", datetime.datetime(2026, 1, 5, 8, 30), 2.5, "12345678901234567890", "x" * 32767, "odd.csv:3"],
                ["-", None, -1, None, datetime.time(8, 15), "odd.csv:4"]], rows
assert odd["A2"].data_type == "s" and odd["B2"].number_format == "yyyy-mm-dd", (odd["A2"].data_type, odd["B2"].number_format)
piped = openpyxl.load_workbook("piped.xlsx")["scores"]
assert [c.value for c in piped[1][:3]] == ["subject", "visit", "source"] and piped.max_row == 4, piped.max_row
PY
# ... by R's openxlsx, with the same numbers as the CSV; and the workbook of the 90 answers,
# read by scl90-score itself, gives the same scores again.
if command -v Rscript > /dev/null && Rscript -e 'library(openxlsx)' > /dev/null 2>&1; then
  Rscript - > r2.out 2>&1 <<'R' || fail "openxlsx reads the scores back: $(cat r2.out)"
library(openxlsx)
x <- read.xlsx("scores.xlsx", detectDates = TRUE)
c <- read.csv("scores.csv", stringsAsFactors = FALSE, na.strings = "")
stopifnot(identical(names(x), names(c)), nrow(x) == 12)
for (n in names(c)) {
  if (is.numeric(c[[n]])) stopifnot(is.numeric(x[[n]]), isTRUE(all.equal(x[[n]], c[[n]], tolerance = 0)))
}
stopifnot(inherits(x$visit, "Date"), identical(format(x$visit), c$visit), identical(x$subject, c$subject))
R
fi
# A numeric id of an SPSS file, or a workbook's numeric id cell, stays a number in the workbook
# written, so that the scores merge back on it; a text cell (007) and a CSV's ids stay texts.
/usr/bin/python3 - <<'PY'
import openpyxl
book = openpyxl.Workbook()
book.active.append(["id"] + ["q%d" % i for i in range(1, 91)])
for id in (101, "007"):
    book.active.append([id] + [1] * 90)
book.save("ids.xlsx")
PY
"$SCORE" --table "$HERE/../../examples/study.sav" -o sav-ids.xlsx 2> err.txt || fail "study.sav to xlsx: $(cat err.txt)"
"$SCORE" --table ids.xlsx -o xlsx-ids.xlsx 2> err.txt || fail "ids.xlsx to xlsx: $(cat err.txt)"
/usr/bin/python3 - <<'PY' || fail "the ids of the workbooks written"
import openpyxl
sav = openpyxl.load_workbook("sav-ids.xlsx")["scores"]
assert sav["A1"].value == "subject" and sav["A2"].value == 101 and sav["A2"].data_type == "n", (sav["A2"].value, sav["A2"].data_type)
ids = openpyxl.load_workbook("xlsx-ids.xlsx")["scores"]
assert [ids["A2"].value, ids["A3"].value] == [101, "007"], [ids["A2"].value, ids["A3"].value]
odd = openpyxl.load_workbook("odd.xlsx")["scores"]
assert odd["A2"].data_type == "s"
PY
"$SCORE" --table scores.xlsx --items=i --id=subject --keep=visit,age,sex -o rescored.csv 2> err.txt || fail "the workbook of the answers scored: $(cat err.txt)"
same_scores rescored.csv from-csv.csv || fail "the workbook of the answers scores as the answers did"
"$SCORE" --table study.xlsx --keep=age --min-answered=100 --format=xlsx 2> /dev/null | cat > some.xlsx
/usr/bin/python3 -c 'import openpyxl; ws = openpyxl.load_workbook("some.xlsx")["scores"]; assert ws.max_row == 13' \
  || fail "a workbook of a run with failed subjects"
script -qec "'$SCORE' --table study.xlsx --format=xlsx" /dev/null > tty.out 2>&1
grep -qF "scl90-score: a sav, dta or xlsx file is not for a terminal: give -o FILE or redirect the output" tty.out \
  || fail "xlsx to a terminal: $(cat tty.out)"

# compare on a long workbook: visits in date cells shown as dd.mm.yyyy are ordered by date.
/usr/bin/python3 - <<'PY' || fail "writing the visits"
import datetime, openpyxl, random
random.seed(3)
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["patient", "visit"] + ["q%d" % i for i in range(1, 91)])
for day in (datetime.date(2026, 3, 14), datetime.date(2026, 1, 2), datetime.date(2026, 2, 9)):
    ws.append(["A", day] + [random.randint(0, 4) for _ in range(90)])
for row in range(2, 5):
    ws.cell(row=row, column=2).number_format = "dd.mm.yyyy"
wb.save("visits.xlsx")
PY
"$SCORE" compare --table=visits.xlsx --id=patient --order=visit --format=csv > visits.csv 2> err.txt || fail "compare: $(cat err.txt)"
grep -q '^A,SOM,2026-01-02,2026-02-09,2026-03-14,' visits.csv || fail "visits by date: $(head -2 visits.csv)"

# A stop while a large workbook is read, or written: 143 at once, no output file, and
# nothing left of the scratch folder.
/usr/bin/python3 - <<'PY' || fail "writing the large workbook"
import zipfile
src = zipfile.ZipFile("study.xlsx")
with zipfile.ZipFile("large.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    for info in src.infolist():
        if not info.filename.endswith("sheet2.xml"):
            z.writestr(info.filename, src.read(info.filename))
    with z.open("xl/worksheets/sheet2.xml", "w") as sheet:
        sheet.write(b"<worksheet><sheetData><row r='1'><c t='inlineStr'><is><t>id</t></is></c>" +
                    b"".join(b"<c t='inlineStr'><is><t>q%d</t></is></c>" % i for i in range(1, 91)) + b"</row>")
        for r in range(2, 60002):
            sheet.write(b"<row r='%d'><c><v>%d</v></c>%s</row>" % (r, r, b"".join(b"<c><v>%d</v></c>" % ((r + i) % 5) for i in range(90))))
        sheet.write(b"</sheetData></worksheet>")
PY
mkdir -p scratch
for output in - large-scores.xlsx; do
  TMPDIR="$WORK/scratch" "$SCORE" --table large.xlsx -o "$output" > /dev/null 2>&1 &
  pid=$!
  sleep 0.5
  kill -TERM "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2> /dev/null && { fail "-o $output: still running 5 s after SIGTERM"; kill -KILL "$pid"; }
  wait "$pid"; status=$?
  [ "$status" = 143 ] || fail "-o $output: status $status after SIGTERM"
done
[ ! -e large-scores.xlsx ] || fail "a stopped run left its workbook"
[ -z "$(ls -A scratch)" ] || fail "a stopped run left its scratch folder: $(ls -A scratch)"

# A workbook given as an operand is recognised by its content, also when its first bytes do not
# show it: openpyxl puts [Content_Types].xml and xl/workbook.xml after the sheets.
/usr/bin/python3 - <<'PY' || fail "writing the exported workbook"
import openpyxl, random
random.seed(5)
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["id"] + ["q%d" % i for i in range(1, 91)])
for n in range(3000):
    ws.append(["E%d" % n] + [random.randint(0, 4) for _ in range(90)])
wb.save("export")
head = open("export", "rb").read(16384)
assert head.startswith(b"PK") and b"xl/workbook.xml" not in head and b"[Content_Types].xml" not in head
PY
mkdir -p exports && cp export exports/
for operand in export exports; do
  "$SCORE" "$operand" > operand.csv 2> err.txt || fail "the workbook $operand as an operand: $(cat err.txt)"
  [ "$(grep -c '^E[0-9]*,export' operand.csv)" = 3000 ] || fail "the workbook $operand as an operand: $(head -c 300 operand.csv)"
done

# Damaged workbooks: each refused with a message naming the file, status 1, no crash.
/usr/bin/python3 - <<'PY' || fail "writing the damaged workbooks"
import zipfile
good = open("study.xlsx", "rb").read()
open("cut.xlsx", "wb").write(good[: len(good) // 2])
open("old.xlsx", "wb").write(b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 600)
src = zipfile.ZipFile("study.xlsx")
def rewrite(name, change):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for info in src.infolist():
            z.writestr(info.filename, change(info.filename, src.read(info.filename)))
rewrite("badxml.xlsx", lambda n, b: b.replace(b"</sheetData>", b"") if n.endswith("sheet2.xml") else b)
# openpyxl writes inline strings: one made a shared string that the workbook lacks.
rewrite("nostrings.xlsx", lambda n, b: b.replace(b't="inlineStr"><is><t>id</t></is>', b't="s"><v>99</v>', 1) if n.endswith("sheet2.xml") else b)
# A zip bomb: a sheet of 300 MB of blanks packs into some 300 KB.
with zipfile.ZipFile("bomb.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    for info in src.infolist():
        if not info.filename.endswith("sheet2.xml"):
            z.writestr(info.filename, src.read(info.filename))
    with z.open("xl/worksheets/sheet2.xml", "w") as sheet:
        sheet.write(b"<worksheet><sheetData>")
        for _ in range(300):
            sheet.write(b" " * (1 << 20))
        sheet.write(b"</sheetData></worksheet>")
PY
for case in "cut.xlsx|not a readable workbook: not a zip archive as an .xlsx workbook is, or a damaged one" \
            "old.xlsx|not a readable workbook: not a zip archive as an .xlsx workbook is, or a damaged one (an older .xls" \
            "badxml.xlsx|not a readable workbook: xl/worksheets/sheet2.xml: not well-formed XML" \
            "nostrings.xlsx|not a readable workbook: xl/worksheets/sheet2.xml: a cell in row 1 names a shared string that the workbook lacks" \
            "bomb.xlsx|not a readable workbook: xl/worksheets/sheet2.xml unpacks to more than 200 times its packed size: refused as a zip bomb" \
            "missing.xlsx|File not found"; do
  file=${case%%|*} expected=${case#*|}
  timeout 20 "$SCORE" --table "$file" > out.csv 2> err.txt
  status=$?
  [ "$status" = 1 ] || fail "$file: status $status"
  grep -qF "scl90-score: $file: $expected" err.txt || fail "$file: $(cat err.txt)"
  # A sheet whose XML breaks off is read up to the break, as a CSV table is.
  [ "$file" = badxml.xlsx ] || [ "$(wc -l < out.csv)" -le 1 ] || fail "$file: rows written"
done

finish
