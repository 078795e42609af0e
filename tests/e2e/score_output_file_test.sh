#!/usr/bin/env bash
# scl90-score's output file: written through symbolic links to their target, a replaced file
# keeping its owner, group and mode, a target of the longest name the host allows, and names
# planted where the new file gets its hidden name (a link out, someone's file open to all),
# which neither block nor redirect it. Each case leaves the target with the scores and nothing
# else beside it but what was there.
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
cd "$WORK"
for i in $(seq 1 90); do printf ' 2 \r\n'; done > CASE1
"$SCORE" --format=csv CASE1 > expected.csv || fail "scl90-score to standard output: status $?"
LONG=$(printf 'x%.0s' $(seq 1 250))

# Each case: a fresh directory out/, what it holds first, the -o path, the file to hold the scores.
fresh() { rm -rf out && mkdir out && printf 'old\n' > out/victim; }
check() { # check NAME TARGET LISTING
  [ "$status" = 0 ] || fail "$1: status $status: $(cat err.txt)"
  cmp -s "$2" expected.csv || fail "$1: $2 does not hold the scores"
  [ "$(cat out/victim)" = old ] || fail "$1: out/victim changed"
  [ "$(cd out && LC_ALL=C ls -A | tr '\n' ' ')" = "$3" ] || fail "$1: out holds [$(cd out && LC_ALL=C ls -A | tr '\n' ' ')]"
}
run() { "$SCORE" -o "$1" CASE1 2> err.txt; status=$?; }

fresh; mkdir out/real; printf 'old\n' > out/real/scores.csv; ln -s real/scores.csv out/link.csv
chmod 640 out/real/scores.csv
[ "$(id -u)" = 0 ] && chown 65534:65534 out/real/scores.csv
run out/link.csv
check "through a link" out/real/scores.csv "link.csv real victim "
[ -L out/link.csv ] || fail "through a link: the link was replaced"
[ "$(stat -c %a out/real/scores.csv)" = 640 ] || fail "through a link: mode $(stat -c %a out/real/scores.csv)"
if [ "$(id -u)" = 0 ]; then
  [ "$(stat -c %u:%g out/real/scores.csv)" = 65534:65534 ] || fail "owner $(stat -c %u:%g out/real/scores.csv)"
fi

fresh; ln -s "$WORK/out/new.csv" out/dangling.csv
run out/dangling.csv
check "a dangling link" out/new.csv "dangling.csv new.csv victim "

fresh; printf 'old\n' > "out/$LONG"
run "out/$LONG"
check "a name of 250 bytes" "out/$LONG" "victim $LONG "
fresh; printf 'old\n' > "out/$LONG"; ln -s "$LONG" out/short
run out/short
check "a link to a name of 250 bytes" "out/$LONG" "short victim $LONG "

# Planted where the new file is first named: a link to the victim, someone's file open to all.
fresh; printf 'old\n' > out/scores.csv; ln -s victim out/.scores.csv.scl90.tmp
run out/scores.csv
check "a planted link" out/scores.csv ".scores.csv.scl90.tmp scores.csv victim "
[ "$(readlink out/.scores.csv.scl90.tmp)" = victim ] || fail "a planted link: the link changed"
fresh; printf 'old\n' > out/scores.csv; printf 'theirs\n' > out/.scores.csv.scl90.tmp
chmod 666 out/.scores.csv.scl90.tmp
[ "$(id -u)" = 0 ] && chown 65534:65534 out/.scores.csv.scl90.tmp
run out/scores.csv
if [ "$(id -u)" = 0 ]; then
  check "someone's planted file" out/scores.csv ".scores.csv.scl90.tmp scores.csv victim "
  [ "$(cat out/.scores.csv.scl90.tmp)" = theirs ] || fail "someone's planted file changed"
else
  # A file of this very user under that name is a leftover of a killed run, and goes.
  check "a leftover" out/scores.csv "scores.csv victim "
fi

# The commands that write text only refuse a sav, dta or xlsx output, by -o's extension or --format,
# before anything is written, and so does any command given a format that another written
# format's name would not hold (x.sav of CSV).
cp CASE1 CASE2
for args in "compare -o out/x.sav CASE1 CASE2" "compare -o out/x.DTA CASE1 CASE2" \
            "verify -o out/x.sav CASE1 CASE2" "verify --format=dta -o out/x.out CASE1 CASE2" \
            "summary -o out/x.dta CASE1" "norms --group=G -o out/x.sav CASE1" \
            "compare -o out/x.xlsx CASE1 CASE2" "summary --format=xlsx CASE1"; do
  fresh
  # shellcheck disable=SC2086
  "$SCORE" $args > stdout.txt 2> err.txt; status=$?
  [ "$status" = 2 ] || fail "$args: status $status, not 2: $(cat err.txt)"
  grep -q "^scl90-score: '[a-z]*' writes" err.txt || fail "$args: said [$(cat err.txt)]"
  [ ! -s stdout.txt ] || fail "$args: wrote to standard output"
  [ "$(cd out && LC_ALL=C ls -A | tr '\n' ' ')" = "victim " ] || fail "$args: out holds [$(cd out && ls -A)]"
done
for args in "compare --format=csv -o out/x.sav CASE1 CASE2" "verify --format=json -o out/x.xlsx CASE1 CASE2" \
            "summary --format=html -o out/x.dta CASE1" "--format=table -o out/x.csv CASE1"; do
  fresh
  # shellcheck disable=SC2086
  "$SCORE" $args > stdout.txt 2> err.txt; status=$?
  [ "$status" = 2 ] || fail "$args: status $status, not 2: $(cat err.txt)"
  grep -q "^scl90-score: 'out/x\.[a-z]*' ends in \.[a-z]*, for [a-z]* files, but --format=" err.txt || fail "$args: said [$(cat err.txt)]"
  [ "$(cd out && LC_ALL=C ls -A | tr '\n' ' ')" = "victim " ] || fail "$args: out holds [$(cd out && ls -A)]"
done
fresh
"$SCORE" compare --format=csv -o out/x.txt CASE1 CASE2 2> err.txt || fail "compare --format=csv -o x.txt: status $?"
head -n 1 out/x.txt | grep -q '^scale,mean_1,mean_2,' || fail "compare --format=csv -o x.txt: [$(head -c 40 out/x.txt)]"
# A target that is not a regular file is written where it stands, not replaced: a device, a
# FIFO (its reader gets the scores), a terminal (the scores on its screen).
"$SCORE" -o /dev/null CASE1 2> err.txt || fail "-o /dev/null: status $?: $(cat err.txt)"
[ -c /dev/null ] || fail "-o /dev/null: /dev/null is no longer a device"
fresh; mkfifo out/pipe
timeout 20 cat out/pipe > fifo.csv & reader=$!
"$SCORE" -o out/pipe CASE1 2> err.txt || fail "-o FIFO: status $?: $(cat err.txt)"
wait "$reader"
cmp -s fifo.csv expected.csv || fail "-o FIFO: its reader got [$(head -c 60 fifo.csv)]"
[ -p out/pipe ] || fail "-o FIFO: the FIFO was replaced"
[ "$(cd out && LC_ALL=C ls -A | tr '\n' ' ')" = "pipe victim " ] || fail "-o FIFO: out holds [$(cd out && ls -A)]"
tmux -L "$SOCKET" -f /dev/null new-session -d -x 200 -y 10 -c "$WORK" \
  "'$SCORE' -o \$(tty) CASE1; echo \"EXIT STATUS \$?\"; sleep 600"
wait_for_text "EXIT STATUS" || fail "-o a terminal: no end"
screen | grep -q "^CASE1,CASE1,90,12,24,2," || fail "-o a terminal: the screen shows [$(screen | head -n 3)]"
expect_screen_has "EXIT STATUS 0"
tmux -L "$SOCKET" kill-server 2>/dev/null

# A run that scored no subject leaves the target as it was (or makes none): a table refused as
# a whole by its coding, either way, or inputs that all fail.
printf 'id,%s\r\nS1,%s\r\n' "$(seq -s, -f 'q%g' 1 90)" "$(seq -s, 1 90 | sed 's/[0-9]*/5/g')" > coded15.csv
printf 'id,%s\r\nS1,%s\r\n' "$(seq -s, -f 'q%g' 1 90)" "$(seq -s, 1 90 | sed 's/[0-9]*/0/g')" > coded04.csv
head -n 89 CASE1 > SHORT
for args in "--csv coded15.csv" "--from-1-5 --csv coded04.csv" "SHORT" "MISSING" \
            "summary --csv coded15.csv" "norms --group=G --csv coded15.csv"; do
  for target in out/old.csv out/new.csv; do
    fresh; printf 'earlier scores\n' > out/old.csv
    # shellcheck disable=SC2086
    "$SCORE" -o "$target" $args 2> err.txt; status=$?
    [ "$status" = 1 ] || fail "$args -o $target: status $status, not 1"
    [ "$(cat out/old.csv)" = "earlier scores" ] || fail "$args -o $target: out/old.csv now holds [$(head -c 60 out/old.csv)]"
    [ "$(cd out && LC_ALL=C ls -A | tr '\n' ' ')" = "old.csv victim " ] || fail "$args -o $target: out holds [$(cd out && ls -A)]"
    grep -q "^scl90-score: $target: no subject scored" err.txt || fail "$args -o $target: said [$(cat err.txt)]"
  done
done
# One subject scored of two: the file is written.
fresh; printf 'earlier scores\n' > out/old.csv
"$SCORE" -o out/old.csv SHORT CASE1 2> err.txt; status=$?
[ "$status" = 1 ] || fail "one of two scored: status $status"
grep -q '^CASE1,' out/old.csv || fail "one of two scored: the file holds [$(head -c 60 out/old.csv)]"

# A name of a known format that scl90-score does not write is a usage error, nothing made;
# other names keep their rule (csv).
for name in x.xls x.ods x.parquet x.feather x.rds x.RData x.pdf X.XLS x.Rds; do
  fresh
  "$SCORE" -o "out/$name" CASE1 > stdout.txt 2> err.txt; status=$?
  [ "$status" = 2 ] || fail "-o $name: status $status, not 2"
  grep -q "does not write; give -o a name ending in .csv, .json, .jsonl, .html, .htm, .txt, .sav, .dta or .xlsx" err.txt ||
    fail "-o $name: said [$(cat err.txt)]"
  [ "$(cd out && LC_ALL=C ls -A | tr '\n' ' ')" = "victim " ] || fail "-o $name: out holds [$(cd out && ls -A)]"
done
# A file that grows past the file size limit: the fault named, the old file as it was and nothing
# beside it, for a table read on the one thread and for one read beside the scoring (2 MiB and
# more), whose output is written behind it.
python3 - <<'PY'
import random
rng = random.Random(7)
with open("wide.csv", "w") as f:
    f.write("id," + ",".join("q%d" % i for i in range(1, 91)) + "\r\n")
    for row in range(15000):
        f.write("S%d," % row + ",".join(str(rng.randrange(5)) for _ in range(90)) + "\r\n")
PY
head -3 wide.csv > narrow.csv
for table in narrow wide; do
  fresh; printf 'old\n' > out/scores.csv
  # The messages through a pipe: a file of this shell's would meet the limit too.
  (ulimit -f "$([ $table = wide ] && echo 1000 || echo 0)"; exec "$SCORE" --csv $table.csv -o out/scores.csv 2>&1) |
    cat > err.txt
  status=${PIPESTATUS[0]}
  [ "$status" = 1 ] || fail "$table table past the size limit: status $status"
  [ "$(cat err.txt)" = "scl90-score: out/scores.csv: no space left on the device; nothing written" ] ||
    fail "$table table past the size limit: said [$(cat err.txt)]"
  [ "$(cat out/scores.csv)" = old ] || fail "$table table past the size limit: the old file changed"
  [ "$(cd out && LC_ALL=C ls -A | tr '\n' ' ')" = "scores.csv victim " ] ||
    fail "$table table past the size limit: out holds [$(cd out && LC_ALL=C ls -A | tr '\n' ' ')]"
done
[ "$(stat -c %s wide.csv)" -ge 2097152 ] || fail "the wide table is under 2 MiB: $(stat -c %s wide.csv) bytes"

fresh
"$SCORE" -o out/x.xlsx.bak CASE1 2> err.txt || fail "-o x.xlsx.bak: status $?"
cmp -s out/x.xlsx.bak expected.csv || fail "-o x.xlsx.bak: not the CSV"
finish
