#!/usr/bin/env bash
# scl90-score --keep of a column of dates end to end: a kept column whose every non-empty value
# is a date of one form comes out as ISO 8601 in every format (CSV, JSON, the table, HTML; SPSS
# and Stata as text read back by R's haven, Excel as date cells read back by openpyxl), from a
# CSV, a TSV, an SPSS, a Stata file and a workbook alike; any other column as it stands, with a
# warning where it looks like dates; the whole column is judged, in a table longer than the rows
# held too (read twice from a file, held whole from standard input).
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
cd "$WORK"

# The cases, a column each, with the values of subjects P1 to P4 and what --keep writes of
# them without --date-order, with dmy and with mdy (None: as written), and the warning expected.
cat > cases.py <<'PY'
VALUES = {
    "iso":       ["2026-01-05", "2025-12-20T09:30", "", "2026-02-03"],
    "dotted":    ["05.01.2026", "20.12.2025", "", " 3.2.2026 "],
    "dayfirst":  ["05/01/2026", "20/12/2025", "", "03/02/2026"],
    "monthfirst": ["01/05/2026", "12/20/2025", "", "02/03/2026"],
    "yearfirst": ["2026/01/05", "2025/12/20", "", "2026/2/3"],
    "unclear":   ["05/01/2026", "01/12/2025", "", "03/04/2026"],
    "onetext":   ["05.01.2026", "20.12.2025", "", "unknown"],
    "nosuchday": ["29.02.2025", "01.03.2025", "", "02.03.2025"],
    "shortyear": ["5.1.26", "6.1.26", "", "7.1.26"],
    "empty":     ["", "", "", ""],
    "notes":     ["late", "03.04.2026", "", "seen twice"],
}
DOTTED = ["2026-01-05", "2025-12-20", "", "2026-02-03"]
EXPECTED = {  # column: {date order: values written}
    "dotted": {"": DOTTED, "dmy": DOTTED, "mdy": DOTTED},
    "dayfirst": {"": DOTTED, "dmy": DOTTED},
    "monthfirst": {"": DOTTED, "mdy": DOTTED},
    "yearfirst": {"": DOTTED, "dmy": DOTTED, "mdy": DOTTED},
    "unclear": {"dmy": ["2026-01-05", "2025-12-01", "", "2026-04-03"], "mdy": ["2026-05-01", "2025-01-12", "", "2026-03-04"]},
}
WARNINGS = {  # date order: the warnings, in full after "FILE: warning: "
    "": ['kept column "unclear" holds dates such as 05/01/2026 whose day and month cannot be told apart, copied as '
         'they stand; give --date-order=dmy or --date-order=mdy to have them written as ISO 8601 dates',
         'kept column "onetext" copied as it stands, not as ISO 8601 dates: 2 of its 3 values are dates like '
         '05.01.2026, but "unknown" (%s 5) is no date of that form',
         'kept column "nosuchday" copied as it stands, not as ISO 8601 dates: 2 of its 3 values are dates like '
         '01.03.2025, but "29.02.2025" (%s 2) is no date of that form'],
}
WARNINGS["dmy"] = WARNINGS[""][1:] + [
    'kept column "monthfirst" copied as it stands, not as ISO 8601 dates: 2 of its 3 values are dates like '
    '01/05/2026, but "12/20/2025" (%s 3) is no date of that form']
WARNINGS["mdy"] = WARNINGS[""][1:] + [
    'kept column "dayfirst" copied as it stands, not as ISO 8601 dates: 2 of its 3 values are dates like '
    '05/01/2026, but "20/12/2025" (%s 3) is no date of that form']
COLUMNS = list(VALUES)

def written(column, order):
    """What --keep writes of a column: the rewritten dates, else the values as they stand."""
    return EXPECTED.get(column, {}).get(order, VALUES[column])
PY

# The same table as CSV and TSV: subject, the case columns, the 90 items (a 0 among them, so
# that the coding is settled at the first row: only the dates hold the rows back).
python3 - <<'PY'
from cases import VALUES, COLUMNS
for name, sep in (("dates.csv", ","), ("dates.tsv", "\t")):
    with open(name, "w") as f:
        f.write(sep.join(["patient"] + COLUMNS + ["q%d" % i for i in range(1, 91)]) + "\r\n")
        for row in range(4):
            f.write(sep.join(["P%d" % (row + 1)] + [VALUES[c][row] for c in COLUMNS] + ["0"] + ["1"] * 89) + "\r\n")
PY
KEEP=$(python3 -c 'from cases import COLUMNS; print(",".join(COLUMNS))')

# Every order and every text format, from the CSV and the TSV.
for order in "" dmy mdy; do
  option=${order:+--date-order=$order}
  for table in dates.csv dates.tsv; do
    for format in csv json table html; do
      # shellcheck disable=SC2086
      "$SCORE" --table=$table --id=patient --keep="$KEEP" $option --format=$format -o "out-$order-$table.$format" \
        2> "err-$order-$table.$format.txt" || fail "$table $option $format: status $?, $(cat "err-$order-$table.$format.txt")"
    done
  done
done
python3 - <<'PY' || fail "the kept dates in the text formats"
import csv, html, json, re
from cases import COLUMNS, WARNINGS, written
for order in ("", "dmy", "mdy"):
    for table in ("dates.csv", "dates.tsv"):
        base = "out-%s-%s." % (order, table)
        rows = list(csv.DictReader(open(base + "csv", newline="")))
        for c in COLUMNS:
            got = [r[c] for r in rows]
            assert got == written(c, order), (table, order, c, got)
        objects = [json.loads(line) for line in open(base + "json")]
        for c in COLUMNS:
            got = [o["kept"][c] for o in objects]
            assert got == written(c, order), (table, order, "json", c, got)
        # the table's line of kept values under each subject, the HTML page's paragraph
        lines = [l.rstrip() for l in open(base + "table").read().splitlines() if l.startswith("  iso ")]
        paragraphs = re.findall(r'<p class="kept">(.*?)</p>', open(base + "html").read())
        assert len(lines) == 4 and len(paragraphs) == 4, (table, order, lines, paragraphs)
        for row in range(4):
            values = [written(c, order)[row] for c in COLUMNS]
            assert lines[row] == (" " + "".join(" %s %s " % (c, v) for c, v in zip(COLUMNS, values))).rstrip(), \
                (table, order, lines[row])
            got = [html.unescape(part) for part in paragraphs[row].split(" &#160; ")]
            assert got == ["%s: %s" % (c, v) for c, v in zip(COLUMNS, values)], (table, order, got)
        for format in ("csv", "json", "table", "html"):
            err = open("err-%s-%s.%s.txt" % (order, table, format)).read().splitlines()
            expected = sorted("scl90-score: %s: warning: %s" % (table, w.replace("%s", "line")) for w in WARNINGS[order])
            assert sorted(err) == expected, (table, order, format, err)
PY

# SPSS, Stata and Excel outputs, read back: the rewritten dates are ISO texts in .sav and .dta, as
# an SPSS or Stata date variable is kept, and date cells in .xlsx, as a workbook's dates are.
for order in "" dmy; do
  option=${order:+--date-order=$order}
  for format in sav dta xlsx; do
    # shellcheck disable=SC2086
    "$SCORE" --csv=dates.csv --id=patient --keep="$KEEP" $option -o "kept-$order.$format" 2> err.txt \
      || fail "$format $option: status $?, $(cat err.txt)"
  done
  Rscript - "kept-$order" > r.out 2>&1 <<'R' || fail "haven reads kept-$order: $(cat r.out)"
base <- commandArgs(trailingOnly = TRUE)[1]
for (ext in c("sav", "dta")) {
  d <- if (ext == "sav") haven::read_sav(paste0(base, ".sav")) else haven::read_dta(paste0(base, ".dta"))
  d <- d[, c("patient", "iso", "dotted", "dayfirst", "monthfirst", "yearfirst", "unclear", "onetext", "nosuchday", "shortyear", "notes")]
  for (c in names(d)) if (!is.character(d[[c]])) stop(paste(ext, c, "is not a text column"))
  d[] <- lapply(d, function(x) ifelse(is.na(x), "", x))
  write.csv(d, paste0(base, "-", ext, ".csv"), row.names = FALSE)
}
R
done
/usr/bin/python3 - <<'PY' || fail "the kept dates read back from SPSS, Stata and Excel"
import csv, datetime, openpyxl
from cases import COLUMNS, written
for order in ("", "dmy"):
    for ext in ("sav", "dta"):
        rows = list(csv.DictReader(open("kept-%s-%s.csv" % (order, ext), newline="")))
        for c in COLUMNS:
            if c == "empty":
                continue
            got = [r[c] for r in rows]
            # SPSS and Stata strings lose blanks at their end; a value of blanks alone is empty
            assert got == [v.rstrip() for v in written(c, order)], (order, ext, c, got)
    sheet = openpyxl.load_workbook("kept-%s.xlsx" % order).active
    header = [cell.value for cell in sheet[1]]
    for c in COLUMNS:
        got = [sheet.cell(row=r, column=header.index(c) + 1).value for r in range(2, 6)]
        want = written(c, order)
        for g, w in zip(got, want):
            if w == "":
                assert g is None, (order, c, got)
            elif c != "iso" and w[:4].isdigit() and w[4] == "-":
                assert g == datetime.datetime.strptime(w, "%Y-%m-%d"), (order, c, got)
            elif c == "iso":
                assert isinstance(g, datetime.datetime) and g.isoformat().startswith(w[:10]), (order, c, got)
            else:
                assert g == w.strip() or g == w, (order, c, got)
PY

# From SPSS and Stata: a string variable of dates (8 characters wide) comes out as the date
# variable beside it does, an ISO text, with its variable label but not its 8-character format;
# into a workbook both are date cells.
Rscript - > r.out 2>&1 <<'R' || fail "haven writes the dated files: $(cat r.out)"
d <- data.frame(patient = c("P1", "P2", "P3"), typed = c("5.1.2026", "3.2.2026", "1.3.2026"),
                visit = as.Date(c("2026-01-05", "2026-02-03", "2026-03-01")))
attr(d$typed, "label") <- "Visit as typed"
for (i in 1:90) d[[paste0("q", i)]] <- c(0, 2, 3)
haven::write_sav(d, "typed.sav"); haven::write_dta(d, "typed.dta")
R
for input in typed.sav typed.dta; do
  for format in sav dta xlsx csv; do
    "$SCORE" --table=$input --id=patient --keep=typed,visit -o "$input-out.$format" 2> err.txt \
      || fail "$input to $format: status $?, $(cat err.txt)"
  done
  [ "$(cut -d, -f2,3 "$input-out.csv" | tr '\n' ' ')" = "typed,visit 2026-01-05,2026-01-05 2026-02-03,2026-02-03 2026-03-01,2026-03-01 " ] \
    || fail "$input to CSV: $(cat "$input-out.csv" | cut -d, -f1-3)"
done
Rscript - > r.out 2>&1 <<'R' || fail "haven reads the dated scores: $(cat r.out)"
for (input in c("typed.sav", "typed.dta")) {
  s <- haven::read_sav(paste0(input, "-out.sav")); t <- haven::read_dta(paste0(input, "-out.dta"))
  for (d in list(s, t)) {
    stopifnot(identical(as.vector(d$typed), c("2026-01-05", "2026-02-03", "2026-03-01")))
    stopifnot(identical(as.vector(d$typed), as.vector(d$visit)))
  }
  stopifnot(identical(attr(s$typed, "format.spss"), attr(s$visit, "format.spss")))
  stopifnot(identical(attr(t$typed, "format.stata"), attr(t$visit, "format.stata")))
  if (input == "typed.sav") stopifnot(identical(attr(s$typed, "label"), "Visit as typed"))
}
R
/usr/bin/python3 - <<'PY' || fail "the dated scores in a workbook"
import datetime, openpyxl
for input in ("typed.sav", "typed.dta"):
    sheet = openpyxl.load_workbook(input + "-out.xlsx").active
    values = [(r[1].value, r[2].value) for r in sheet.iter_rows(min_row=2, max_row=4)]
    days = [datetime.datetime(2026, 1, 5), datetime.datetime(2026, 2, 3), datetime.datetime(2026, 3, 1)]
    assert values == list(zip(days, days)), (input, values)
PY

# From a workbook: text cells of dates and date cells, kept, both come out as ISO dates; date
# cells with a date typed as text among them are copied as they stand, with a warning.
/usr/bin/python3 - <<'PY' || fail "writing the workbook"
import datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["patient", "typed", "visit", "mixed"] + ["q%d" % i for i in range(1, 91)])
days = (datetime.date(2026, 1, 5), datetime.date(2025, 12, 20), datetime.date(2026, 1, 3))
for n, day in enumerate(days):
    ws.append(["P%d" % n, day.strftime("%d.%m.%Y"), day, day if n < 2 else day.strftime("%d.%m.%Y")] + [0] + [1] * 89)
    for column in (3, 4):
        ws.cell(row=n + 2, column=column).number_format = "dd.mm.yyyy"
wb.save("typed.xlsx")
PY
"$SCORE" --table=typed.xlsx --id=patient --keep=typed,visit,mixed --format=csv > typed-xlsx.csv 2> err.txt || fail "workbook: $(cat err.txt)"
[ "$(cut -d, -f2-4 typed-xlsx.csv | tr '\n' ' ')" = "typed,visit,mixed 2026-01-05,2026-01-05,2026-01-05 2025-12-20,2025-12-20,2025-12-20 2026-01-03,2026-01-03,03.01.2026 " ] \
  || fail "workbook to CSV: $(cut -d, -f1-4 typed-xlsx.csv)"
[ "$(cat err.txt)" = 'scl90-score: typed.xlsx: warning: kept column "mixed" copied as it stands, not as ISO 8601 dates: 2 of its 3 values are dates like 2026-01-05, but "03.01.2026" (row 4) is no date of that form' ] \
  || fail "workbook of two forms: $(cat err.txt)"

# Tables of three forms in one run: one form in the output, each table judged on its own.
printf 'patient,visit,%s\n' "$(seq -s, -f 'q%g' 1 90)" > header.txt
items=$(python3 -c 'print(",".join(["0"] + ["1"] * 89))')
{ cat header.txt; echo "A1,05.01.2026,$items"; echo "A2,20.12.2025,$items"; } > first.csv
{ cat header.txt; echo "B1,2026-01-06,$items"; } > second.csv
{ cat header.txt; echo "C1,01/07/2026,$items"; echo "C2,12/21/2025,$items"; } > third.csv
"$SCORE" --csv=first.csv --csv=second.csv --csv=third.csv --id=patient --keep=visit > three.csv 2> err.txt || fail "three tables: $(cat err.txt)"
[ "$(cut -d, -f1,2 three.csv | tr '\n' ' ')" = "subject,visit A1,2026-01-05 A2,2025-12-20 B1,2026-01-06 C1,2026-01-07 C2,2025-12-21 " ] \
  || fail "three tables: $(cut -d, -f1,2 three.csv)"

# A table longer than the rows held: its whole column is judged. A slashed column whose one
# day above 12 comes late is read day first from its first row on; a dotted column with a text
# late is copied as it stands; read twice from a file, held whole from standard input.
python3 - <<'PY'
with open("long.csv", "w") as f:
    f.write("patient,slashed,dotted," + ",".join("q%d" % i for i in range(1, 91)) + "\n")
    for r in range(6000):
        day = 1 + r % 12
        slashed = "25/01/2026" if r == 5500 else "%02d/%02d/2026" % (day, 13 - day)
        dotted = "unknown" if r == 5999 else "%d.%d.2026" % (1 + r % 28, day)
        f.write("L%d,%s,%s,%s\n" % (r, slashed, dotted, ",".join(["0"] + ["1"] * 89)))
PY
"$SCORE" --csv=long.csv --id=patient --keep=slashed,dotted > long-file.csv 2> long-file.err || fail "long table: $(cat long-file.err)"
"$SCORE" --csv=- --id=patient --keep=slashed,dotted < long.csv > long-stdin.csv 2> long-stdin.err || fail "long table on standard input: $(cat long-stdin.err)"
python3 - <<'PY' || fail "a long table's kept dates"
import csv
for name, source in (("long-file", "long.csv"), ("long-stdin", "standard input")):
    rows = list(csv.DictReader(open(name + ".csv", newline="")))
    assert len(rows) == 6000, (name, len(rows))
    for r, row in enumerate(rows):
        day = 1 + r % 12
        want = "2026-01-25" if r == 5500 else "2026-%02d-%02d" % (13 - day, day)
        assert row["slashed"] == want, (name, r, row["slashed"])
        assert row["dotted"] == ("unknown" if r == 5999 else "%d.%d.2026" % (1 + r % 28, day)), (name, r, row["dotted"])
    err = open(name + ".err").read().splitlines()
    assert err == ['scl90-score: %s: warning: kept column "dotted" copied as it stands, not as ISO 8601 dates: 5999 of '
                   'its 6000 values are dates like 1.1.2026, but "unknown" (line 6001) is no date of that form' % source], err
PY

# The report's administration date from a column named date: ISO and DD.MM.YYYY always, a
# slashed one as --date-order reads it (the year first always), else not known.
/usr/bin/python3 - <<'PY' || fail "writing the dated table"
with open("dated.csv", "w") as out:
    out.write(",".join(["id", "date"] + [f"q{i}" for i in range(1, 91)]) + "\n")
    for subject, date in (("A", "04.03.2026"), ("B", "04/03/2026"), ("C", "2026-03-04T09:30"), ("D", "next week"), ("E", "2026/3/4")):
        out.write(",".join([subject, date] + ["1"] * 90) + "\n")
PY
administered() { "$SCORE" --csv=dated.csv --format=html "$@" 2> /dev/null |
                 sed -n 's/.*Administered: \([^&]*\) &#160;.*/\1/p' | tr '\n' '|'; }
[ "$(administered)" = "2026-03-04|date not known|2026-03-04|date not known|2026-03-04|" ] ||
  fail "report dates: $(administered)"
[ "$(administered --keep=date --date-order=mdy)" = "2026-03-04|2026-04-03|2026-03-04|date not known|2026-03-04|" ] ||
  fail "report dates with --date-order=mdy: $(administered --keep=date --date-order=mdy)"

# compare's order column of dates with the year first and slashes: ordered by date and labelled
# in ISO without --date-order, and the same with either order given.
python3 - <<'PY'
with open("yearfirst.csv", "w") as f:
    f.write(",".join(["id", "visit"] + ["q%d" % i for i in range(1, 91)]) + "\n")
    for visit, answer in (("2026/2/23", 2), ("2025/12/1", 1), (" 2026/01/12", 3)):
        f.write(",".join(["P1", visit] + [str(answer)] * 90) + "\n")
PY
for order in "" dmy mdy; do
  option=${order:+--date-order=$order}
  # shellcheck disable=SC2086
  "$SCORE" compare --table=yearfirst.csv --order=visit $option --format=csv > yearfirst.out 2> err.txt \
    || fail "compare of year-first dates $option: status $?, $(cat err.txt)"
  [ "$(sed -n 2p yearfirst.out | tr -d '\r')" = "P1,SOM,2025-12-01,2026-01-12,2026-02-23,1,3,2,1,up" ] \
    || fail "compare of year-first dates $option: $(sed -n 2p yearfirst.out)"
done

# --date-order goes with --keep as with compare's --order, and with nothing else.
"$SCORE" --csv=dates.csv --id=patient --keep=unclear --date-order=dmy > /dev/null 2> err.txt || fail "--date-order with --keep: $(cat err.txt)"
"$SCORE" --csv=dates.csv --id=patient --date-order=dmy > /dev/null 2> err.txt; status=$?
[ "$status" = 2 ] && grep -qF -- "--date-order is for 'compare --table' with --order, and for --keep" err.txt \
  || fail "--date-order without --keep: status $status, $(cat err.txt)"
finish
