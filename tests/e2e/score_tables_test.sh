#!/usr/bin/env bash
# scl90-score on research tables end to end: item columns among covariates,
# separators, decimal commas and UTF-16; the coding of a whole table, of
# standard input and of a directory; norm groups per subject and caseness;
# SPSS and Stata files written and read back by R's haven and by readstat, and
# files that haven wrote scored; the format of -o's extension.
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
cd "$WORK"

# The headers: each case is a small table whose first subject answers 2 to
# every item but item 1 (3); it is scored (item 1 found: SOM total 25) or refused
# with the message given.
python3 - "$SCORE" <<'PY' || fail "headers"
import subprocess, sys
score = sys.argv[1]
def items(prefix, pad=False):
    return [prefix + ("%02d" % i if pad else str(i)) for i in range(1, 91)]
def table(header, sep=",", values=None):
    row = []
    for name in header:
        row.append(values.get(name, "2") if values else "2")
    return sep.join(header) + "\r\n" + sep.join(row) + "\r\n"
def first_is_3(header, first):
    return {first: "3", **{h: ("S1" if h in ("id", "ID", "code", "pid") else "2") for h in header if h != first}}
cases = [
    # name, header, separator, first item's column, extra options, expected error (None: scored)
    ("covariates with digits", ["id", "phq9", "visit2", "age", "gad7"] + items("scl"), ",", "scl1", [], None),
    ("zero padding and case", ["ID", "Visit2"] + items("SCL90_", True), ",", "SCL90_01", [], None),
    ("item_ and dots", ["code"] + [n.replace("_", ".") for n in items("item_")], ",", "item.1", [], None),
    ("bare numbers", ["id"] + items(""), ",", "1", [], None),
    ("semicolons", ["id", "phq9"] + items("q"), ";", "q1", [], None),
    ("tabs", ["id", "x1"] + items("q"), "\t", "q1", [], None),
    ("semicolons named", ["id", "phq9"] + items("q"), ";", "q1", ["--delimiter=;"], None),
    ("two prefixes chosen", ["id"] + items("t1_q") + items("t2_q"), ",", "t2_q1", ["--items=T2_Q"], None),
    ("two prefixes", ["id"] + items("t1_q") + items("t2_q"), ",", "t1_q1", [],
     'both "t1_q" and "t2_q" name all 90 items; choose one with --items=PREFIX; table not read'),
    ("semicolons read as commas", ["id", "phq9"] + items("q"), ";", "q1", ["--delimiter=,"],
     "no columns name the 90 items (separator ','; the names seen: \"id;phq9;q1;q2;q3;q4;q5;q6;q7;q8;q9;q10;q...\"); table not read"),
    ("a missing item", ["id"] + items("q")[:-1], ",", "q1", [],
     'the header does not name each of the 90 items once (columns "q"); no column for item 90; table not read'),
]
failed = 0
for name, header, sep, first, options, error in cases:
    open("h.csv", "w", newline="").write(table(header, sep, first_is_3(header, first)))
    run = subprocess.run([score, "--format=csv", *options, "--csv", "h.csv"], capture_output=True, text=True)
    if error is None:
        lines = run.stdout.splitlines()
        fields = dict(zip(lines[0].split(","), lines[1].split(","))) if len(lines) == 2 else {}
        if run.returncode != 0 or fields.get("SOM_total") != "25" or fields.get("answered") != "90":
            print("FAIL: %s: %d %s %s" % (name, run.returncode, run.stderr, lines[1:]), file=sys.stderr)
            failed += 1
    elif run.returncode != 1 or run.stderr != "scl90-score: h.csv: " + error + "\n":
        print("FAIL: %s: %d %s" % (name, run.returncode, run.stderr), file=sys.stderr)
        failed += 1
sys.exit(failed)
PY

# A decimal comma with semicolons, and a spreadsheet's UTF-16 "Unicode text" export.
python3 - <<'PY'
header = ["id", "name"] + ["q%d" % i for i in range(1, 91)]
row = ["P1", "Zoë"] + ["2,5"] + ["2"] * 89
open("semi.csv", "w", newline="").write(";".join(header) + "\r\n" + ";".join(row) + "\r\n")
text = "\t".join(header) + "\r\n" + "\t".join(row[:2] + ["3"] + row[3:]) + "\r\n"
open("unicode.txt", "wb").write(text.encode("utf-16"))  # with its byte order mark
PY
"$SCORE" --csv semi.csv --keep=name > semi.out 2> err.txt || fail "decimal comma: $(cat err.txt)"
grep -q '^P1,Zoë,semi.csv:2,90,12,24.5,' semi.out || fail "decimal comma: $(cat semi.out)"
"$SCORE" --table unicode.txt --keep=name > unicode.out 2> err.txt || fail "UTF-16: $(cat err.txt)"
grep -q '^P1,Zoë,unicode.txt:2,90,12,25,' unicode.out || fail "UTF-16: $(cat unicode.out)"

# The coding of a whole table: a single 5 refuses all of it; 0s and 5s keep
# the rows' own failures; the same on standard input, in a directory and,
# past the rows held, on a second reading.
python3 - <<'PY'
def write(path, rows):
    header = ["id"] + ["q%d" % i for i in range(1, 91)]
    open(path, "w", newline="").write("\n".join(",".join(r) for r in [header] + rows) + "\n")
ones = lambda name, v="1": [name] + [v] * 90
write("one5.csv", [ones("A"), ones("B"), ones("C")[:-1] + ["5"]])
write("both.csv", [ones("A", "5"), ones("B", "0"), ones("C")])
write("one0.csv", [ones("A", "2"), ones("B")[:-1] + ["0"]])
big = [ones("R%d" % i, str(1 + i % 3)) for i in range(6000)]
big[5500] = ones("R5500")[:-1] + ["0"]
write("late0.csv", big)
big[5500] = ones("R5500")[:-1] + ["5"]
write("late5.csv", big)
PY
coding() { # coding NAME EXPECTED-STATUS EXPECTED-ROWS COMMAND...
  local name="$1" status="$2" rows="$3"; shift 3
  "$@" > coding.out 2> err.txt; local got=$?
  [ "$got" = "$status" ] || fail "$name: status $got, $(cat err.txt)"
  [ "$(($(wc -l < coding.out) - 1))" = "$rows" ] || fail "$name: $(($(wc -l < coding.out) - 1)) rows scored"
}
coding "a single 5" 1 0 "$SCORE" --csv one5.csv
grep -qxF "scl90-score: one5.csv: the answers look coded 1 to 5: 1 answer of 5 (the first at line 4, item 90) and none of 0; nothing of it is scored; give --from-1-5 if it is coded 1 to 5" err.txt \
  || fail "a single 5: $(cat err.txt)"
coding "a single 5 with --from-1-5" 0 3 "$SCORE" --from-1-5 --csv one5.csv
coding "0s and 5s" 1 2 "$SCORE" --csv both.csv
grep -qF 'both.csv:2: subject A: item 1: value 5 is outside 0 to 4' err.txt || fail "0s and 5s: $(cat err.txt)"
coding "a 0 with --from-1-5" 1 0 "$SCORE" --from-1-5 --csv one0.csv
grep -qF "one0.csv: the answers look coded 0 to 4, not 1 to 5: 1 answer of 0 (the first at line 3, item 90) and none of 5; nothing of it is scored; leave out --from-1-5" err.txt \
  || fail "a 0 with --from-1-5: $(cat err.txt)"
coding "standard input" 1 0 "$SCORE" --csv - < one5.csv
grep -qF "scl90-score: standard input: the answers look coded 1 to 5" err.txt || fail "standard input: $(cat err.txt)"
coding "the first 0 after the rows held" 0 6000 "$SCORE" --csv late0.csv
coding "the first 5 after the rows held" 1 0 "$SCORE" --csv late5.csv
grep -qF "late5.csv: the answers look coded 1 to 5: 1 answer of 5 (the first at line 5502, item 90)" err.txt \
  || fail "the first 5 after the rows held: $(cat err.txt)"
mkdir visits
for name in V1 V2 V3; do for i in $(seq 1 90); do printf '%s\r\n' 2; done > visits/$name; done
sed -i '7s/.*/5\r/' visits/V2
coding "a directory with a 5" 1 0 "$SCORE" visits
grep -qF "scl90-score: visits: the answers look coded 1 to 5: 1 answer of 5 (the first at visits/V2, item 7)" err.txt \
  || fail "a directory with a 5: $(cat err.txt)"
sed -i '3s/.*/0\r/' visits/V3
coding "a directory with a 5 and a 0" 1 2 "$SCORE" visits

# Norm groups per subject, and caseness at its threshold. Group F: every norm
# mean 1, SD 0.5; group M: mean 2, SD 0.5. A subject of 2s has T 70 in F and
# 50 in M. The GSI norms of groups G629 and G630 put a subject of 2s at a GSI T
# of 62.9 and 63.0 (T = 50 + 10 * (2 - mean) / 10); their subscales at T 50.
python3 - <<'PY'
scales = "SOM OC IS DEP ANX HOS PHOB PAR PSY ADD".split()
rows = ["group,scale,mean,sd"]
for group, mean in (("F", 1), ("M", 2)):
    rows += ["%s,%s,%s,0.5" % (group, s, mean) for s in scales + ["GSI"]]
for group, gsi in (("G629", "-10.9"), ("G630", "-11")):
    rows += ["%s,%s,2,1" % (group, s) for s in scales] + ["%s,GSI,%s,10" % (group, gsi)]
# Two subscales at 63 (SOM and OC at T = 50 + 10 * (2 - -11) / 10), the GSI below.
rows += ["TWO,%s,%s" % (s, "-11,10" if s in ("SOM", "OC") else "2,1") for s in scales] + ["TWO,GSI,2,1"]
rows += ["ONE,%s,%s" % (s, "-11,10" if s == "SOM" else "2,1") for s in scales] + ["ONE,GSI,2,1"]
open("norms.csv", "w").write("\n".join(rows) + "\n")
header = ["id", "sex"] + ["q%d" % i for i in range(1, 91)]
subjects = [("A", "F"), ("B", "M"), ("C", "X"), ("D", "G629"), ("E", "G630"), ("F", "TWO"), ("G", "ONE")]
open("groups.csv", "w").write("\n".join(",".join(r) for r in [header] + [[s, g] + ["2"] * 90 for s, g in subjects]) + "\n")
PY
"$SCORE" --csv groups.csv --norms norms.csv --group-by sex --keep sex > groups.out 2> err.txt; status=$?
[ "$status" = 1 ] || fail "group-by: status $status"
grep -qxF 'scl90-score: groups.csv:4: subject C: no norms for the group "X" in norms.csv; not scored' err.txt \
  || fail "group-by: $(cat err.txt)"
python3 - <<'PY' || fail "group-by and caseness"
import csv
rows = {r["subject"]: r for r in csv.DictReader(open("groups.out", newline=""))}
assert sorted(rows) == ["A", "B", "D", "E", "F", "G"], sorted(rows)
assert rows["A"]["SOM_T"] == "70" and rows["A"]["GSI_T"] == "70" and rows["A"]["sex"] == "F", rows["A"]
# Each subject's norm group, right after the kept columns.
assert list(rows["A"])[:4] == ["subject", "sex", "group", "source"], list(rows["A"])
assert [rows[s]["group"] for s in "ABDEFG"] == ["F", "M", "G629", "G630", "TWO", "ONE"], rows
assert rows["B"]["SOM_T"] == "50" and rows["B"]["GSI_T"] == "50", rows["B"]
assert rows["A"]["case"] == "yes" and rows["B"]["case"] == "no"
assert (rows["D"]["GSI_T"], rows["D"]["case"]) == ("62.9", "no"), rows["D"]
assert (rows["E"]["GSI_T"], rows["E"]["case"]) == ("63", "yes"), rows["E"]
assert (rows["F"]["SOM_T"], rows["F"]["OC_T"], rows["F"]["case"]) == ("63", "63", "yes"), rows["F"]
assert (rows["G"]["SOM_T"], rows["G"]["case"]) == ("63", "no"), rows["G"]
PY
"$SCORE" --csv groups.csv --norms norms.csv --group-by sex --case-t=62.9 --format=json > groups.json 2> /dev/null
python3 - <<'PY' || fail "--case-t and JSON"
import json
rows = {r["subject"]: r for r in map(json.loads, open("groups.json"))}
assert rows["D"]["case"] is True and rows["B"]["case"] is False and rows["A"]["group"] == "F", rows["D"]
PY
"$SCORE" --csv groups.csv --norms norms.csv --group-by sex --format=html --keep sex -o groups.html 2> /dev/null
[ "$(grep -c 'class="case-marked"' groups.html)" = 3 ] || fail "HTML: the cases are not marked"
grep -qF '<p class="kept">sex: F</p>' groups.html || fail "HTML: no kept column"
"$SCORE" --csv groups.csv --norms norms.csv --group-by sex --format=table 2> /dev/null | grep -qxF '  norm group G629' \
  || fail "table: no norm group line"
# The workbook has the group column too, read back by openpyxl.
"$SCORE" --csv groups.csv --norms norms.csv --group-by sex --keep sex -o groups.xlsx 2> /dev/null
/usr/bin/python3 - <<'PY' || fail "xlsx: no group column"
import openpyxl
rows = list(openpyxl.load_workbook("groups.xlsx").active.values)
assert list(rows[0][:4]) == ["subject", "sex", "group", "source"], rows[0]
assert [r[2] for r in rows[1:]] == ["F", "M", "G629", "G630", "TWO", "ONE"], rows
PY

# SPSS and Stata files written, read back by haven and readstat; files that haven wrote, scored.
if command -v Rscript > /dev/null && Rscript -e 'library(haven)' > /dev/null 2>&1 && command -v readstat > /dev/null; then
  python3 - <<'PY'
header = ["id", "sex", "age"] + ["scl%d" % i for i in range(1, 91)]
hostility = {11, 24, 63, 67, 74, 81}  # P2 answers none of them
rows = [["P1", "F", "34"] + ["2"] * 90, ["P2", "M", "51"] + ["" if i in hostility else "3" for i in range(1, 91)]]
open("study.csv", "w").write("\n".join(",".join(r) for r in [header] + rows) + "\n")
PY
  "$SCORE" --csv study.csv --keep sex,age --norms norms.csv --group-by sex > study.out 2> err.txt || fail "study: $(cat err.txt)"
  for ext in sav dta; do
    "$SCORE" --csv study.csv --keep sex,age --norms norms.csv --group-by sex -o "study.$ext" 2> err.txt \
      || fail "$ext: $(cat err.txt)"
    readstat "study.$ext" "readstat-$ext.csv" > /dev/null 2>&1 || fail "$ext: readstat cannot convert it"
    python3 - "$ext" <<'PY' || fail "$ext: readstat's reading differs from the CSV output"
import csv, sys
ours = list(csv.DictReader(open("study.out", newline="")))
theirs = list(csv.DictReader(open("readstat-%s.csv" % sys.argv[1], newline="")))
# The subject variable is named after the table's id column.
theirs = [{("subject" if k == "id" else k): v for k, v in r.items()} for r in theirs]
assert list(theirs[0].keys()) == list(ours[0].keys()), (list(theirs[0].keys()), list(ours[0].keys()))
for a, b in zip(ours, theirs):
    for k in a:
        if a[k] == "" or k == "case":
            assert b[k] in ("", "1", "0", "1.000000", "0.000000"), (k, b[k])
        elif k in ("subject", "source", "sex", "group", "critical"):
            assert a[k] == b[k], (k, a[k], b[k])
        else:
            assert abs(float(a[k]) - float(b[k])) < 1e-6 * max(1, abs(float(a[k]))), (k, a[k], b[k])
PY
  done
  Rscript - > haven.out 2>&1 <<'R' || fail "haven: $(cat haven.out)"
library(haven)
ours <- read.csv("study.out", stringsAsFactors = FALSE)
for (file in c("study.sav", "study.dta")) {
  d <- if (grepl("sav$", file)) read_sav(file) else read_dta(file)
  stopifnot(identical(attr(d$SOM_mean, "label"), "Somatization: mean of the answered items (0-4)"))
  stopifnot(identical(attr(d$GSI, "label"), "Global Severity Index: mean of the answered items (0-4)"))
  stopifnot(is.character(d$sex), is.numeric(d$age), identical(as.numeric(d$age), c(34, 51)))
  stopifnot(identical(names(d)[1:5], c("id", "sex", "age", "group", "source")), identical(as.vector(d$group), c("F", "M")))
  stopifnot(identical(attr(d$group, "label"), "The norm group of the T-scores"))
  stopifnot(all(d$id == c("P1", "P2")), is.na(d$HOS_mean[2]), d$HOS_n[2] == 0)
  # The counts in a whole-number format, the scores with their decimals.
  fmt <- function(v) attr(d[[v]], if (grepl("sav$", file)) "format.spss" else "format.stata")
  whole <- if (grepl("sav$", file)) "F8.0" else "%8.0g"
  for (v in c("answered", "SOM_n", "HOS_n", "ADD_n", "PST", "case")) if (!identical(fmt(v), whole)) stop(file, ": ", v, " is ", fmt(v))
  for (v in c("SOM_mean", "GSI", "PSDI")) if (identical(fmt(v), whole)) stop(file, ": ", v, " is ", fmt(v))
  stopifnot(all(abs(d$GSI - ours$GSI) < 1e-6), all(abs(d$SOM_T - ours$SOM_T) < 1e-4))
  stopifnot(identical(as.vector(unclass(d$case)), c(1, 1)), identical(attr(d$case, "labels")[["yes"]], 1), identical(attr(d$case, "labels")[["no"]], 0))
}
# Written by haven: user-defined missing values (SPSS), tagged missing (Stata), a string item.
x <- data.frame(pid = c("A", "B"), visit2 = c(1, 2))
for (i in 1:90) x[[sprintf("SCL90_%02d", i)]] <- c(1, 2)
x$SCL90_05 <- labelled_spss(c(9, 2), labels = c(missing = 9), na_values = 9)
x$SCL90_06 <- c("3", "2")
write_sav(x, "haven.sav")
y <- x
y$SCL90_05 <- tagged_na("a")
y$SCL90_05[2] <- 2
write_dta(y, "haven.dta")
R
  for ext in sav dta; do
    "$SCORE" --table "haven.$ext" --id=pid --keep=visit2 > "haven-$ext.out" 2> err.txt || fail "haven.$ext: $(cat err.txt)"
    python3 - "$ext" <<'PY' || fail "haven.$ext scored wrong"
import csv, sys
rows = list(csv.DictReader(open("haven-%s.out" % sys.argv[1], newline="")))
assert [r["subject"] for r in rows] == ["A", "B"] and [r["visit2"] for r in rows] == ["1", "2"], rows
assert rows[0]["answered"] == "89" and rows[1]["answered"] == "90", rows
assert rows[0]["SOM_total"] == "12" and rows[1]["SOM_total"] == "24", rows
assert rows[0]["IS_total"] == "11" and rows[1]["IS_total"] == "18", rows   # item 6 is the text "3" and "2"
PY
  done
  # Missing values that an SPSS file declares, of each kind (codes, a range up to the highest
  # value and one down from the lowest, a text), are unanswered items and empty kept fields; the
  # values beside them are read, in the items and in kept columns.
  Rscript - > declared.out 2>&1 <<'R' || fail "haven, declared missing values: $(cat declared.out)"
library(haven)
z <- data.frame(pid = c("A", "B", "C", "D"))
z$note <- labelled_spss(c("ok", "NA", "x", "NB"), na_values = "NA")
z$age <- labelled_spss(c(-99, 40, 50.5, 9), na_values = -99)
for (i in 1:90) z[[sprintf("q%d", i)]] <- c(1, 2, 3, 4)
z$q1 <- labelled_spss(c(-99, 9, 2, 3), labels = c(refused = 9), na_values = c(9, -99))
z$q2 <- labelled_spss(c(8, 1e6, 3, 4), na_range = c(8, Inf))
z$q3 <- labelled_spss(c(-5, 0, -1, 2), na_range = c(-Inf, -1), na_values = 99)
write_sav(z, "declared.sav")
R
  "$SCORE" --table declared.sav --id=pid --keep=note,age --with-items > declared.csv 2> err.txt || fail "declared.sav: $(cat err.txt)"
  python3 - <<'PY' || fail "declared missing values read wrong"
import csv
rows = {r["subject"]: r for r in csv.DictReader(open("declared.csv", newline=""))}
def column(name): return [rows[s][name] for s in "ABCD"]
assert column("note") == ["ok", "", "x", "NB"], column("note")
assert column("age") == ["", "40", "50.5", "9"], column("age")
assert column("answered") == ["87", "88", "89", "90"], column("answered")
items = list(zip(column("i1"), column("i2"), column("i3")))
assert items == [("", "", ""), ("", "", "0"), ("2", "3", ""), ("3", "4", "2")], items
PY
  # SAS and compressed SPSS files, made by readstat from haven's Stata file (its missing value
  # is a tagged one, which SAS files keep too): the same scores.
  for ext in zsav sas7bdat xpt; do
    readstat haven.dta "haven.$ext" > /dev/null 2>&1 || { fail "readstat cannot write .$ext"; continue; }
    "$SCORE" --table "haven.$ext" --id=pid --keep=visit2 2> err.txt | sed "s/haven\.$ext:/haven.dta:/" > "haven-$ext.out"
    cmp -s "haven-$ext.out" haven-dta.out || fail "haven.$ext: $(cat err.txt) $(diff "haven-$ext.out" haven-dta.out | head -5)"
  done
  # A kept column named like a computed one (--keep=GSI, a covariate PST, gsi in any case) is
  # renamed kept_NAME with one warning; every format keeps the computed names and values, as
  # R's read.csv, haven and Python's json read them.
  python3 - <<'PY'
header = ["id", "GSI", "PST", "gsi"] + ["q%d" % i for i in range(1, 91)]
rows = [["K1", "99", "88", "77"] + ["2"] * 90, ["K2", "11", "22", "33"] + ["1"] * 45 + ["3"] * 45]
open("clash-in.csv", "w").write("\n".join(",".join(r) for r in [header] + rows) + "\n")
PY
  for ext in csv sav dta json txt html; do
    "$SCORE" --csv clash-in.csv --keep=GSI,PST,gsi -o "clash.$ext" 2> "clash-$ext.err" || fail "kept clash, $ext: status $?"
    [ "$(cat "clash-$ext.err")" = "scl90-score: --keep: warning: kept columns named like computed ones are renamed in the output: GSI as kept_GSI, PST as kept_PST, gsi as kept_gsi_2" ] ||
      fail "kept clash, $ext: said [$(cat "clash-$ext.err")]"
  done
  Rscript - > clash.out 2>&1 <<'R' || fail "kept clash read back: $(cat clash.out)"
library(haven)
for (file in c("clash.csv", "clash.sav", "clash.dta")) {
  d <- switch(sub(".*[.]", "", file), csv = read.csv(file), sav = read_sav(file), dta = read_dta(file))
  stopifnot(identical(names(d)[1:5], c(if (file == "clash.csv") "subject" else "id", "kept_GSI", "kept_PST", "kept_gsi_2", "source")))
  stopifnot(all(d$GSI == c(2, 2)), all(d$PST == c(90, 90)), all(d$kept_GSI == c(99, 11)), all(d$kept_gsi_2 == c(77, 33)))
  stopifnot(!any(grepl("^(GSI|PST)_2$|[.]1$", names(d))))
}
R
  # The subject variable takes the id column's name and, from an SPSS or Stata file with
  # numeric ids, its type, so that R merges the scores back on it; an id column named like a
  # computed one is renamed as a kept one is, and a text id stays a text.
  Rscript - > merge.out 2>&1 <<'R' || fail "merge on the id: $(cat merge.out)"
library(haven)
x <- data.frame(patient = c(101, 7, 2024), age = c(30, 40, 50))
for (i in 1:90) x[[sprintf("q%d", i)]] <- c(1, 2, 3)
s <- x; attr(s$patient, "format.spss") <- "F6.0"; write_sav(s, "ids.sav")
d <- x; attr(d$patient, "format.stata") <- "%6.0f"; write_dta(d, "ids.dta")
y <- x; names(y)[1] <- "GSI"; write_sav(y, "gsi-id.sav")
z <- x; z$patient <- c("101", "007", "x"); write_sav(z, "text-id.sav")
R
  # A workbook's numeric cells are numbers too (a long id widens the format); a text cell of a
  # zero-padded code keeps the id a text.
  /usr/bin/python3 - <<'PY'
import openpyxl
for name, ids in (("ids.xlsx", [101, 7, 2024123456]), ("padded-id.xlsx", [101, "007", 2024])):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.append(["patient", "age"] + ["q%d" % i for i in range(1, 91)])
    for n, id in enumerate(ids):
        sheet.append([id, 30 + 10 * n] + [n + 1] * 90)
    book.save(name)
PY
  for input in ids.sav ids.dta gsi-id.sav text-id.sav ids.xlsx padded-id.xlsx; do
    id=patient; [ "$input" = gsi-id.sav ] && id=GSI
    for ext in sav dta; do
      "$SCORE" --table "$input" --id=$id -o "${input%.*}-${input##*.}.$ext" 2> err.txt || fail "$input to $ext: $(cat err.txt)"
    done
  done
  Rscript - >> merge.out 2>&1 <<'R' || fail "merge on the id: $(cat merge.out)"
library(haven)
x <- read_sav("ids.sav")
for (file in c("ids-sav.sav", "ids-sav.dta", "ids-dta.sav", "ids-dta.dta")) {
  d <- if (grepl("sav$", file)) read_sav(file) else read_dta(file)
  stopifnot(names(d)[1] == "patient", is.numeric(d$patient), identical(as.vector(d$patient), c(101, 7, 2024)))
  m <- merge(x[, c("patient", "age")], d[, c("patient", "GSI")], by = "patient")
  stopifnot(nrow(m) == 3, identical(m$GSI[m$patient == 2024], 3))
}
d <- read_sav("gsi-id-sav.sav")
stopifnot(identical(names(d)[1], "kept_GSI"), identical(as.vector(d$kept_GSI), c(101, 7, 2024)), identical(as.vector(d$GSI), c(1, 2, 3)))
d <- read_dta("text-id-sav.dta")
stopifnot(identical(names(d)[1], "patient"), identical(as.vector(d$patient), c("101", "007", "x")))
# The numeric id keeps its input's format within its family (F6.0 shows 101, not 101.00), and
# takes a whole-number one wide enough for its longest id elsewhere.
fmt <- function(d, file) attr(d$patient, if (grepl("sav$", file)) "format.spss" else "format.stata")
for (case in list(c("ids-sav.sav", "F6.0"), c("ids-dta.dta", "%6.0f"), c("ids-sav.dta", "%8.0g"),
                  c("ids-dta.sav", "F8.0"), c("ids-xlsx.sav", "F10.0"), c("ids-xlsx.dta", "%10.0g"))) {
  d <- if (grepl("sav$", case[1])) read_sav(case[1]) else read_dta(case[1])
  if (!identical(fmt(d, case[1]), case[2])) stop(case[1], ": the id's format is ", fmt(d, case[1]), ", not ", case[2])
}
for (file in c("ids-xlsx.sav", "ids-xlsx.dta")) {
  d <- if (grepl("sav$", file)) read_sav(file) else read_dta(file)
  stopifnot(is.numeric(d$patient), identical(as.vector(d$patient), c(101, 7, 2024123456)))
}
for (file in c("padded-id-xlsx.sav", "padded-id-xlsx.dta")) {
  d <- if (grepl("sav$", file)) read_sav(file) else read_dta(file)
  stopifnot(identical(as.vector(d$patient), c("101", "007", "2024")))
}
R
  # --keep of the subject column itself: in CSV (whose subject column is "subject") a column of
  # its own name; in SPSS and Stata, whose subject variable already is that column, the copy is
  # left out; a kept column of the subject's name with other values is kept_NAME.
  /usr/bin/python3 - <<'PY'
rows = [["patient", "PATIENT", "age"] + ["q%d" % i for i in range(1, 91)]]
rows += [["101", "9", "30"] + ["1"] * 90, ["7", "8", "40"] + ["2"] * 90]
open("other-in.csv", "w").write("\n".join(",".join(r) for r in rows) + "\n")
PY
  for ext in csv sav dta; do
    "$SCORE" --table ids.sav --id=patient --keep=patient,age -o "self-keep.$ext" 2> err.txt || fail "--keep of the id, $ext: $(cat err.txt)"
    [ -s err.txt ] && fail "--keep of the id, $ext: said [$(cat err.txt)]"
    "$SCORE" --csv other-in.csv --id=patient --keep=PATIENT -o "other-keep.$ext" 2> err.txt || fail "--keep of another, $ext: $(cat err.txt)"
  done
  [ "$(head -n 1 self-keep.csv | cut -d, -f1-4)" = "subject,patient,age,source" ] || fail "--keep of the id, csv: $(head -c 40 self-keep.csv)"
  Rscript - >> merge.out 2>&1 <<'R' || fail "--keep of the id: $(cat merge.out)"
library(haven)
for (file in c("self-keep.sav", "self-keep.dta")) {
  d <- if (grepl("sav$", file)) read_sav(file) else read_dta(file)
  if (!identical(names(d)[1:3], c("patient", "age", "source"))) stop(file, ": ", paste(names(d)[1:4], collapse = " "))
  stopifnot(identical(as.vector(d$patient), c(101, 7, 2024)))
}
for (file in c("other-keep.sav", "other-keep.dta")) {
  d <- if (grepl("sav$", file)) read_sav(file) else read_dta(file)
  if (!identical(names(d)[1:3], c("patient", "kept_PATIENT", "source"))) stop(file, ": ", paste(names(d)[1:4], collapse = " "))
  stopifnot(identical(as.vector(d$kept_PATIENT), c(9, 8)))
}
R
  # readstat reads the same: the ids as numbers, unquoted.
  for file in ids-sav.sav ids-dta.dta ids-xlsx.sav; do
    [ "$(readstat "$file" - 2> /dev/null | sed -n 2p | cut -d, -f1)" = 101.000000 ] ||
      fail "$file: readstat reads the first id as [$(readstat "$file" - 2>&1 | sed -n 2p | cut -d, -f1)]"
  done
  # Kept columns carry their variable labels, value labels and formats from an SPSS or Stata
  # file into an SPSS or Stata file (a format only within its own family: SPSS's F1.0 means
  # nothing to Stata); a CSV's kept columns keep the label they had.
  Rscript - > labels.out 2>&1 <<'R' || fail "kept labels: $(cat labels.out)"
library(haven)
x <- data.frame(pid = c("A", "B", "C"))
x$sex <- labelled(c(1, 2, 1), labels = c(female = 1, male = 2), label = "Sex of the patient")
x$site <- labelled(c("n", "s", "n"), labels = c(North = "n", South = "s"), label = "Clinic site")
x$age <- c(30, 40, 50)
attr(x$age, "label") <- "Age in years"
for (i in 1:90) x[[sprintf("q%d", i)]] <- c(1, 2, 3)
s <- x; attr(s$sex, "format.spss") <- "F1.0"; write_sav(s, "labels.sav")
d <- x; d$site <- NULL; attr(d$sex, "format.stata") <- "%1.0f"; write_dta(d, "labels.dta")
write.csv(as.data.frame(lapply(x, as.vector)), "labels.csv", row.names = FALSE)
R
  for input in labels.sav labels.dta labels.csv; do
    keep=sex,age; [ "$input" = labels.dta ] || keep=sex,site,age
    for ext in sav dta; do
      "$SCORE" --table "$input" --id=pid --keep=$keep -o "${input%.*}-${input##*.}.$ext" 2> err.txt || fail "$input to $ext: $(cat err.txt)"
    done
  done
  Rscript - >> labels.out 2>&1 <<'R' || fail "kept labels read back: $(cat labels.out)"
library(haven)
fmt <- function(d, v, file) attr(d[[v]], if (grepl("sav$", file)) "format.spss" else "format.stata")
for (file in c("labels-sav.sav", "labels-sav.dta", "labels-dta.sav", "labels-dta.dta")) {
  d <- if (grepl("sav$", file)) read_sav(file) else read_dta(file)
  if (!inherits(d$sex, "haven_labelled")) stop(file, ": sex is ", class(d$sex)[1])
  if (!identical(attr(d$sex, "labels"), c(female = 1, male = 2))) stop(file, ": ", deparse(attr(d$sex, "labels")))
  if (!identical(attr(d$sex, "label"), "Sex of the patient")) stop(file, ": ", attr(d$sex, "label"))
  if (!identical(attr(d$age, "label"), "Age in years")) stop(file, ": age ", attr(d$age, "label"))
  stopifnot(identical(as.vector(unclass(d$sex)), c(1, 2, 1)), identical(as.vector(d$age), c(30, 40, 50)))
  stopifnot(identical(as.character(as_factor(d$sex)), c("female", "male", "female")))
  own <- grepl("sav[.]sav$|dta[.]dta$", file)
  want <- if (!own) NULL else if (grepl("sav$", file)) "F1.0" else "%1.0f"
  if (own && !identical(fmt(d, "sex", file), want)) stop(file, ": format ", fmt(d, "sex", file))
  if (!own && identical(fmt(d, "sex", file), if (grepl("sav$", file)) "%1.0f" else "F1.0")) stop(file, ": a foreign format")
}
# A text's value labels: SPSS keeps them; Stata labels numbers only, so the text stays plain.
d <- read_sav("labels-sav.sav")
stopifnot(inherits(d$site, "haven_labelled"), identical(attr(d$site, "labels"), c(North = "n", South = "s")))
d <- read_dta("labels-sav.dta")
stopifnot(identical(as.vector(d$site), c("n", "s", "n")), identical(attr(d$site, "label"), "Clinic site"))
# From a CSV, as before: plain values, the label of a copied column.
for (file in c("labels-csv.sav", "labels-csv.dta")) {
  d <- if (grepl("sav$", file)) read_sav(file) else read_dta(file)
  stopifnot(!inherits(d$sex, "haven_labelled"), identical(as.vector(d$sex), c(1, 2, 1)))
  stopifnot(identical(attr(d$sex, "label"), "sex (copied from the input)"))
}
R
  # norms --group-by on an SPSS or Stata code names the groups by their value labels (a code
  # without one by itself); scoring the same file with those norms, or with norms named by the
  # codes, finds each subject's group.
  Rscript - > groups.out 2>&1 <<'R' || fail "labelled groups: $(cat groups.out)"
library(haven)
set.seed(3)
n <- 40
x <- data.frame(pid = sprintf("P%d", 1:n))
x$sex <- labelled(rep(c(1, 2), n / 2), labels = c(female = 1, male = 2), label = "Sex")
x$site <- labelled(rep(c("n", "s", "x", "n"), n / 4), labels = c(North = "n", South = "s"))
for (i in 1:90) x[[sprintf("q%d", i)]] <- pmin(4, rpois(n, 0.3 + (1:n) / 20))
write_sav(x, "groups.sav"); x$site <- NULL; write_dta(x, "groups.dta")
R
  for ext in sav dta; do
    "$SCORE" norms --group-by=sex --table "groups.$ext" > "groups-$ext.csv" 2> err.txt || fail "norms of groups.$ext: $(cat err.txt)"
    [ "$(tail -n +2 "groups-$ext.csv" | cut -d, -f1 | sort -u | tr '\n' ' ')" = "female male " ] ||
      fail "groups.$ext: the groups are $(tail -n +2 "groups-$ext.csv" | cut -d, -f1 | sort -u | tr '\n' ' ')"
    sed 's/^female,/1,/; s/^male,/2,/' "groups-$ext.csv" > "codes-$ext.csv"
    for norms in "groups-$ext.csv" "codes-$ext.csv"; do
      "$SCORE" --table "groups.$ext" --id=pid --norms "$norms" --group-by=sex > "scored-$norms" 2> err.txt ||
        fail "groups.$ext with $norms: $(cat err.txt)"
    done
    # The group column names the norm group used: the label's, or the code's.
    python3 - "$ext" <<'PY' || fail "groups.$ext scored wrong"
import csv, sys
ext = sys.argv[1]
labels = list(csv.DictReader(open("scored-groups-%s.csv" % ext, newline="")))
codes = list(csv.DictReader(open("scored-codes-%s.csv" % ext, newline="")))
assert len(labels) == 40 and [r["group"] for r in labels] == ["female", "male"] * 20, [r["group"] for r in labels][:4]
assert [r["group"] for r in codes] == ["1", "2"] * 20, [r["group"] for r in codes][:4]
assert labels[0]["SOM_T"] != "" and all({k: v for k, v in a.items() if k != "group"} == {k: v for k, v in b.items() if k != "group"}
                                       for a, b in zip(labels, codes))
PY
  done
  "$SCORE" norms --group-by=site --table groups.sav > sites.csv 2> err.txt || fail "norms by site: $(cat err.txt)"
  [ "$(tail -n +2 sites.csv | cut -d, -f1 | sort -u | tr '\n' ' ')" = "North South x " ] ||
    fail "sites: $(tail -n +2 sites.csv | cut -d, -f1 | sort -u | tr '\n' ' ')"
  python3 - <<'PY' || fail "kept clash: JSON, table or HTML"
import json
rows = [json.loads(line) for line in open("clash.json")]
assert rows[0]["GSI"] == 2 and rows[0]["PST"] == 90, rows[0]
assert rows[0]["kept"] == {"kept_GSI": "99", "kept_PST": "88", "kept_gsi_2": "77"}, rows[0]["kept"]
table = open("clash.txt").read()
assert "kept_GSI 99" in table and "GSI 2.00" in table, table[:400]
assert "kept_GSI: 99" in open("clash.html").read()
PY

  # A SAS transport file cut short (versions 5 and 8: its length no whole number of records,
  # a cut at a record's end within a row, the last record gone) is refused naming the file,
  # nothing of it scored; the whole file gives its 30 rows.
  Rscript -e 'library(haven); x <- data.frame(pid = paste0("P", 1:30)); for (i in 1:90) x[[sprintf("q%d", i)]] <- (1:30 + i) %% 5
              write_xpt(x, "cut5.xpt", version = 5); write_xpt(x, "cut8.xpt", version = 8)' > /dev/null 2>&1 ||
    fail "haven cannot write .xpt"
  for version in 5 8; do
    size=$(stat -c %s "cut$version.xpt")
    for length in $((size / 2)) $((size / 2 / 80 * 80)) $((size - 80)) $((size - 1)) "$size"; do
      head -c "$length" "cut$version.xpt" > part.xpt
      "$SCORE" --table part.xpt > part.csv 2> err.txt; status=$?
      rows=$(($(wc -l < part.csv) - 1))
      if [ "$length" = "$size" ]; then
        [ "$status/$rows" = 0/30 ] || fail "xpt $version whole: status $status, $rows rows: $(cat err.txt)"
      else
        [ "$status/$rows" = 1/0 ] || fail "xpt $version cut at $length of $size: status $status, $rows rows"
        grep -q "^scl90-score: part.xpt: not a readable data file: a SAS transport file cut short (.*); nothing of it is scored$" err.txt ||
          fail "xpt $version cut at $length: said [$(cat err.txt)]"
      fi
    done
  done

  # Long kept texts: 20 subjects, texts of every length around SPSS's segments and Stata's
  # str# limit, and two long ones in the middle (4,100 bytes of UTF-8 and 40,000 bytes).
  # Every subject is written, each text whole (Stata: strL; SPSS: very long strings), but
  # for the two beyond what an SPSS string holds, cut with a warning.
  python3 - <<'PY'
lengths = [5, 252, 253, 255, 256, 504, 510, 511, 2045, 4100, 2046, 40000, 765, 1020, 32766, 32767, 9, 254, 257, 1]
header = ["id", "notes", "age"] + ["q%d" % i for i in range(1, 91)]
rows = []
for n, length in enumerate(lengths, 1):
    note = ("\u00e9" * 2000 + "x" * 100) if length == 4100 else ("%02d" % n) + "z" * (length - 2) if length > 2 else "n" * length
    rows.append(["S%d" % n, note, str(20 + n)] + [str((n + i) % 5) for i in range(1, 91)])
open("long.csv", "w", encoding="utf-8").write("\n".join(",".join(r) for r in [header] + rows) + "\n")
open("long-notes.txt", "w", encoding="utf-8").write("\n".join(r[1] for r in rows) + "\n")
PY
  for ext in sav dta; do
    "$SCORE" --csv long.csv --keep=notes,age -o "long.$ext" 2> "long-$ext.err"; status=$?
    [ "$status" = 0 ] || fail "long texts, $ext: status $status: $(cat "long-$ext.err")"
  done
  for row in 12 16; do
    grep -qxF "scl90-score: long.csv:$((row + 1)): warning: subject S$row: a text longer than an SPSS string holds (32766 bytes) cut to fit: notes" long-sav.err ||
      fail "long texts, sav: said [$(cat long-sav.err)]"
  done
  [ ! -s long-dta.err ] || fail "long texts, dta: said [$(cat long-dta.err)]"
  Rscript - > long.out 2>&1 <<'R' || fail "long texts read back by haven: $(cat long.out)"
library(haven)
notes <- readLines("long-notes.txt", encoding = "UTF-8")
for (file in c("long.sav", "long.dta")) {
  d <- if (grepl("sav$", file)) read_sav(file) else read_dta(file)
  stopifnot(nrow(d) == 20, all(d$subject == paste0("S", 1:20)), all(d$age == 20 + 1:20))
  expected <- notes
  if (grepl("sav$", file)) expected[c(12, 16)] <- substr(notes[c(12, 16)], 1, 32766)
  bad <- which(d$notes != expected)
  if (length(bad) > 0) stop(file, ": notes of rows ", paste(bad, collapse = " "), " differ: ",
                            paste(nchar(d$notes[bad], type = "bytes"), collapse = " "))
  stopifnot(all(d$answered == 90), !any(is.na(d$GSI)))
}
R
else
  echo "skipped: the SPSS and Stata round trips need R's haven and readstat (tools/install-deps.sh --tests)"
fi

# The format follows -o's extension unless --format says otherwise; a binary format never goes to a terminal.
"$SCORE" --csv study.csv -o out.json 2> /dev/null && head -c 12 out.json | grep -qF '{"subject":' || fail "-o .json"
"$SCORE" --csv study.csv -o out.HTML 2> /dev/null && head -c 15 out.HTML | grep -qF '<!DOCTYPE html>' || fail "-o .HTML"
"$SCORE" --csv study.csv -o out.txt 2> /dev/null && grep -q '^SUBJECT P1' out.txt || fail "-o .txt"
"$SCORE" --csv study.csv -o out.dat 2> /dev/null && head -c 8 out.dat | grep -qF 'subject,' || fail "-o of another extension"
"$SCORE" --csv study.csv --format=json -o out.dat 2> /dev/null && head -c 12 out.dat | grep -qF '{"subject":' || fail "--format over -o"
# but a name that promises another format is refused, and nothing is written.
"$SCORE" --csv study.csv --format=csv -o out.sav 2> /dev/null; status=$?
[ "$status" = 2 ] && [ ! -e out.sav ] || fail "--format=csv -o out.sav: status $status"
"$SCORE" --csv study.csv --format=sav | head -c 4 | grep -qF '$FL2' || fail "sav to a pipe"
script -qec "'$SCORE' --csv study.csv --format=dta" /dev/null > tty.out 2>&1
grep -qF "scl90-score: a sav, dta or xlsx file is not for a terminal: give -o FILE or redirect the output" tty.out \
  || fail "dta to a terminal: $(cat tty.out)"

finish
