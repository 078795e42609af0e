#!/usr/bin/env bash
# scl90-score's operands recognised by their content, not their names: a text whose header
# names item columns is read exactly as --csv reads it; an SPSS, Stata, SAS or Excel file,
# by its magic bytes, as --table reads it; a directory's such files each as a table; any
# other file is refused with what it looks like and what to use; response files keep
# their rules.
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
cd "$WORK"

sheet() { local i; for i in $(seq 1 90); do printf ' %s \r\n' "$1"; done; }
python3 - <<'PY'
import random
random.seed(7)
header = ["id", "age"] + ["q%d" % i for i in range(1, 91)]
rows = [["S%d" % n, str(30 + n)] + [str(random.randint(0, 4)) for _ in range(90)] for n in range(1, 6)]
text = "\n".join(",".join(r) for r in [header] + rows) + "\n"
open("study.csv", "w").write(text)
open("study-semicolon.txt", "w").write(text.replace(",", ";"))
open("study-utf16.csv", "wb").write(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))
open("partial.csv", "w").write(",".join(header[:40]) + "\n" + ",".join(rows[0][:40]) + "\n")  # 38 items: a table
open("words.csv", "w").write("id,age,sex\nS1,34,F\n")
open("titled.csv", "w").write("Study export; made-up\n\n" + text)  # a title and an empty line above the header
open("binary.dat", "wb").write(b"\x00\x01\x02abc" * 50)
for name, magic in [("book.xls", b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"), ("data.parquet", b"PAR1"),
                    ("data.feather", b"ARROW1\x00\x00"), ("report.pdf", b"%PDF-1.4\n"), ("data.rds", b"\x1f\x8b\x08\x00"),
                    ("notes.docx", b"PK\x03\x04\x14\x00\x06\x00word/document.xml"), ("data.RData", b"RDX3\nX\n")]:
    open(name, "wb").write(magic + bytes(200))
PY
sheet 2 > CASE1
printf '%s\r\n' "$(seq -s, 1 90 | sed 's/[0-9]*/1/g')" > ONELINE   # 90 items on one line: a response file
{ printf '3X\r\n'; sheet 1 | tail -n 89; } > DAMAGED                   # read as LOAD reads it, with a warning

# A text table named without --csv: the same output, byte for byte, as --csv gives it.
"$SCORE" --csv study.csv > expected.csv 2> /dev/null || fail "--csv study.csv: status $?"
for table in study.csv study-semicolon.txt study-utf16.csv; do
  "$SCORE" --format=csv "$table" > got.csv 2> err.txt; status=$?
  [ "$status" = 0 ] || fail "$table: status $status: $(cat err.txt)"
  [ ! -s err.txt ] || fail "$table: said [$(cat err.txt)]"
  "$SCORE" --format=csv --csv "$table" > want.csv 2> /dev/null
  cmp -s got.csv want.csv || fail "$table: not as --csv reads it: $(diff got.csv want.csv | head -3)"
  [ "$(wc -l < got.csv)" = 6 ] || fail "$table: $(wc -l < got.csv) lines"
done
# A header of item columns that does not name all 90 is a table, refused as --csv refuses it.
"$SCORE" partial.csv > /dev/null 2> err.txt; status=$?
[ "$status" = 1 ] && grep -qF "partial.csv: the header does not name each of the 90 items once" err.txt ||
  fail "partial.csv: status $status: $(cat err.txt)"

# SPSS, Stata, SAS and Excel files by their magic bytes, whatever their names: as --table reads them.
if command -v readstat > /dev/null && command -v Rscript > /dev/null && Rscript -e 'library(haven)' > /dev/null 2>&1; then
  Rscript -e 'library(haven); d <- read.csv("study.csv"); write_sav(d, "study.sav"); write_dta(d, "study.dta")
              write_xpt(d, "study5.xpt", version = 5); write_xpt(d, "study8.xpt", version = 8)' > /dev/null 2>&1 ||
    fail "haven cannot write the files"
  for ext in zsav sas7bdat; do readstat study.dta "study.$ext" > /dev/null 2>&1 || fail "readstat cannot write .$ext"; done
  for file in study.sav study.zsav study.dta study.sas7bdat study5.xpt study8.xpt; do
    cp "$file" "unnamed-$file.data"
    "$SCORE" --format=csv "unnamed-$file.data" > got.csv 2> err.txt; status=$?
    [ "$status" = 0 ] || fail "$file by its bytes: status $status: $(cat err.txt)"
    "$SCORE" --format=csv --table "$file" | sed "s/,$file:/,unnamed-$file.data:/" > want.csv 2> /dev/null
    cmp -s got.csv want.csv || fail "$file by its bytes: not as --table reads it: $(diff got.csv want.csv | head -3)"
    [ "$(wc -l < got.csv)" = 6 ] || fail "$file by its bytes: $(wc -l < got.csv) lines"
  done
  # Given to --csv, which reads text, each is refused saying what it looks like and to use
  # --table (under a name of its kind; from standard input, as a file); the run goes on.
  while IFS='|' read -r file looks extension; do
    for given in "$file" "unnamed-$file.data" -; do
      case $given in
        -) source="standard input" use="save it as a file named FILE$extension and give --table FILE" ;;
        unnamed-*) source=$given use="name it FILE$extension and give --table FILE" ;;
        *) source=$given use="give it as --table FILE" ;;
      esac
      "$SCORE" --format=csv --csv="$given" CASE1 < "$file" > got.csv 2> err.txt; status=$?
      [ "$status" = 1 ] || fail "--csv $given: status $status, not 1"
      [ "$(cat err.txt)" = "scl90-score: $source: looks like $looks, not a text table; $use" ] ||
        fail "--csv $given: said [$(cat err.txt)]"
      [ "$(cut -d, -f1 got.csv | tr '\n' ' ')" = "subject CASE1 " ] || fail "--csv $given: the run did not go on"
    done
  done <<'CASES'
study.sav|an SPSS data file|.sav
study.zsav|an SPSS data file|.sav
study.dta|a Stata file|.dta
study.sas7bdat|a SAS data set|.sas7bdat
study5.xpt|a SAS transport file|.xpt
CASES
  # Given to --norms, a data file is named as what it is, not as broken CSV (one group or several).
  for groups in --group=ref --group-by=sex; do
    "$SCORE" --norms study.sav "$groups" CASE1 > /dev/null 2> err.txt; status=$?
    [ "$status" = 2 ] && [ "$(cat err.txt)" = "scl90-score: study.sav: looks like an SPSS data file, not a norms file (CSV: group,scale,mean,sd)" ] ||
      fail "--norms study.sav $groups: status $status, said [$(cat err.txt)]"
  done
else
  echo "skipped: the statistical files need R's haven and readstat (tools/install-deps.sh --tests)"
fi
if /usr/bin/python3 -c 'import openpyxl' 2> /dev/null; then
  /usr/bin/python3 - <<'PY'
import csv, openpyxl
book = openpyxl.Workbook()
for row in csv.reader(open("study.csv")):
    book.active.append([int(v) if v.isdigit() else v for v in row])
book.save("study.xlsx")
PY
  cp study.xlsx workbook.bin
  "$SCORE" --format=csv workbook.bin > got.csv 2> err.txt || fail "an Excel workbook by its bytes: status $?: $(cat err.txt)"
  "$SCORE" --format=csv --table study.xlsx | sed 's/,study.xlsx:/,workbook.bin:/' > want.csv 2> /dev/null
  cmp -s got.csv want.csv || fail "an Excel workbook by its bytes: $(diff got.csv want.csv | head -3)"
  [ "$(wc -l < got.csv)" = 6 ] || fail "an Excel workbook by its bytes: $(wc -l < got.csv) lines"
  # Given to --csv: its first line need not show that it is a workbook, the archive does.
  for given in study.xlsx workbook.bin; do
    use="give it as --table FILE"
    [ "$given" = workbook.bin ] && use="name it FILE.xlsx and give --table FILE"
    "$SCORE" --format=csv --csv="$given" > got.csv 2> err.txt; status=$?
    [ "$status/$(cat err.txt)" = "1/scl90-score: $given: looks like an Excel workbook, not a text table; $use" ] ||
      fail "--csv $given: status $status, said [$(cat err.txt)]"
  done
else
  fail "python3-openpyxl is missing (bash tools/install-deps.sh --tests installs it)"
fi

# Anything else is refused, named, with what it looks like and what to use; the run goes on.
# Cases: the file, what the line says it looks like.
while IFS='|' read -r file looks; do
  "$SCORE" --format=csv "$file" CASE1 > got.csv 2> err.txt; status=$?
  [ "$status" = 1 ] || fail "$file: status $status, not 1"
  grep -qF "scl90-score: $file: looks like $looks, neither a response file nor a table that scl90-score reads; " err.txt ||
    fail "$file: said [$(cat err.txt)]"
  grep -qE "(give|save|name)" err.txt || fail "$file: no word of what to use: $(cat err.txt)"
  [ "$(cut -d, -f1 got.csv | tr '\n' ' ')" = "subject CASE1 " ] || fail "$file: the run did not go on: $(cut -c1-30 got.csv)"
done <<'CASES'
words.csv|a table whose header names no item columns (separator ','; the names seen: "id", "age", "sex")
titled.csv|a table whose header, on line 3, names item columns below other lines
binary.dat|a binary file
book.xls|an Excel 97-2003 workbook (or another OLE file)
data.parquet|a Parquet file
data.feather|a Feather (Arrow) file
report.pdf|a PDF document
data.rds|a compressed file (such as R's .rds or .RData)
data.RData|an R data file (.RData or .rds)
notes.docx|a zip archive (a Word or OpenDocument file, or another archive)
CASES

# Response files keep their rules: one line of 90 items, a damaged item read as LOAD reads it.
"$SCORE" --format=csv ONELINE DAMAGED > got.csv 2> err.txt; status=$?
[ "$status" = 0 ] || fail "response files: status $status: $(cat err.txt)"
grep -q '^ONELINE,ONELINE,90,12,12,1,' got.csv && grep -q '^DAMAGED,DAMAGED,90,12,14,' got.csv ||
  fail "response files: [$(cut -c1-40 got.csv)]"
grep -qF 'DAMAGED: warning: item 1: "3X" is not a plain number' err.txt || fail "the damaged item: $(cat err.txt)"

# compare and verify take response files: a table or another file among them is refused, with what to use.
while IFS='|' read -r args status said; do
  # shellcheck disable=SC2086
  "$SCORE" $args > /dev/null 2> err.txt; got=$?
  [ "$got" = "$status" ] || fail "$args: status $got, not $status"
  grep -qF "$said" err.txt || fail "$args: said [$(cat err.txt)]"
done <<'CASES'
compare study.csv CASE1|1|study.csv: a table, not a response file; a long table of visits is compared by compare --table=FILE --order=COLUMN
verify CASE1 study.csv|2|study.csv: a table, not a response file; two tables are verified by verify --csv A --csv B (or --table)
verify report.pdf CASE1|2|report.pdf: looks like a PDF document
CASES

# A response file given to a table's option is named as one.
sheet 2 > CASE2
for option in --csv --table; do
  "$SCORE" "$option" CASE2 > /dev/null 2> err.txt; status=$?
  [ "$status" = 1 ] && grep -qF "CASE2: no columns name the 90 items (separator ','; the names seen: \" 2 \"); it looks like a response file: give it without --csv or --table; table not read" err.txt ||
    fail "$option CASE2: status $status, $(cat err.txt)"
done

# A directory: its response files judged together, each table by itself, others refused.
mkdir visits
sheet 1 > visits/A; sheet 3 > visits/B; cp study.csv visits/C.csv; cp words.csv visits/D.csv
[ -f study.dta ] && cp study.dta visits/E
"$SCORE" --format=csv visits > got.csv 2> err.txt; status=$?
[ "$status" = 1 ] || fail "directory: status $status, not 1"
grep -qF "visits/D.csv: looks like a table whose header names no item columns" err.txt || fail "directory: $(cat err.txt)"
want="subject A B S1 S2 S3 S4 S5 "
[ -f study.dta ] && want="${want}S1 S2 S3 S4 S5 "
[ "$(cut -d, -f1 got.csv | tr '\n' ' ')" = "$want" ] || fail "directory: [$(cut -d, -f1,2 got.csv | tr '\n' ' ')]"
grep -q '^S1,visits/C.csv:2,' got.csv || fail "directory: the table's source: $(grep '^S1' got.csv)"
# Its response files coded 1 to 5 are refused as a whole; its tables are judged on their own.
sheet 5 > visits/A; sheet 5 > visits/B
"$SCORE" --format=csv visits > got.csv 2> err.txt
grep -qF "visits: the answers look coded 1 to 5" err.txt || fail "directory coded 1 to 5: $(cat err.txt)"
[ "$(cut -d, -f1 got.csv | sort -u | tr '\n' ' ')" = "S1 S2 S3 S4 S5 subject " ] || fail "directory coded 1 to 5: [$(cut -d, -f1 got.csv)]"
# A directory, or a pipe or device, given as a table is named as what it is, with what to do
# (the table would be read twice; standard input is read once into a scratch file).
mkfifo pipe
for args in "--csv visits" "--table visits" "compare --table=visits --order=date" "--csv pipe" "--table /dev/null"; do
  # shellcheck disable=SC2086
  timeout 10 "$SCORE" $args > got.csv 2> err.txt; status=$?
  path=${args##* }; path=${path#--table=}; [ "${args#compare}" = "$args" ] || path=visits
  case $path in
    visits) want="scl90-score: visits: a directory, not a table; give it without --csv or --table to score its files" ;;
    *) want="scl90-score: $path: a pipe or a device, not a table file; give the table on standard input (--csv -) or save it to a file" ;;
  esac
  [ "$status" = 1 ] || fail "$args: status $status"
  [ "$(head -n 1 err.txt)" = "$want" ] || fail "$args: said [$(cat err.txt)]"
done
"$SCORE" --format=csv --csv - < study.csv > got.csv 2> err.txt || fail "--csv -: $(cat err.txt)"
cmp -s <(cut -d, -f1,3- got.csv) <(cut -d, -f1,3- expected.csv) || fail "--csv -: $(diff got.csv expected.csv | head -3)"
# A response file saved with a UTF-8 byte order mark (as Notepad saves one) is read without it,
# by name, in a directory and on standard input: the mark is no item, and the 90 answers keep
# their places (read as an item of 0, it would push every answer one item on).
mkdir -p marked
# A UTF-16 file (a "Unicode" save) with its mark is read as its characters, not as every other
# byte a NUL.
{ printf '\357\273\277'; sheet 2 | head -n 3; sheet 1 | head -n 87; } > marked/MARKED
{ sheet 2 | head -n 3; sheet 1 | head -n 87; } > PLAIN
{ printf '\377\376'; iconv -f ASCII -t UTF-16LE PLAIN; } > marked/WIDE_LE
{ printf '\376\377'; iconv -f ASCII -t UTF-16BE PLAIN; } > marked/WIDE_BE
"$SCORE" --format=csv --with-items PLAIN > plain.csv 2> err.txt || fail "PLAIN: $(cat err.txt)"
for run in "marked/MARKED" "marked" "-" "marked/WIDE_LE" "marked/WIDE_BE" "- <marked/WIDE_LE" "- <marked/WIDE_BE"; do
  input=marked/MARKED; case $run in *"<"*) input=${run#*<}; run=${run%% <*} ;; esac
  "$SCORE" --format=csv --with-items $run < "$input" > got.csv 2> err.txt || fail "BOM, $run: status $?, $(cat err.txt)"
  [ -s err.txt ] && fail "BOM, $run: said [$(cat err.txt)]"
  if [ "$run" = marked ]; then
    [ "$(cut -d, -f1 got.csv | tr '\n' ' ')" = "subject MARKED WIDE_BE WIDE_LE " ] || fail "BOM, marked: $(cut -d, -f1 got.csv)"
    for n in 2 3 4; do
      cmp -s <(sed -n "${n}p" got.csv | cut -d, -f3-) <(sed -n 2p plain.csv | cut -d, -f3-) || fail "BOM, marked: row $n differs"
    done
    continue
  fi
  cmp -s <(cut -d, -f3- got.csv) <(cut -d, -f3- plain.csv) || fail "BOM, $run < $input: $(diff <(cut -d, -f3-12 got.csv) <(cut -d, -f3-12 plain.csv))"
done
# On standard input a UTF-16 table is told as a table too.
{ printf '\377\376'; iconv -f ASCII -t UTF-16LE study.csv; } > study-wide.csv
"$SCORE" - < study-wide.csv > /dev/null 2> err.txt
grep -qF "standard input: a table, not a response file; give it as --csv -" err.txt || fail "a UTF-16 table on standard input: $(head -c 200 err.txt)"
# Standard input given as a response file ('-') is looked at as an operand is: a table there,
# read as a response file, would be one subject of zeros (its names read as 0) with status 0.
[ -f study.dta ] || echo "skipped: the Stata file on standard input (no study.dta)"
for run in "study.csv|-" "study.csv|summary -" "study.csv|compare - CASE1" "study.dta|-" "book.xls|-"; do
  input=${run%%|*} args=${run#*|}
  [ -f "$input" ] || continue
  case $input in
    study.csv) want="a table, not a response file; give it as --csv -" ;;
    study.dta) want="an SPSS, Stata, SAS or Excel file, not a response file; save it as a file and give --table FILE" ;;
    *) want="looks like an Excel 97-2003 workbook" ;;
  esac
  # shellcheck disable=SC2086
  "$SCORE" --format=csv $args < "$input" > got.csv 2> err.txt; status=$?
  [ "$status" = 1 ] || fail "$input on standard input, $args: status $status"
  grep -qF "scl90-score: standard input: $want" err.txt || fail "$input on standard input, $args: said [$(head -c 300 err.txt)]"
  grep -q "^'-," got.csv && fail "$input on standard input, $args: scored as a subject"
  grep -q "not a plain number" err.txt && fail "$input on standard input, $args: its items warned of"
done
"$SCORE" --format=csv - < CASE1 > got.csv 2> err.txt || fail "a response file on standard input: $(cat err.txt)"
finish
