#!/usr/bin/env bash
# Benchmark of scl90-score beside its floors, measured side by side in one run:
#   - a directory of N response files (N = 1,000 and 100,000, as scl90 saves
#     them, with fractions and unanswered items) scored to CSV on /dev/null,
#     beside cat of the same files to /dev/null (xargs over a list made beforehand);
#   - a CSV table of 100,000 rows scored, beside wc -l of the same table.
# Wall time from fork to wait4, peak resident memory from GNU time (%M); each
# figure the median of BENCH_RUNS (default 5) runs, program and floor
# alternating, after one warm-up run of each (the files are in the page cache).
#
#   bash bench/score_bench.sh [path/to/scl90-score]
#   BENCH_BEFORE=path/to/an/older/scl90-score bash bench/score_bench.sh ...
#     also times the older build on the same table, alternating with the others.
# Not part of make test. Exit status 0 whatever the figures.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=${1:-$ROOT/build/scl90-score}
source "$ROOT/bench/lib.sh"
PROGRAM=$(built_program "$PROGRAM") || exit 0
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
export BENCH_DIR="$ROOT/bench" PROGRAM TMP RUNS=${BENCH_RUNS:-5} BEFORE=${BENCH_BEFORE:-}

python3 - <<'PY'
import os, random, sys

program, tmp, runs = os.environ["PROGRAM"], os.environ["TMP"], int(os.environ["RUNS"])
rng = random.Random(90)
values = [" 0 ", " 1 ", " 2 ", " 3 ", " 4 ", " 1.5 ", " 2.5 ", "-9999 "]

def sheet():
    return "".join(rng.choice(values) + "\r\n" for _ in range(90)).encode()

def make_dir(n):
    path = os.path.join(tmp, "d%d" % n)
    os.mkdir(path)
    names = []
    for i in range(n):
        name = "S%06d" % i
        with open(os.path.join(path, name), "wb") as f:
            f.write(sheet())
        names.append(os.path.join(path, name))
    with open(path + ".list", "wb") as f:
        f.write(b"\0".join(n.encode() for n in names) + b"\0")
    return path

sys.path.insert(0, os.environ["BENCH_DIR"])
import timing

def measure(argv):
    return timing.measure(argv, tmp)

def alternating(argvs):
    return timing.alternating(argvs, tmp, runs)

def side_by_side(program_argv, floor_argv):
    (wall, peak), (floor, _) = alternating([program_argv, floor_argv])
    return wall, peak, floor

print("scl90-score benchmark, %d runs each, medians" % runs)
print()
print("  files   | scl90-score s | cat s   | ratio | peak RSS KiB")
rss = {}
for n in (1000, 100000):
    d = make_dir(n)
    wall, peak, floor = side_by_side([program, "--format=csv", d],
                                     ["xargs", "-0", "-a", d + ".list", "cat"])
    rss[n] = peak
    print("  %7d | %13.3f | %7.3f | %5.2f | %d" % (n, wall, floor, wall / floor, peak))

table = os.path.join(tmp, "table.csv")
with open(table, "w", newline="") as f:
    f.write("id," + ",".join("q%d" % i for i in range(1, 91)) + "\r\n")
    for i in range(100000):
        f.write("S%06d," % i + ",".join(rng.choice(["0", "1", "2", "3", "4", "1.5", "NA"]) for _ in range(90)) + "\r\n")
before = os.environ["BEFORE"]
argvs = [[program, "--format=csv", "--csv", table], ["wc", "-l", table]]
if before:
    argvs.append([before, "--format=csv", "--csv", table])
results = alternating(argvs)
(wall, peak), (floor, _) = results[0], results[1]
print()
print("  table of 100000 rows (%.1f MB): scl90-score %.3f s, wc -l %.3f s, ratio %.2f, peak RSS %d KiB"
      % (os.path.getsize(table) / 1e6, wall, floor, wall / floor, peak))
if before:
    wall_before, peak_before = results[2]
    print("  the same table, %s: %.3f s, ratio %.2f, peak RSS %d KiB"
          % (before, wall_before, wall_before / floor, peak_before))
print()
print("targets: files ratio <= 1.2, table ratio <= 1.5, RSS flat and < 8192 KiB (%d and %d KiB)"
      % (rss[1000], rss[100000]))
PY
