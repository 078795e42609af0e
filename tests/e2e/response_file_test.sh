#!/usr/bin/env bash
# Saving and loading response files through piped input.
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"

no_report() { printf 'n\nn\n'; for i in $(seq 1 9); do echo; done; }
full_report() { printf 'y\nn\n'; for i in $(seq 1 9); do echo; done; }

# Set 1: a bad patient code is refused and asked again; answers with halves, a
# null and a corrected 7. Set 2: the saved file loaded and scored at once.
# Set 3: loaded, then entry keeps the loaded values with @, saved again.
{
  printf '\n\n\n\n'
  echo 1; echo 2.5; echo "#"
  echo "*"; echo 3; echo 7         # item 3 corrected to 7
  for i in $(seq 4 90); do echo 4; done
  echo J.R.SMITH                   # two dots: refused
  echo "SMITH,J"                   # refused by the prompt: Redo from start
  echo '"SMITH,J"'                 # a comma: refused by the file layer
  echo case8.dat
  no_report; echo y
  printf '\n\n\n\n'; echo LOAD; echo Y; echo CASE8.DAT; echo N
  full_report; echo y
  printf '\n\n\n\n'; echo load; echo y; echo Case8.Dat; echo Yes
  for i in $(seq 1 90); do echo @; done
  echo case9
  no_report; echo n
} > input.txt
"$PROGRAM" < input.txt > transcript.txt
status=$?
[ "$status" = 0 ] || fail "exit status $status"
[ -f CASE8.DAT ] || fail "CASE8.DAT not created under its normalized name: $(ls)"
[ "$(saved_line CASE8.DAT 1)" = " 1 " ] || fail "line 1: $(saved_line CASE8.DAT 1)"
[ "$(saved_line CASE8.DAT 2)" = " 2.5 " ] || fail "line 2: $(saved_line CASE8.DAT 2)"
[ "$(saved_line CASE8.DAT 3)" = " 7 " ] || fail "line 3: $(saved_line CASE8.DAT 3)"
[ "$(saved_line CASE8.DAT 90)" = " 4 " ] || fail "line 90: $(saved_line CASE8.DAT 90)"
[ "$(wc -c < CASE8.DAT)" = $((5 + 7 + 5 + 87 * 5)) ] || fail "CASE8.DAT has $(wc -c < CASE8.DAT) bytes"
grep -A1 -xF 'Patients Code (Use last name, initials, DOB, etc.)? J.R.SMITH' transcript.txt | tail -1 \
  | grep -qxF 'Bad file name' || fail "no Bad file name after J.R.SMITH"
grep -qxF 'Redo from start' transcript.txt || fail "SMITH,J not refused by the prompt"
[ "$(grep -cxF 'Bad file name' transcript.txt)" = 2 ] || fail "the quoted comma was not refused"
grep -qF 'SUBJECT = case8.dat' transcript.txt || fail "no subject of the first set"
grep -qF 'SUBJECT = CASE8.DAT' transcript.txt || fail "no subject of the loaded set"
# The loaded set, scored at once: item 2 (ANXIETY) holds 2.5, item 3 (OBSESSIVE-COMPULSIVE) 7.
grep -qxF ' 2             2.5 ' transcript.txt || fail "loaded 2.5 not listed"
grep -qxF ' 3             7 ' transcript.txt || fail "loaded 7 not listed"
[ -f CASE9 ] || fail "CASE9 not saved"
cmp -s CASE8.DAT CASE9 || fail "CASE9 differs from the file it was loaded from"
ls | grep -qi tmp && fail "a stray temporary file: $(ls)"

# Loading a file of 89 items ends the program; 95 items load the first 90.
for i in $(seq 1 89); do printf '1\r\n'; done > SHORT
for i in $(seq 1 95); do printf '2\n'; done > LONG
printf '\n\n\n\nLOAD\nY\nSHORT\n' | "$PROGRAM" > short.txt
[ $? = 1 ] || fail "short load: not a failure ending"
grep -qE '^Input past end of file in module VOV90    at address ' short.txt || fail "short load: no message"
{ printf '\n\n\n\nLOAD\nY\nlong\nN\n'; no_report; echo n; } | "$PROGRAM" > long.txt
[ $? = 0 ] || fail "long load failed: $(tail -3 long.txt)"
grep -qF 'TOTAL = 24 ' long.txt || fail "long load: SOMATIZATION total not 24"

# A disk that takes nothing: "Disk full", the code asked again, the old file intact.
cp CASE8.DAT keep
{ printf '\n\n\n\n$\n'; echo case8.dat; } > full.txt
# The transcript goes through a pipe: the size limit would refuse it in a file.
(ulimit -f 0; trap '' XFSZ; exec "$PROGRAM" < full.txt) | cat > full-out.txt
[ "${PIPESTATUS[0]}" = 1 ] || fail "disk full: expected the end of input afterwards"
grep -A1 -xF 'Patients Code (Use last name, initials, DOB, etc.)? case8.dat' full-out.txt | tail -1 \
  | grep -qxF 'Disk full' || fail "no Disk full: $(tail -5 full-out.txt)"
cmp -s keep CASE8.DAT || fail "the old file was changed by a failed save"
ls | grep -qi tmp && fail "a stray temporary file after the failed save: $(ls)"

finish
