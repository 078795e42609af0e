#!/usr/bin/env bash
# scl90-score against careless and hostile use: an output that is also an
# input, -o -, rows made of a damaged table, norms that give no finite score,
# numeric options, a full disk and a reader that leaves, links out of a scored
# directory, long damaged items in warnings, control bytes in CSV names.
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
cd "$WORK"

table() { # table ROW...: a wide table's header and the rows given
  python3 - "$@" <<'PY'
import sys
sys.stdout.write("id," + ",".join("q%d" % i for i in range(1, 91)) + "\r\n")
for row in sys.argv[1:]:
    sys.stdout.write(row + "\r\n")
PY
}
row() { echo "$1,$(python3 -c "print(','.join(['$2'] * 90))")"; }

# An output that is also an input: a usage error before anything is read or written.
mkdir forms outside
sheet 1 > forms/A
sheet 2 > single
table "$(row T1 1)" > answers.csv
printf 'group,scale,mean,sd\n' > norms.csv
ln -s answers.csv link.csv
ln answers.csv hard.csv
while IFS='|' read -r name args; do
  before=$(sha1sum answers.csv single norms.csv forms/A)
  eval "\"\$SCORE\" $args" > out.txt 2> err.txt < single; status=$?
  [ "$status" = 2 ] || fail "$name: status $status, $(cat err.txt)"
  grep -q "^scl90-score: the output '.*' is .*$" err.txt && grep -qF "Try 'scl90-score --help'" err.txt ||
    fail "$name: $(cat err.txt)"
  [ "$(sha1sum answers.csv single norms.csv forms/A)" = "$before" ] || fail "$name: an input changed"
  [ -s out.txt ] && fail "$name: output written"
done <<'CASES'
the table itself|--csv answers.csv -o answers.csv
through a symbolic link|--csv answers.csv -o link.csv
a hard link|--csv link.csv -o hard.csv
a response file|single -o single
the norms file|single --norms norms.csv --group G -o norms.csv
standard input|- -o single
a file of a directory operand|forms -o forms/A
CASES
ls -A | grep -q '^\.' && fail "a refused output left a temporary: $(ls -A)"
"$SCORE" forms -o forms/.hidden.csv 2> err.txt || fail "a hidden output in a scored directory: $(cat err.txt)"
"$SCORE" -o - forms > out.txt 2> err.txt || fail "-o -: status $?, $(cat err.txt)"
[ -e ./- ] && fail "-o - made a file named -"
grep -q '^A,forms/A,90,' out.txt || fail "-o - wrote no CSV to standard output: $(cat out.txt)"

# A damaged table: no row that the table does not hold, the line named, status 1.
{
  table "$(row REAL1 1)"
  printf 'RE"AL,%s,"visit notes\r\n' "$(python3 -c "print(','.join(['1'] * 89))")"
  row PHANTOM 4; printf 'end of notes"\r\n'
  row LATER 2
} > damaged.csv
"$SCORE" --csv damaged.csv > out.csv 2> err.txt; status=$?
[ "$status" = 1 ] || fail "damaged table: status $status"
grep -q PHANTOM out.csv && fail "damaged table: a line of a notes field was scored: $(cut -c1-40 out.csv)"
grep -q '^REAL1,' out.csv || fail "damaged table: the row before the damage is missing"
grep -qxF "scl90-score: damaged.csv:3: not valid CSV: a quote inside a field that does not begin with one; this row and the rest of the table not read" err.txt ||
  fail "damaged table: $(cat err.txt)"
# A notes field over the reader's limit is skipped to its true end.
python3 - <<'PY'
items = ",".join(["1"] * 90)
header = "id,notes," + ",".join("q%d" % i for i in range(1, 91))
long_notes = ("x" * 1000 + "\r\nPHANTOM," + items + "\r\n") * 1100
with open("long.csv", "w", newline="") as f:
    f.write(header + "\r\nBIG,\"" + long_notes + "\"," + items + "\r\nAFTER,short," + items + "\r\n")
PY
"$SCORE" --csv long.csv > out.csv 2> err.txt; status=$?
[ "$status" = 1 ] || fail "an over-long notes field: status $status"
[ "$(cut -d, -f1 out.csv | tr -d '\r' | tr '\n' ' ')" = "subject AFTER " ] || fail "an over-long notes field: $(cut -c1-30 out.csv)"
grep -qxF "scl90-score: long.csv:2: not valid CSV: a record longer than 1 MiB; not scored" err.txt || fail "over-long: $(cat err.txt)"

# Norms that cannot give finite scores are refused with their line; no inf or NaN anywhere.
python3 - <<'PY'
scales = "SOM OC IS DEP ANX HOS PHOB PAR PSY GSI".split()
def norms(name, som):
    with open(name, "w") as f:
        f.write("group,scale,mean,sd,reliability\n")
        for s in scales:
            f.write("G,%s,%s\n" % (s, som if s == "SOM" else "0.5,0.5,0.8"))
norms("tiny_sd.csv", "0.5,1e-45,0.8")
norms("huge_mean.csv", "1e30,0.5,0.8")
norms("infinite_sd.csv", "0.5,1e39,0.8")
norms("rci.csv", "0.5,0.0001,0.9999999")
PY
while IFS='|' read -r file message; do
  "$SCORE" --norms "$file" --group G single > out.txt 2> err.txt; status=$?
  [ "$status" = 2 ] || fail "$file: status $status"
  [ "$(cat err.txt)" = "scl90-score: $file:2: $message" ] || fail "$file: $(cat err.txt)"
  [ -s out.txt ] && fail "$file: something was scored"
done <<'CASES'
tiny_sd.csv|the mean 0.5 and sd 1e-45 give T-scores beyond the limit of +-10000000
huge_mean.csv|the mean 1e+30 and sd 0.5 give T-scores beyond the limit of +-10000000
infinite_sd.csv|the sd "1e39" is not a number
rci.csv|the sd 1e-04 and reliability 0.9999999 give reliable change indices beyond the limit of +-10000000
CASES
NORMS="$HERE/../../docs/example-norms-made-up.csv"
sheet 0 > low; sheet 4 > high
for format in csv json table html; do
  "$SCORE" --format=$format --norms "$NORMS" --group "made-up example" low high > out.txt 2>&1
  "$SCORE" compare --format=$format --norms "$NORMS" --group "made-up example" low high >> out.txt 2>&1
  grep -qiE '\b(inf|nan)\b' out.txt && fail "$format: an inf or NaN in the output: $(grep -iE 'inf|nan' out.txt | head -2)"
done

# One rule for numeric options: decimal digits and a point, nothing around them.
for value in 0x10 ' 50' '50 ' 1e1 +5 -0 inf nan ''; do
  "$SCORE" "--min-answered=$value" single > /dev/null 2> err.txt; status=$?
  [ "$status" = 2 ] || fail "--min-answered='$value': status $status"
done
for value in 50 12.5 .5 50. 100 0; do
  "$SCORE" "--min-answered=$value" single > /dev/null 2> err.txt || fail "--min-answered=$value refused: $(cat err.txt)"
done

# Output faults by cause: a full disk named, a reader that went away ends quietly with SIGPIPE's status.
"$SCORE" single > /dev/full 2> err.txt; status=$?
[ "$status" = 1 ] || fail "/dev/full: status $status"
grep -qxF "scl90-score: standard output: no space left on the device" err.txt || fail "/dev/full: $(cat err.txt)"
python3 -c "
items = ','.join(['2'] * 90)
print('id,' + ','.join('q%d' % i for i in range(1, 91)))
for i in range(30000): print('S%d,%s' % (i, items))" > many.csv
status=$( (trap '' PIPE; "$SCORE" --csv many.csv 2> err.txt | head -c 100 > /dev/null; echo "${PIPESTATUS[0]}") )
[ "$status" = 141 ] || fail "a reader that went away: status $status"
[ -s err.txt ] && fail "a reader that went away: $(cat err.txt)"

# A scored directory's links: inside followed, out of it not (unless --follow-links), named in a warning.
sheet 3 > outside/SECRET
ln -s ../outside/SECRET forms/OUT
ln -s "$WORK/outside/SECRET" forms/ABSOLUTE
ln -s A forms/INSIDE
"$SCORE" forms > out.csv 2> err.txt || fail "links: status $?, $(cat err.txt)"
[ "$(cut -d, -f1 out.csv | tr -d '\r' | tr '\n' ' ')" = "subject A INSIDE " ] || fail "links: $(cut -d, -f1 out.csv)"
for name in ABSOLUTE OUT; do
  grep -qxF "scl90-score: forms/$name: warning: a link that leads out of the directory, not followed (--follow-links follows it)" err.txt ||
    fail "links: no warning for $name: $(cat err.txt)"
done
"$SCORE" --follow-links forms > out.csv 2> err.txt || fail "--follow-links: status $?"
[ "$(cut -d, -f1 out.csv | tr -d '\r' | tr '\n' ' ')" = "subject A ABSOLUTE INSIDE OUT " ] || fail "--follow-links: $(cut -d, -f1 out.csv)"

# A warning quotes a short excerpt of a damaged item, its control characters escaped.
{ printf 'x%.0s' $(seq 1 500); printf '\033]0;owned\007%s\r\n' "$(printf 'y%.0s' $(seq 1 3000))"; sheet 1 | tail -n 89; } > damaged_item
"$SCORE" damaged_item > /dev/null 2> err.txt || fail "a damaged item: status $?"
line=$(grep 'item 1:' err.txt)
[ "${#line}" -lt 200 ] || fail "a damaged item: a warning of ${#line} characters"
grep -q $'[\033\007]' err.txt && fail "a damaged item: a control byte reached standard error"
grep -qF "scl90-score: damaged_item: warning: item 1: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is not a plain number" err.txt ||
  fail "a damaged item: $(cat err.txt)"
printf 'id,%s\r\nS\033[2J,%s\r\n' "$(seq -s, -f 'q%g' 1 90)" "$(seq -s, 1 90 | sed 's/[0-9]*/9/g')" > bad_value.csv
"$SCORE" --csv bad_value.csv > /dev/null 2> err.txt
grep -qxF 'scl90-score: bad_value.csv:2: subject S\x1B[2J: item 1: value 9 is outside 0 to 4 (and 89 more items out of range); not scored' err.txt ||
  fail "a bad value's subject: $(cat err.txt)"

# CSV output: control characters of names replaced by U+FFFD and counted in a warning.
mkdir names
sheet 1 > "names/$(printf 'A\033[31mB\007')"
table "$(row "$(printf 'T\033]2;x\033\\')" 1)" > names.csv
"$SCORE" names --csv names.csv > out.csv 2> err.txt || fail "control characters: status $?, $(cat err.txt)"
grep -q $'[\001-\010\013\014\016-\037\177]' out.csv && fail "control characters: a control byte in the CSV"
grep -qF "A�[31mB�,names/A�[31mB�," out.csv || fail "control characters: $(cat -v out.csv)"
grep -qxF "scl90-score: standard output: warning: 6 control characters of the CSV's text fields replaced by U+FFFD" err.txt ||
  fail "control characters: $(cat err.txt)"

finish
