#!/usr/bin/env bash
# What scl90-score says of a table's faults: a row's error counts its other
# faulty fields, a code that fails row after row (99, -9, ND) is named once
# with the --missing that takes it as unanswered, subject codes on two rows
# are warned of once (lines in a CSV, rows in a workbook), and --min-answered
# takes a percent sign.
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
cd "$WORK"

# A made-up table: P02 has two 99s, P04 one, P05 "ND" twice and a -9, P07
# one "ND"; P01 and P03 occur twice, P06 has items 1 to 23 unanswered.
/usr/bin/python3 - <<'PY' || fail "writing the table"
rows = []
for n, subject in enumerate(["P01", "P02", "P03", "P04", "P05", "P06", "P01", "P03"]):
    rows.append([subject] + [str((n + item) % 5) for item in range(1, 91)])
rows[1][5] = rows[1][9] = "99"
rows[3][2] = "99"
rows[4][7] = rows[4][8] = "ND"
rows[4][20] = "-9"
rows[6][3] = "ND"
for item in range(1, 24):
    rows[5][item] = ""
with open("t.csv", "w") as out:
    out.write(",".join(["id"] + [f"scl{i}" for i in range(1, 91)]) + "\n")
    for row in rows:
        out.write(",".join(row) + "\n")
PY

cat > expected.txt <<'TXT'
scl90-score: t.csv:3: subject P02: item 5: value 99 is outside 0 to 4 (and 1 more item out of range); not scored
scl90-score: t.csv:5: subject P04: item 2: value 99 is outside 0 to 4; not scored
scl90-score: t.csv:6: subject P05: item 7: "ND" is not a number (and 2 more faulty fields in this row); not scored
scl90-score: t.csv:8: subject P01: item 3: "ND" is not a number; not scored
scl90-score: t.csv: warning: the codes 99 (3 fields in 2 rows) and ND (3 fields in 2 rows) recur in the rows not scored: --missing=99,ND would treat them as unanswered
scl90-score: t.csv: warning: 2 subject codes occur more than once: P01 (lines 2, 8), P03 (lines 4, 9)
TXT
"$SCORE" --table t.csv > out.csv 2> err.txt
status=$?
[ "$status" = 1 ] || fail "faulty rows: status $status"
diff expected.txt err.txt > diff.txt || fail "the messages of faulty rows: $(cat diff.txt)"
[ "$(cut -d, -f1 out.csv | tr '\n' ' ')" = "subject P01 P03 P06 P03 " ] || fail "rows scored: $(cut -d, -f1 out.csv)"

# Each case: options | expected status | expected standard error (; between lines).
while IFS='|' read -r options want_status want_err; do
  # shellcheck disable=SC2086
  "$SCORE" --table t.csv $options > out.csv 2> err.txt
  status=$?
  [ "$status" = "$want_status" ] || fail "$options: status $status, $(cat err.txt)"
  [ "$(tr '\n' ';' < err.txt)" = "$want_err" ] || fail "$options: $(cat err.txt)"
done <<'CASES'
--missing=99,ND,-9|0|scl90-score: t.csv: warning: 2 subject codes occur more than once: P01 (lines 2, 8), P03 (lines 4, 9);
--missing=ND|1|scl90-score: t.csv:3: subject P02: item 5: value 99 is outside 0 to 4 (and 1 more item out of range); not scored;scl90-score: t.csv:5: subject P04: item 2: value 99 is outside 0 to 4; not scored;scl90-score: t.csv:6: subject P05: item 20: value -9 is outside 0 to 4; not scored;scl90-score: t.csv: warning: the code 99 (3 fields in 2 rows) recurs in the rows not scored: --missing=99 would treat it as unanswered;scl90-score: t.csv: warning: 2 subject codes occur more than once: P01 (lines 2, 8), P03 (lines 4, 9);
CASES

# No warning of a subject on two rows where a row is a visit.
/usr/bin/python3 - <<'PY' || fail "writing the visits"
with open("visits.csv", "w") as out:
    out.write(",".join(["id", "date", "visit"] + [f"scl{i}" for i in range(1, 91)]) + "\n")
    for visit, date in ((1, "2026-01-12"), (2, "2026-02-23"), (3, "2026-02-23")):
        out.write(",".join(["P01", date, str(visit)] + [str((visit + item) % 5) for item in range(1, 91)]) + "\n")
PY
"$SCORE" compare --table visits.csv --order=visit > out.csv 2> err.txt || fail "compare: status $?, $(cat err.txt)"
[ ! -s err.txt ] || fail "compare warns: $(cat err.txt)"
# An order column that is not there is named as --order's, the option given.
"$SCORE" compare --table visits.csv --order=visits > out.csv 2> err.txt && fail "compare of no order column: status 0"
grep -qF 'visits.csv: no column "visits" for --order; table not read' err.txt || fail "compare of no order column: $(cat err.txt)"
# Scored, a dated table's rows of one subject on different dates are visits; two on one date a repeat.
"$SCORE" visits.csv > out.csv 2> err.txt || fail "visits scored: status $?, $(cat err.txt)"
[ "$(cat err.txt)" = "scl90-score: visits.csv: warning: 1 subject code occurs more than once: P01 on 2026-02-23 (lines 3, 4)" ] ||
  fail "visits scored: $(cat err.txt)"

# The same table as a workbook: its rows by number.
/usr/bin/python3 - <<'PY' || fail "writing the workbook"
import csv, openpyxl
book = openpyxl.Workbook()
for row in csv.reader(open("t.csv")):
    book.active.append([int(v) if v.lstrip("-").isdigit() else (v or None) for v in row])
book.save("t.xlsx")
PY
"$SCORE" --table t.xlsx > out.csv 2> err.txt
grep -qxF 'scl90-score: t.xlsx: warning: 2 subject codes occur more than once: P01 (rows 2, 8), P03 (rows 4, 9)' err.txt ||
  fail "workbook: $(cat err.txt)"
grep -qxF 'scl90-score: t.xlsx: warning: the codes 99 (3 fields in 2 rows) and ND (3 fields in 2 rows) recur in the rows not scored: --missing=99,ND would treat them as unanswered' err.txt ||
  fail "workbook hint: $(cat err.txt)"
"$SCORE" --table t.xlsx --missing=99,ND,-9 > out.csv 2> err.txt || fail "the workbook with the hint's --missing: $(cat err.txt)"

# The hint's --missing works however the code is written: a table exported
# with decimals writes 99 as 99.0, one with decimal commas as 99,0.
/usr/bin/python3 - <<'PY' || fail "writing the decimal tables"
for name, separator, code in (("dec.csv", ",", "99.0"), ("comma.csv", ";", "99,0")):
    with open(name, "w") as out:
        out.write(separator.join(["id"] + [f"scl{i}" for i in range(1, 91)]) + "\n")
        for n in range(3):
            out.write(separator.join([f"D{n}"] + [code if item == 4 else "2" for item in range(1, 91)]) + "\n")
PY
for table in dec.csv comma.csv; do
  "$SCORE" --table "$table" > out.csv 2> err.txt
  hint=$(sed -n 's/.*recurs in the rows not scored: \(--missing=[^ ]*\) would treat it as unanswered$/\1/p' err.txt)
  [ "$hint" = "--missing=99" ] || fail "$table: no hint: $(cat err.txt)"
  "$SCORE" --table "$table" "$hint" > out.csv 2> err.txt || fail "$table with the hint's $hint: status $?, $(cat err.txt)"
  [ "$(cut -d, -f1,3 out.csv | tr '\n' ' ')" = "subject,answered D0,89 D1,89 D2,89 " ] ||
    fail "$table with $hint: $(cut -d, -f1,3 out.csv)"
done

# --min-answered=80% is 80: P06 (67 of 90 answered, 74 %) has no GSI at 80, one at 70.
gsi() { "$SCORE" --table t.csv --missing=99,ND,-9 "$@" 2> /dev/null |
        /usr/bin/python3 -c 'import csv,sys; print([r["GSI"] for r in csv.DictReader(sys.stdin) if r["subject"] == "P06"][0])'; }
[ "$(gsi --min-answered=80%)" = "" ] || fail "--min-answered=80% left P06 a GSI"
[ "$(gsi --min-answered=80%)" = "$(gsi --min-answered=80)" ] || fail "80% and 80 differ"
[ -n "$(gsi --min-answered=70%)" ] || fail "--min-answered=70% withheld P06's GSI"
# A share written as a proportion (0.8 for 80 %) is taken as the percentage it is, with a warning.
"$SCORE" --table t.csv --missing=99,ND,-9 --min-answered=0.8 > /dev/null 2> err.txt
grep -qxF "scl90-score: --min-answered: warning: 0.8 is a percentage, 0.8 % of the items; for a share of 0.8 write --min-answered=80" err.txt ||
  fail "--min-answered=0.8: $(cat err.txt)"
[ -n "$(gsi --min-answered=0.8)" ] || fail "--min-answered=0.8 withheld P06's GSI"
"$SCORE" --table t.csv --missing=99,ND,-9 --min-answered=1 > /dev/null 2> err.txt
grep -q "min-answered" err.txt && fail "--min-answered=1 warned of: $(cat err.txt)"
"$SCORE" --table t.csv --min-answered=80%% > /dev/null 2> err.txt
[ $? = 2 ] && grep -qF "not '80%%'" err.txt || fail "80%% accepted: $(cat err.txt)"

# The subject codes seen are held in memory up to a bound, then in a scratch
# file; SCL90_TEST_SPOOL_AFTER makes the bound small. The warning, the scores
# and the status are the same however the codes are held: in memory, spooled
# in runs, a run a code, without a scratch folder, with a scratch file that
# fails part way (a file size limit), and in a table with dates.
/usr/bin/python3 - <<'PY' || fail "writing the long tables"
import random
rng = random.Random(30)
for name, dated in (("long.csv", False), ("dated.csv", True)):
    with open(name, "w") as out:
        out.write(",".join(["id"] + (["date"] if dated else []) + [f"scl{i}" for i in range(1, 91)]) + "\n")
        for n in range(3000):
            code = "L%d" % rng.randrange(2600) if n < 2990 else "L7"
            date = ["2026-03-0%d" % rng.randint(1, 2)] if dated else []
            out.write(",".join([code] + date + [str(rng.randrange(5)) for _ in range(90)]) + "\n")
PY
mkdir -p scratch
for table in long.csv dated.csv; do
  "$SCORE" --table "$table" > held.csv 2> held.txt || fail "$table: status $?"
  grep -q "subject codes occur more than once: L" held.txt || fail "$table: no warning: $(cat held.txt)"
  while IFS='|' read -r how command; do
    (eval "$command") > out.csv 2> err.txt || fail "$table, $how: status $?"
    cmp -s held.txt err.txt || fail "$table, $how: $(diff held.txt err.txt)"
    cmp -s held.csv out.csv || fail "$table, $how: other scores"
  done <<'HOW'
spooled|TMPDIR=$PWD/scratch SCL90_TEST_SPOOL_AFTER=20000 "$SCORE" --table "$table"
a code a run|TMPDIR=$PWD/scratch SCL90_TEST_SPOOL_AFTER=1 "$SCORE" --table "$table"
no scratch folder|TMPDIR=$PWD/none SCL90_TEST_SPOOL_AFTER=20000 "$SCORE" --table "$table"
a scratch file that fails|(trap '' XFSZ; ulimit -f 24; TMPDIR=$PWD/scratch SCL90_TEST_SPOOL_AFTER=8000 exec "$SCORE" --table "$table") | cat
HOW
done
[ -z "$(ls -A scratch)" ] || fail "the scratch file left: $(ls -A scratch)"
# The scratch file is made, in $TMPDIR, only beyond the bound.
if strace -o /dev/null true 2> /dev/null; then
  TMPDIR=$PWD/scratch SCL90_TEST_SPOOL_AFTER=20000 strace -f -e trace=openat -o trace.txt "$SCORE" --table long.csv > /dev/null 2>&1
  grep -q "\"$PWD/scratch\", .*O_TMPFILE" trace.txt || fail "no scratch file made: $(grep scratch trace.txt)"
  TMPDIR=$PWD/scratch strace -f -e trace=openat -o trace.txt "$SCORE" --table long.csv > /dev/null 2>&1
  ! grep -q "O_TMPFILE" trace.txt || fail "a scratch file made for a short table"
else
  echo "note: strace cannot trace here; the scratch file's making is not checked" >&2
fi

finish
