#!/usr/bin/env bash
# Benchmark of scl90-score on wide tables beside their floors, side by side in one run:
#   CSV tables of 10,000 and 100,000 rows (an id, three covariates and 90
#   answers 0 to 4, some unanswered) scored to CSV on /dev/null, beside
#   bench/table_floor.c, which reads the same file and sums every number in it.
# SPSS files: bench/stat_bench.sh.
# Wall time from fork to wait4, peak resident memory from GNU time (%M); each
# figure the median of BENCH_RUNS (default 5) runs, program and floor in turn,
# after one warm-up run of each (the files are in the page cache).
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
import os, random, sys

program, tmp, runs = os.environ["PROGRAM"], os.environ["TMP"], int(os.environ["RUNS"])
floor = os.path.join(tmp, "table_floor")
rng = random.Random(90)

sys.path.insert(0, os.environ["BENCH_DIR"])
import timing

def measure(argv):
    return timing.measure(argv, tmp)

def alternating(argvs):
    return timing.alternating(argvs, tmp, runs)

def make_table(rows):
    path = os.path.join(tmp, "table%d.csv" % rows)
    answers = ["0", "1", "2", "3", "4"] * 6 + [""]
    with open(path, "w", newline="") as f:
        f.write("id,sex,age,visit2," + ",".join("scl%d" % i for i in range(1, 91)) + "\r\n")
        for i in range(rows):
            f.write("S%06d,%s,%d,%d," % (i, rng.choice("FM"), rng.randint(18, 90), rng.randint(1, 3)) +
                    ",".join(rng.choice(answers) for _ in range(90)) + "\r\n")
    return path

print("scl90-score table benchmark, %d runs each, medians" % runs)
print()
print("    rows |   MB | scl90-score s | floor s | ratio | peak RSS KiB")
table = None
for rows in (10000, 100000):
    table = make_table(rows)
    (wall, peak), (base, _) = alternating([[program, "--format=csv", "--csv", table], [floor, table]])
    print("  %6d | %4.1f | %13.3f | %7.3f | %5.2f | %d" % (rows, os.path.getsize(table) / 1e6, wall, base, wall / base, peak))

print()
print("targets: table ratio <= 2, RSS flat and <= 8192 KiB")
PY
