#!/usr/bin/env bash
# Benchmark of scl90-score on SPSS files beside ReadStat's own conversion of
# them, side by side in one run. R's haven writes, with a fixed seed, two SPSS
# files of 100,000 rows as researchers have them: an id, a text sex with value
# labels, a numeric age and a visit date, then 90 items 0 to 4 with about one
# in thirty unanswered,
#   - as system-missing values (table.sav), and
#   - as the code 9, declared user-missing in the file (usermissing.sav);
# each is scored to an SPSS file (`scl90-score --table in.sav -o out.sav`),
# beside `readstat in.sav out.sav`, which converts it to an SPSS file; then the
# first with --keep=sex,age,visit, and scored to CSV. A file of 10,000 rows of
# the first kind shows whether memory stays flat.
# Wall time from fork to wait4, peak resident memory from GNU time (%M); each
# figure the median of BENCH_RUNS (default 5) runs, program and floor in turn,
# after one warm-up run of each (the files are in the page cache).
#
#   bash bench/stat_bench.sh [path/to/scl90-score]
# Not part of make test. Exit status 0 whatever the figures.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=${1:-$ROOT/build/scl90-score}
source "$ROOT/bench/lib.sh"
PROGRAM=$(built_program "$PROGRAM") || exit 0
if ! command -v readstat >/dev/null || ! command -v Rscript >/dev/null; then
  echo "(no readstat or Rscript: nothing to measure)"
  exit 0
fi
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
cd "$TMP" || exit 0
if ! Rscript - >/dev/null 2>"$TMP/r.err" <<'R'
library(haven)
set.seed(90)
made <- function(n) {
  d <- data.frame(id = sprintf("S%06d", 1:n), stringsAsFactors = FALSE)
  d$sex <- labelled(sample(c("F", "M"), n, TRUE), c(female = "F", male = "M"), label = "Sex")
  d$age <- as.numeric(sample(18:90, n, TRUE))
  d$visit <- as.Date("2020-01-01") + sample(0:1500, n, TRUE)
  coded <- d
  for (i in 1:90) {
    x <- as.numeric(sample(c(0:4, NA), n, TRUE, prob = c(rep(6, 5), 1)))
    d[[paste0("scl", i)]] <- x
    x[is.na(x)] <- 9
    coded[[paste0("scl", i)]] <- labelled_spss(x, c("not answered" = 9), na_values = 9)
  }
  list(d, coded)
}
big <- made(100000)
write_sav(big[[1]], "table.sav")
write_sav(big[[2]], "usermissing.sav")
write_sav(made(10000)[[1]], "small.sav")
R
then
  echo "haven could not write the SPSS files:"; tail -c 300 "$TMP/r.err"; exit 0
fi
export BENCH_DIR="$ROOT/bench" PROGRAM TMP RUNS=${BENCH_RUNS:-5}

python3 - <<'PY'
import os, sys

program, tmp, runs = os.environ["PROGRAM"], os.environ["TMP"], int(os.environ["RUNS"])
sys.path.insert(0, os.environ["BENCH_DIR"])
import timing

# readstat refuses to write over a file: each run removes the last one's (as both do).
def to_sav(argv, out):
    return ["sh", "-c", 'rm -f "$0" && exec "$@"', out] + argv

def readstat(name):
    out = os.path.join(tmp, "converted.sav")
    return to_sav(["readstat", os.path.join(tmp, name), out], out)

def scored(name, *options):
    out = os.path.join(tmp, "scores.sav")
    return to_sav([program, "--table", os.path.join(tmp, name)] + list(options) + ["-o", out], out)

print("scl90-score on SPSS files beside readstat's conversion, %d runs each, medians" % runs)
print()
print("  case                          |   MB | scl90-score s | readstat s | ratio | peak RSS KiB (readstat)")
cases = [("table.sav", "system-missing", []), ("usermissing.sav", "user-missing 9", []),
         ("table.sav", "--keep=sex,age,visit", ["--keep=sex,age,visit"]), ("small.sav", "10,000 rows", [])]
for name, title, options in cases:
    (wall, peak), (base, base_peak) = timing.alternating([scored(name, *options), readstat(name)], tmp, runs)
    print("  %-29s | %4.1f | %13.3f | %10.3f | %5.2f | %d (%d)" % (
        title, os.path.getsize(os.path.join(tmp, name)) / 1e6, wall, base, wall / base, peak, base_peak))
(wall, peak), (base, _) = timing.alternating([[program, "--table", os.path.join(tmp, "table.sav")],
                                              readstat("table.sav")], tmp, runs)
print("  %-29s | %4.1f | %13.3f | %10.3f | %5.2f | %d" % (
    "system-missing, to CSV", os.path.getsize(os.path.join(tmp, "table.sav")) / 1e6, wall, base, wall / base, peak))
print()
print("target: ratio <= 1.5 for SPSS to SPSS; RSS flat")
PY
