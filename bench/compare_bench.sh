#!/usr/bin/env bash
# Benchmark of `scl90-score compare --table` on long tables (two visits a subject,
# one row a visit, a visit number as the order column), beside bench/table_floor.c,
# which reads the same file and sums every number in it: 10,000, 100,000 and
# 1,000,000 rows, the comparison written with -o to a file. Wall time and peak
# resident memory (GNU time), each the median of BENCH_RUNS (default 5) runs,
# program and floor in turn, after one warm-up run of each.
#
#   bash bench/compare_bench.sh [path/to/scl90-score]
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
sys.path.insert(0, os.environ["BENCH_DIR"])
import timing

rng = random.Random(90)
print("scl90-score compare --table benchmark, %d runs each, medians\n" % runs)
print("  %9s | %5s | %13s | %7s | %6s | %s" % ("rows", "MB", "scl90-score s", "floor s", "ratio", "peak RSS KiB"))
for rows in (10000, 100000, 1000000):
    path = os.path.join(tmp, "long%d.csv" % rows)
    with open(path, "w") as f:
        f.write("id,visit,sex," + ",".join("scl%d" % i for i in range(1, 91)) + "\n")
        for s in range(rows // 2):
            sex = rng.choice("FM")
            for visit in (1, 2):
                f.write("P%07d,%d,%s," % (s, visit, sex) +
                        ",".join("" if rng.random() < 1 / 30 else str(rng.randint(0, 4)) for _ in range(90)) + "\n")
    out = os.path.join(tmp, "progress.csv")
    (wall, rss), (floor_wall, _) = timing.alternating(
        [[program, "compare", "--table=" + path, "--order=visit", "-o", out], [floor, path]], tmp, runs)
    print("  %9d | %5.1f | %13.3f | %7.3f | %6.2f | %d" %
          (rows, os.path.getsize(path) / 1e6, wall, floor_wall, wall / floor_wall, rss))
    os.remove(path)
PY
