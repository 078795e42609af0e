#!/usr/bin/env bash
# Writes the made-up files of examples/ from nothing but the formulas below: the response files
# through scl90 itself (typed answers piped in, saved under their codes), the text tables with
# awk, the norms file with scl90-score, the SPSS and Stata files with R's haven and the workbook
# with openpyxl. Every answer is invented; no file holds a real person's data or any wording.
#
#   bash tools/make_examples.sh [BUILD_DIR [OUT_DIR]]     (defaults: build, examples)
#
# The response files and text tables come out the same byte for byte at every run (a test holds
# the committed ones equal to them); the binary files are written anew and committed as they are.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(readlink -f "${1:-$ROOT/build}")
OUT=$(readlink -m "${2:-$ROOT/examples}")
TEXT_ONLY=${TEXT_ONLY:-0}   # 1: the response files and text tables only (what the test compares)
SCL90="$BUILD/scl90"
SCORE="$BUILD/scl90-score"
[ -x "$SCL90" ] && [ -x "$SCORE" ] || { echo "build the programs first (make all)" >&2; exit 1; }

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
mkdir -p "$OUT/visits"

# answers SEED LEVEL [ITEM=VALUE]...: 90 made-up answers, one a line, spread around LEVEL (0 to
# 4) by a fixed formula; ITEM=# leaves an item unanswered, ITEM=VALUE sets one.
answers() {
  local seed=$1 level=$2
  shift 2
  awk -v seed="$seed" -v level="$level" -v fixed="$*" 'BEGIN {
    n = split(fixed, pairs, " ")
    for (k = 1; k <= n; k++) { split(pairs[k], p, "="); set[p[1]] = p[2] }
    for (i = 1; i <= 90; i++) {
      if (i in set) { print set[i]; continue }
      v = int(level + ((i * 37 + seed * 11) % 9 - 4) / 4 + 0.5)
      print (v < 0 ? 0 : v > 4 ? 4 : v)
    }
  }'
}

# save CODE NAME: types the answers on standard input into scl90 and saves them under CODE,
# then moves the file scl90 wrote to OUT/NAME.
save() {
  local code=$1 name=$2 dir="$SCRATCH/session"
  rm -rf "$dir" && mkdir -p "$dir"
  {
    printf '\n\n\n\n'                              # the instruction screens
    cat                                            # items 1 to 90
    printf '%s\n' "$code"                          # the patient code
    printf 'n\nn\n'; printf '\n%.0s' $(seq 1 9)    # no full printout, no printer, the subgroups
    printf 'N\n'                                   # no other set
  } > "$dir/input"
  (cd "$dir" && "$SCL90" < input > transcript) || { echo "scl90 failed saving $code" >&2; exit 1; }
  local saved
  saved=$(cd "$dir" && ls | grep -v '^input$\|^transcript$')
  mv "$dir/$saved" "$OUT/$name"
}

# The response files of a clinic's folder: CASE7 answered HOSTILITY with 2s, item 63 left out.
answers 7 1 11=2 24=2 63=# 67=2 74=2 81=2 | save CASE7 visits/CASE7
answers 3 2 | save XCASE visits/XCASE
answers 12 0.6 15=0 | save KD0412 visits/KD0412
answers 21 3 33=# 57=# | save MB1987 visits/MB1987
# One patient's three administrations: intake, week 6, week 12.
answers 5 2.4 | save V1 V1
answers 5 1.5 | save V2 V2
answers 5 0.8 | save V3 V3
# The same paper form typed twice: item 5 unanswered in the second, item 7 typed 2.5.
answers 9 1.2 5=0 7=2 | save entry1 entry1
answers 9 1.2 5=# 7=2.5 | save entry2 entry2
# A profile whose subscale means are 0, 0.5, ..., 4 (and the additional items 2).
"$SCORE" key | awk '
  $1 ~ /^(SOM|OC|IS|DEP|ANX|HOS|PHOB|PAR|PSY|ADD)$/ {
    v = ($1 == "ADD") ? 2 : scale++ * 0.5
    for (k = 1; k <= NF; k++) if ($k == "items:") start = k + 1
    for (k = start; k <= NF; k++) value[$k] = v
  }
  END { for (i = 1; i <= 90; i++) print value[i] }' | save PROFILE PROFILE

# table SUBJECTS ITEM_PREFIX CODING LEAD HEADER: a wide table on standard output, CR LF, one row a
# made-up subject: HEADER's columns, which the awk statement LEAD gives for subject s, then the 90
# items (answers 0 to 4, plus CODING; every sixth subject leaves one item NA).
table() {
  local subjects=$1 prefix=$2 coding=$3 lead=$4 header=$5
  awk -v subjects="$subjects" -v prefix="$prefix" -v coding="$coding" -v header="$header" "
    function lead(s) { $lead }
    BEGIN {
      printf \"%s\", header
      for (i = 1; i <= 90; i++) printf \",%s%d\", prefix, i
      printf \"\\r\\n\"
      for (s = 1; s <= subjects; s++) {
        level = (s * 13 % 17) / 5
        printf \"%s\", lead(s)
        for (i = 1; i <= 90; i++) {
          v = int(level + ((i * 37 + s * 11) % 9 - 4) / 4 + 0.5)
          v = v < 0 ? 0 : v > 4 ? 4 : v
          if (s % 6 == 0 && i == s * 7 % 90 + 1) printf \",NA\"; else printf \",%d\", v + coding
        }
        printf \"\\r\\n\"
      }
    }"
}
sex='(s % 2 ? "female" : "male")'
table 12 q 1 'return sprintf("P%02d", s)' id > "$OUT/wide.csv"
table 30 scl 0 "return sprintf(\"S%d,%d,%s\", s, 19 + s * 7 % 47, $sex)" id,age,sex > "$OUT/sample.csv"
table 60 scl 0 "return sprintf(\"R%03d,%d,%s\", s, 18 + s * 11 % 53, $sex)" id,age,sex > "$OUT/ref.csv"
table 20 scl 0 "return sprintf(\"%d,%d,%s,%s\", 100 + s, 20 + s * 7 % 45, $sex, s % 3 ? \"intake\" : \"week6\")" \
  id,age,sex,visit > "$SCRATCH/study.csv"

# Double entry of a table: the second misses S6, has S99 and leaves S2's item 59 empty.
cp "$OUT/sample.csv" "$OUT/entry1.csv"
awk -F, -v OFS=, '
  $1 == "S6" { next }
  $1 == "S2" { $62 = "" }
  { print }
  END { line = $0; sub(/^S30,/, "S99,", line); print line }' "$OUT/sample.csv" > "$OUT/entry2.csv"

# A long table, one row a visit with its date, three visits of four patients.
awk 'BEGIN {
  printf "patient,date,visit"; for (i = 1; i <= 90; i++) printf ",scl%d", i; printf "\r\n"
  split("2026-01-12 2026-02-23 2026-04-06", dates, " ")
  for (p = 1; p <= 4; p++) for (t = 1; t <= 3; t++) {
    level = 3.2 - p * 0.3 - t * (0.4 + p * 0.15)
    printf "PT%d,%s,%s", p, dates[t], (t == 1 ? "intake" : "week" (t - 1) * 6)
    for (i = 1; i <= 90; i++) {
      v = int(level + ((i * 37 + p * 11) % 9 - 4) / 4 + 0.5)
      printf ",%d", (v < 0 ? 0 : v > 4 ? 4 : v)
    }
    printf "\r\n"
  }
}' > "$OUT/visits.csv"

# Norms: the made-up example group of docs/ and a group for each sex of the reference sample.
{
  tr -d '\r' < "$ROOT/docs/example-norms-made-up.csv"
  "$SCORE" norms --group-by=sex --csv "$OUT/ref.csv" | tr -d '\r' | tail -n +2
} > "$OUT/norms.csv"

[ "$TEXT_ONLY" = 1 ] && exit 0

# The binary files, from the same made-up study: SPSS and Stata with labels, an Excel workbook.
Rscript --vanilla - "$SCRATCH/study.csv" "$OUT" <<'R'
suppressMessages(library(haven))
args <- commandArgs(trailingOnly = TRUE)
study <- read.csv(args[1], na.strings = "NA", stringsAsFactors = FALSE)
attr(study$id, "label") <- "Subject number (made up)"
attr(study$age, "label") <- "Age in years (made up)"
attr(study$sex, "label") <- "Sex (made up)"
attr(study$visit, "label") <- "Visit"
write_sav(study, file.path(args[2], "study.sav"))
write_dta(study, file.path(args[2], "study.dta"), version = 15)
R
/usr/bin/python3 - "$SCRATCH/study.csv" "$OUT/study.xlsx" <<'PY'
import csv, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "made-up study"
with open(sys.argv[1], newline="") as f:
    for n, row in enumerate(csv.reader(f)):
        ws.append(row if n == 0 else [
            int(v) if v.lstrip("-").isdigit() else (None if v == "NA" else v) for v in row])
wb.save(sys.argv[2])
PY
