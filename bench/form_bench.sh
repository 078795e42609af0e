#!/usr/bin/env bash
# Load and hostile-client benchmark of scl90-form beside the floor of its durable saves (bench/form_bench.py).
#
#   bash bench/form_bench.sh [path/to/scl90-form]   # BENCH_TABLETS="1 50 100 200", BENCH_HOSTILE_SECONDS=30
#
# Not part of `make test`; exits 0 whatever the figures.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=${1:-$ROOT/build/scl90-form}
source "$ROOT/bench/lib.sh"
PROGRAM=$(built_program "$PROGRAM") || exit 0
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir "$TMP/clinic"
timeout 900 /usr/bin/python3 "$ROOT/bench/form_bench.py" "$PROGRAM" "$TMP/clinic" || echo "the benchmark failed (status $?)"
exit 0
