#!/usr/bin/env bash
# Benchmark of scl90-score on wide tables beside their floors, side by side in one run:
#   - CSV tables of 10,000 and 100,000 rows (an id, three covariates and 90
#     answers 0 to 4, CR LF line ends), beside bench/table_floor.c, which reads
#     the same file and sums every number in it:
#       best case: one-digit answers, empty fields unanswered, CSV to /dev/null;
#       NA for unanswered items, CSV written with -o to a file;
#       the same with decimal answers as SPSS exports them ("2.00", one answer
#       in twenty a fraction such as "1.67"), and as pandas or Stata write a
#       float column ("2.0", one in twenty a fraction to 17 digits), to a file;
#       NA, JSON Lines written with -o to a file;
#     and, beside them, the outputs' bytes written to a file and flushed, the
#     disk's part of writing them;
#   - the peak memory of the NA table at 10,000, 100,000 and 1,000,000 rows
#     (BENCH_MILLION=0 leaves the last out) beside `summary`, which does not
#     look for repeated subject codes.
# SPSS files: bench/stat_bench.sh.
# Wall time from fork to wait4, peak resident memory from GNU time (%M); each
# figure the median of BENCH_RUNS (default 5) runs, program and floor in turn,
# after one warm-up run of each (the files are in the page cache). The output
# files are written in the scratch folder, on the disk of $TMPDIR (or /tmp).
#
#   bash bench/table_bench.sh [path/to/scl90-score]
# Not part of make test. Exit status 0 whatever the figures.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=${1:-$ROOT/build/scl90-score}
source "$ROOT/bench/lib.sh"
PROGRAM=$(built_program "$PROGRAM") || exit 0
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
cc -O2 -o "$TMP/table_floor" "$ROOT/bench/table_floor.c" || { echo "cannot build the floor" >&2; exit 0; }
export BENCH_DIR="$ROOT/bench" PROGRAM TMP RUNS=${BENCH_RUNS:-5}

python3 - <<'PY'
import os, random, subprocess, sys

program, tmp, runs = os.environ["PROGRAM"], os.environ["TMP"], int(os.environ["RUNS"])
floor = os.path.join(tmp, "table_floor")
rng = random.Random(90)

sys.path.insert(0, os.environ["BENCH_DIR"])
import timing

def measure(argv):
    return timing.measure(argv, tmp)

def alternating(argvs):
    return timing.alternating(argvs, tmp, runs)

UNANSWERED = object()

def make_table(rows, name, missing, answer):
    """A table of rows: missing is the text of an unanswered item, answer(value) the text of an answer."""
    path = os.path.join(tmp, "%s%d.csv" % (name, rows))
    with open(path, "w", newline="") as f:
        f.write("id,sex,age,visit2," + ",".join("scl%d" % i for i in range(1, 91)) + "\r\n")
        for i in range(rows):
            f.write("S%06d,%s,%d,%d," % (i, rng.choice("FM"), rng.randint(18, 90), rng.randint(1, 3)) +
                    ",".join(missing if v is UNANSWERED else answer(v) for v in (draw() for _ in range(90))) + "\r\n")
    return path

def draw():
    # One answer in thirty unanswered; of the rest, one in twenty a fraction
    # (an imputed mean) where the table has them.
    if rng.randrange(30) == 0:
        return UNANSWERED
    if rng.randrange(20) == 0:
        return rng.choice([1, 2, 3, 4, 5, 7, 8, 10, 11]) / 3 if rng.randrange(2) else rng.randrange(1, 40) / 10
    return rng.randrange(5)

def whole(v):
    return "%d" % v if v == int(v) else "%d" % round(v)

def spss(v):
    return "%.2f" % v

def float_column(v):
    return repr(float(v))

out_csv, out_json = os.path.join(tmp, "scores.csv"), os.path.join(tmp, "scores.json")
cases = [
    ("one digit, empty unanswered, CSV to /dev/null", "best", "", whole, lambda t: [program, "--format=csv", "--csv", t]),
    ("NA, CSV to a file", "na", "NA", whole, lambda t: [program, "--csv", t, "-o", out_csv]),
    ("NA, decimals 2.00 and 1.67, CSV to a file", "spss", "NA", spss, lambda t: [program, "--csv", t, "-o", out_csv]),
    ("NA, decimals 2.0 and 1.6666666666666667, CSV to a file", "float", "NA", float_column,
     lambda t: [program, "--csv", t, "-o", out_csv]),
    ("NA, JSON to a file", "na", "NA", whole, lambda t: [program, "--csv", t, "-o", out_json]),
]

print("scl90-score table benchmark, %d runs each, medians" % runs)
print()
print("  %-55s |   rows |   MB | scl90-score s | floor s | ratio | peak RSS KiB" % "table, output")
made = {}
for title, name, missing, answer, argv in cases:
    for rows in (10000, 100000):
        if (name, rows) not in made:
            rng.seed("%s%d" % (name, rows))
            made[(name, rows)] = make_table(rows, name, missing, answer)
        table = made[(name, rows)]
        (wall, peak), (base, _) = alternating([argv(table), [floor, table]])
        print("  %-55s | %6d | %4.1f | %13.3f | %7.3f | %5.2f | %d" %
              (title, rows, os.path.getsize(table) / 1e6, wall, base, wall / base, peak))
table = made[("best", 100000)]

# What the disk takes of a file's output: the 100,000 rows' outputs written
# anew over an older copy and flushed, as -o replaces a file (cat and sync).
print()
for title, output in (("CSV", out_csv), ("JSON", out_json)):
    copy = output + ".copy"
    subprocess.run([program, "--csv", made[("na", 100000)], "-o", output], check=True)
    (wall, _), = alternating([["sh", "-c", 'cat "$1" > "$2" && sync "$2"', "sh", output, copy]])
    print("  the NA table's %s output (%.1f MB) written over a copy and flushed: %.3f s" %
          (title, os.path.getsize(output) / 1e6, wall))

# Memory: the peak RSS of the NA table, CSV to a file, at 10,000, 100,000 and
# 1,000,000 rows (the 100,000 rows ten times over under new codes: 200 MB, a
# few seconds a run; BENCH_MILLION=0 leaves it out), beside `summary` of the
# same table, which does not look for repeated subject codes.
def million(table):
    path = os.path.join(tmp, "na1000000.csv")
    with open(table, newline="") as source, open(path, "w", newline="") as out:
        header, *rows = source.read().split("\r\n")[:-1]
        out.write(header + "\r\n")
        for copy in range(10):
            for i, row in enumerate(rows):
                out.write("S%07d" % (copy * len(rows) + i) + row[row.index(","):] + "\r\n")
    return path

print()
print("  the NA table's peak RSS KiB:")
print("     rows | CSV to a file | summary")
sizes = [10000, 100000] + ([1000000] if os.environ.get("BENCH_MILLION", "1") != "0" else [])
for rows in sizes:
    table = made[("na", rows)] if rows < 1000000 else million(made[("na", 100000)])
    (_, peak), (_, plain) = alternating([[program, "--csv", table, "-o", out_csv], [program, "summary", "--csv", table]])
    print("  %7d | %13d | %7d" % (rows, peak, plain))
    if rows == 1000000:
        os.remove(table)

print()
print("targets: CSV to a file ratio <= 2, JSON to a file <= 3, RSS flat from 10,000 to 1,000,000 rows")
PY
