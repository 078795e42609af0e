#!/usr/bin/env bash
# `make run` in a fresh build folder: it builds scl90 alone (not the companions, the probes or the
# unit tests) and starts it in RUN_DIR, where the session's file lands.
source "$(dirname "$0")/lib.sh" "$1"
SOURCE_DIR=$(cd "$HERE/../.." && pwd)
FRESH="$WORK/build"

# A short session: the instructions, "$" at item 1, the code CASE1, no printout, no further set.
printf '\n\n\n\n$\nCASE1\nn\nn\n\n\n\n\n\n\n\n\n\nn\n' |
  make -s -C "$SOURCE_DIR" run BUILD="$FRESH" RUN_DIR="$WORK/run" JOBS=4 > "$WORK/make.log" 2>&1
status=$?
[ "$status" = 0 ] || fail "make run: status $status: $(tail -5 "$WORK/make.log")"
[ -x "$FRESH/scl90" ] || fail "make run built no scl90"
[ -f "$WORK/run/CASE1" ] || fail "the session's file is not in RUN_DIR: $(ls -A "$WORK/run" 2>&1)"
grep -qF 'SUBJECT = CASE1' "$WORK/make.log" || fail "no report in the session's output"
for other in scl90-score scl90-form unit_tests terminal_probe line_editor_probe; do
  [ -e "$FRESH/$other" ] && fail "make run built $other too"
done
finish
