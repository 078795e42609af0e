#!/usr/bin/env bash
# The bytes the program sends to a terminal for single keys, against their targets.
#
#   bash bench/run_tty_bench.sh [path/to/scl90 [path/to/baseline/scl90]]
#
# Runs the program in a pseudo-terminal of 80 by 25 (TERM=xterm-256color, a UTF-8 locale) by
# bench/tty_bytes.cpp, built with g++ -O2 into a temporary folder, and prints one line per key:
# the bytes written in answer, the target and whether it is met. With a second program (an older
# build) its bytes are measured in the same run and printed beside them. BENCH_VERBOSE=1 prints
# the bytes themselves. Exit status 0 whatever the figures.
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=${1:-$ROOT/build/scl90}
BASELINE=${2:-}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

source "$ROOT/bench/lib.sh"
PROGRAM=$(built_program "$PROGRAM") || exit 0
[ -z "$BASELINE" ] || BASELINE=$(readlink -f "$BASELINE")

g++ -O2 -std=c++20 -o "$TMP/tty_bytes" "$ROOT/bench/tty_bytes.cpp" -lutil || { echo "helper build failed" >&2; exit 0; }
mkdir "$TMP/run"
cd "$TMP/run" || exit 0
args=()
[ "${BENCH_VERBOSE:-0}" = 1 ] && args+=(-v)
"$TMP/tty_bytes" "${args[@]}" "$PROGRAM" ${BASELINE:+"$BASELINE"}
exit 0
