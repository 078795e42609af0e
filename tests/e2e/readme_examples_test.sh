#!/usr/bin/env bash
# The commands that README.md and docs/scl90-score.md show run as written from examples/: every
# scl90-score line of their code blocks is run in a copy of examples/ against the built programs
# and must end with its status, write something and say nothing on standard error. The made-up
# response files and text tables of examples/ are the bytes that tools/make_examples.sh makes
# with scl90 itself, and its SPSS, Stata and Excel files hold one study.
source "$(dirname "$0")/lib.sh" "$1"
BIN=$(dirname "$PROGRAM")
ROOT=$(cd "$HERE/../.." && pwd)
[ -x "$BIN/scl90-score" ] && [ -x "$BIN/scl90-form" ] || { echo "FAIL: no scl90-score or scl90-form beside $PROGRAM" >&2; exit 1; }
export PATH="$BIN:$PATH"

# The status a command line should end with: verify's examples are entries that differ (1).
expected_status() {
  case "$1" in
    *" verify "*) echo 1 ;;
    *) echo 0 ;;
  esac
}

# The command lines of a Markdown file's indented code blocks that start with PROGRAM (a shown
# prompt "$ " taken off, a trailing "# comment" too); synopsis lines ([OPTIONS], FILE..., a
# description after a wide gap) left out.
command_lines() { # command_lines FILE PROGRAM
  awk -v program="$2" '
    /^    / {
      line = substr($0, 5)
      sub(/^\$ /, "", line)
      if (index(line, program " ") != 1) next
      sub(/[ \t]+#[^"]*$/, "", line)
      if (line ~ /\[|\.\.\.|   +[^ ]/) next
      print line
    }' "$1"
}

# run_lines ROOT DOC: each scl90-score line of ROOT/DOC in a fresh copy of ROOT/examples/; the
# number of lines run in LINES_RUN.
run_lines() {
  local root=$1 doc=$2 copy="$WORK/run" line want status
  LINES_RUN=0
  rm -rf "$copy" && cp -r "$root/examples" "$copy"
  while IFS= read -r line; do
    LINES_RUN=$((LINES_RUN + 1))
    want=$(expected_status "$line")
    (cd "$copy" && bash -c "$line" > "$WORK/stdout" 2> "$WORK/stderr" < /dev/null)
    status=$?
    [ "$status" = "$want" ] || fail "$doc: '$line' exited $status, not $want: $(head -3 "$WORK/stderr")"
    [ -s "$WORK/stderr" ] && fail "$doc: '$line' wrote to standard error: $(head -3 "$WORK/stderr")"
    # What it wrote: standard output, or the -o file, which is no shipped file.
    if [[ $line =~ -o\ ([^ ]+) ]]; then
      [ -s "$copy/${BASH_REMATCH[1]}" ] || fail "$doc: '$line' wrote no ${BASH_REMATCH[1]}"
      [ -e "$root/examples/${BASH_REMATCH[1]}" ] && fail "$doc: '$line' replaces the shipped ${BASH_REMATCH[1]}"
    else
      [ -s "$WORK/stdout" ] || fail "$doc: '$line' wrote nothing"
    fi
  done < <(command_lines "$root/$doc" scl90-score)
}

run_lines "$ROOT" README.md
[ "$LINES_RUN" -ge 10 ] || fail "README.md: only $LINES_RUN scl90-score lines found"
run_lines "$ROOT" docs/scl90-score.md
[ "$LINES_RUN" -ge 5 ] || fail "docs/scl90-score.md: only $LINES_RUN scl90-score lines found"

# The outputs that docs/scl90-score.md shows after a "$ " prompt are what the commands print
# there: each shown line ("..." aside) is a line of the output, trailing blanks aside.
shown_outputs() { # shown_outputs FILE: "C<TAB>command" and "O<TAB>shown line" records
  awk '
    /^    \$ / { print "C\t" substr($0, 7); block = 1; next }
    block && /^    / { print "O\t" substr($0, 5); next }
    block && /^[ \t]*$/ { next }
    { block = 0 }' "$1"
}
check_shown() { # check_shown ROOT DOC
  local root=$1 doc=$2 copy="$WORK/shown" kind text command="" checked=0
  rm -rf "$copy" && cp -r "$root/examples" "$copy"
  while IFS=$'\t' read -r kind text; do
    if [ "$kind" = C ]; then
      command=$text
      (cd "$copy" && bash -c "$command" 2> /dev/null < /dev/null) | sed 's/[ \t]*\r\{0,1\}$//' > "$WORK/shown.out"
      continue
    fi
    text=$(sed 's/[ \t]*$//' <<< "$text")
    [[ $text =~ ^[[:space:]]*[.][.][.]$ ]] && continue
    checked=$((checked + 1))
    grep -qxF -- "$text" "$WORK/shown.out" || fail "$doc: '$command' does not print the shown line '$text'"
  done < <(shown_outputs "$root/$doc")
  SHOWN_CHECKED=$checked
}
check_shown "$ROOT" docs/scl90-score.md
[ "$SHOWN_CHECKED" -ge 20 ] || fail "docs/scl90-score.md: only $SHOWN_CHECKED shown output lines found"

# The checker catches what it is for: a file that is not shipped, a status other than expected,
# an -o that would replace a shipped file.
mkdir -p "$WORK/plant/docs" && cp -r "$ROOT/examples" "$WORK/plant/examples"
printf '    scl90-score missing/CASE1    # not shipped\n    scl90-score verify V1 V1\n    scl90-score -o wide.csv V1\n' \
  > "$WORK/plant/docs/planted.md"
before=$FAILURES
run_lines "$WORK/plant" docs/planted.md 2> /dev/null
planted=$((FAILURES - before))
FAILURES=$before
[ "$planted" -ge 3 ] && [ "$LINES_RUN" = 3 ] || fail "the checker let a missing file, a wrong status or a replaced file pass ($planted faults seen)"
printf '    $ scl90-score verify --format=table entry1 entry2\n      item  5: 0  |  unanswered\n      item  6: 1  |  2\n\n    ...\n' \
  > "$WORK/plant/docs/planted.md"
before=$FAILURES
check_shown "$WORK/plant" docs/planted.md 2> /dev/null
planted=$((FAILURES - before))
FAILURES=$before
[ "$planted" = 1 ] && [ "$SHOWN_CHECKED" = 2 ] || fail "the output checker let a line that is not printed pass ($planted faults seen)"

# scl90-form's first line starts and stops (in a scratch folder for /srv/scl90, on a free port of
# loopback); the second needs the site's certificate and listens beyond loopback, and is not run.
form_line=$(command_lines "$ROOT/README.md" scl90-form | head -1)
[ "$form_line" = "scl90-form /srv/scl90" ] || fail "README.md: the first scl90-form line is now '$form_line'"
mkdir -p "$WORK/forms"
scl90-form --listen=127.0.0.1:0 "$WORK/forms" > "$WORK/form.out" 2> "$WORK/form.err" &
form=$!
for _ in $(seq 1 100); do grep -q '^staff: http://127\.0\.0\.1:' "$WORK/form.out" && break; sleep 0.1; done
grep -q '^staff: http://127\.0\.0\.1:' "$WORK/form.out" || fail "scl90-form printed no staff link: $(cat "$WORK/form.err")"
kill -TERM "$form"; wait "$form"
status=$?
[ "$status" = 0 ] || fail "scl90-form ended $status on SIGTERM"

# The response files and text tables are what the generator makes with scl90, byte for byte.
TEXT_ONLY=1 bash "$ROOT/tools/make_examples.sh" "$BIN" "$WORK/made" > /dev/null 2> "$WORK/made.err" \
  || fail "tools/make_examples.sh failed: $(cat "$WORK/made.err")"
(cd "$WORK/made" && find . -type f | sort) > "$WORK/made.list"
while IFS= read -r file; do
  cmp -s "$WORK/made/$file" "$ROOT/examples/$file" || fail "examples/${file#./} differs from what tools/make_examples.sh makes"
done < "$WORK/made.list"
for file in visits/CASE7 visits/KD0412 visits/MB1987 visits/XCASE V1 V2 V3 entry1 entry2 PROFILE; do
  [ "$(wc -l < "$ROOT/examples/$file")" = 90 ] || fail "examples/$file: not 90 lines"
  [ "$(grep -c $'\r$' "$ROOT/examples/$file")" = 90 ] || fail "examples/$file: not CR LF"
  (cd "$ROOT/examples" && scl90-score "$file" > "$WORK/one.csv" 2> "$WORK/one.err") \
    && [ ! -s "$WORK/one.err" ] && [ "$(wc -l < "$WORK/one.csv")" = 2 ] \
    || fail "examples/$file is not scored cleanly: $(cat "$WORK/one.err")"
done

# The SPSS, Stata and Excel files are one study: the same scores from each (the source aside).
for kind in sav dta xlsx; do
  scl90-score --table "$ROOT/examples/study.$kind" | cut -d, -f1,3- > "$WORK/study.$kind.csv" \
    || fail "study.$kind is not scored"
done
[ "$(wc -l < "$WORK/study.sav.csv")" = 21 ] || fail "study.sav: not 20 subjects"
cmp -s "$WORK/study.sav.csv" "$WORK/study.dta.csv" || fail "study.sav and study.dta score differently"
cmp -s "$WORK/study.sav.csv" "$WORK/study.xlsx.csv" || fail "study.sav and study.xlsx score differently"

# Every file is marked made up, and examples/README.md names each one.
grep -qi 'made up\|made-up' "$ROOT/examples/README.md" || fail "examples/README.md does not say the files are made up"
for file in $(cd "$ROOT/examples" && ls | grep -v '^README.md$'); do
  grep -qF "\`$file" "$ROOT/examples/README.md" || fail "examples/README.md does not name $file"
done

finish
