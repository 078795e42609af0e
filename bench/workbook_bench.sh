#!/usr/bin/env bash
# Benchmark of scl90-score on Excel workbooks beside their floor, side by side in one run:
#   - workbooks of 10,000 and 100,000 rows (an id, three covariates with a date, and
#     90 answers 0 to 4, some unanswered), written by openpyxl, scored to CSV on
#     /dev/null, beside bench/workbook_floor.c, which unpacks the same sheet with libzip
#     and parses it with expat, counting cells and adding up digits;
#   - the 100,000 rows scored into a workbook (-o scores.xlsx) beside the same into CSV.
# Wall time from fork to wait4, peak resident memory from GNU time (%M); each figure the
# median of BENCH_RUNS (default 5) runs, program and floor in turn, after one warm-up run
# of each (the files are in the page cache).
#
#   bash bench/workbook_bench.sh [path/to/scl90-score]
# Not part of make test. Exit status 0 whatever the figures.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=${1:-$ROOT/build/scl90-score}
source "$ROOT/bench/lib.sh"
PROGRAM=$(built_program "$PROGRAM") || exit 0
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
cc -O2 -o "$TMP/workbook_floor" "$ROOT/bench/workbook_floor.c" -lzip -lexpat || { echo "cannot build the floor" >&2; exit 0; }
/usr/bin/python3 -c 'import openpyxl' 2> /dev/null || { echo "no openpyxl (python3-openpyxl)" >&2; exit 0; }
export BENCH_DIR="$ROOT/bench" PROGRAM TMP RUNS=${BENCH_RUNS:-5}

/usr/bin/python3 - <<'PY'
import datetime, os, random, sys
import openpyxl

program, tmp, runs = os.environ["PROGRAM"], os.environ["TMP"], int(os.environ["RUNS"])
floor = os.path.join(tmp, "workbook_floor")
rng = random.Random(90)
sys.path.insert(0, os.environ["BENCH_DIR"])
import timing

def make_workbook(rows):
    path = os.path.join(tmp, "study%d.xlsx" % rows)
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Data")
    ws.append(["id", "sex", "age", "visit"] + ["scl%d" % i for i in range(1, 91)])
    answers = [0, 1, 2, 3, 4] * 6 + [None]
    start = datetime.date(2026, 1, 1)
    for i in range(rows):
        ws.append(["S%06d" % i, rng.choice("FM"), rng.randint(18, 90), start + datetime.timedelta(days=i % 365)] +
                  [rng.choice(answers) for _ in range(90)])
    wb.save(path)
    return path

print("scl90-score workbook benchmark, %d runs each, medians" % runs)
print()
print("    rows |   MB | scl90-score s | floor s | ratio | peak RSS KiB")
for rows in (10000, 100000):
    book = make_workbook(rows)
    (wall, peak), (base, _) = timing.alternating(
        [[program, "--format=csv", "--table", book, "--keep=visit"], [floor, book, "xl/worksheets/sheet1.xml"]], tmp, runs)
    print("  %6d | %4.1f | %13.3f | %7.3f | %5.2f | %d" % (rows, os.path.getsize(book) / 1e6, wall, base, wall / base, peak))
out_xlsx, out_csv = os.path.join(tmp, "scores.xlsx"), os.path.join(tmp, "scores.csv")
(wall, peak), (base, base_peak) = timing.alternating(
    [[program, "--table", book, "--keep=visit", "-o", out_xlsx], [program, "--table", book, "--keep=visit", "-o", out_csv]],
    tmp, runs)
print()
print("  100000 rows into a workbook: %.3f s, peak RSS %d KiB (%.1f MB); into CSV: %.3f s, peak RSS %d KiB"
      % (wall, peak, os.path.getsize(out_xlsx) / 1e6, base, base_peak))
print()
print("target: memory flat (the same peak for 10,000 and 100,000 rows)")
PY
