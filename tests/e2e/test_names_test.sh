#!/usr/bin/env bash
# The unit tests' names: the same in every listing, readable (every parameterised case named by
# its content, not by a bare position), printable, and selectable as ctest names.
source "$(dirname "$0")/lib.sh" "$1"
BUILD_DIR=$(dirname "$PROGRAM")
UNIT_TESTS="$BUILD_DIR/unit_tests"
[ -x "$UNIT_TESTS" ] || { fail "no unit_tests beside the program"; finish; }

"$UNIT_TESTS" --gtest_list_tests > "$WORK/first.txt" || fail "listing failed"
"$UNIT_TESTS" --gtest_list_tests > "$WORK/second.txt" || fail "listing failed"
cmp -s "$WORK/first.txt" "$WORK/second.txt" \
  || fail "two listings differ: $(diff "$WORK/first.txt" "$WORK/second.txt" | head -4)"
while IFS= read -r line; do
  fail "a listing line holds a byte that is not printable: $line"
done < <(LC_ALL=C grep -n '[^ -~]' "$WORK/first.txt" | head -3)
while IFS= read -r line; do fail "raw bytes listed: $line"; done < <(grep -n 'byte object' "$WORK/first.txt" | head -3)

# Full names, suite.test, without the listing's comments.
awk '/^[^ ]/ {suite = $1; next} {print suite $1}' "$WORK/first.txt" > "$WORK/names.txt"
[ -s "$WORK/names.txt" ] || fail "no tests listed"
while IFS= read -r name; do
  fail "a parameterised case without a name of its own: $name"
done < <(grep -E '/[0-9]+$' "$WORK/names.txt" | head -5)
while IFS= read -r name; do
  fail "a name outside letters, digits, _ / and .: $name"
done < <(grep -vE '^[A-Za-z0-9_/.]+$' "$WORK/names.txt" | head -5)
[ "$(sort "$WORK/names.txt" | uniq -d)" = "" ] || fail "names listed twice: $(sort "$WORK/names.txt" | uniq -d | head -3)"

# ctest knows the unit tests by the same names, so that ctest -R selects them.
if [ -f "$BUILD_DIR/CTestTestfile.cmake" ]; then
  (cd "$BUILD_DIR" && ctest -N -L unit) | sed -n 's/^ *Test *#[0-9]*: //p' | sort > "$WORK/ctest.txt"
  sort "$WORK/names.txt" | cmp -s - "$WORK/ctest.txt" \
    || fail "ctest's names differ from the listing: $(sort "$WORK/names.txt" | diff - "$WORK/ctest.txt" | head -4)"
fi

finish
