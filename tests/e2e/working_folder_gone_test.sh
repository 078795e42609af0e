#!/usr/bin/env bash
# The working directory removed under the program: a save fails with "Path/File access error" and
# is asked again; the line after the first failure says why, once; a folder made again under the
# same path takes the next save. The answers are kept throughout.
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"
mkdir wd
mkfifo in
PROMPT='Patients Code (Use last name, initials, DOB, etc.)?'
(cd wd && exec timeout 20 "$PROGRAM" < ../in > ../out.txt 2>&1) &
pid=$!
exec 7> in
# Waits until the transcript shows a text (a fixed string), up to 5 seconds.
wait_for_out() { for _ in $(seq 1 100); do grep -qF -- "$1" out.txt && return 0; sleep 0.05; done; return 1; }
printf '\n\n\n\n' >&7
for i in $(seq 1 90); do echo 2; done >&7
wait_for_out "$PROMPT" || fail "no patient code prompt"
rmdir wd
printf 'CASE1\n' >&7
printf 'CASE2\n' >&7
wait_for_out "$PROMPT CASE2" || fail "the second code was not asked"
mkdir wd
printf 'CASE3\nn\nn\n' >&7
printf '\n%.0s' $(seq 1 9) >&7
printf 'n\n' >&7
exec 7>&-
wait "$pid"; status=$?
[ "$status" = 0 ] || fail "exit status $status"
expected="$PROMPT CASE1
Path/File access error
The working folder no longer exists: make it again to save there
$PROMPT CASE2
Path/File access error
$PROMPT CASE3"
[ "$(grep -A2 -F "$PROMPT" out.txt | grep -v '^--$' | head -6)" = "$expected" ] \
  || fail "the saves read [$(grep -A2 -F "$PROMPT" out.txt)]"
[ "$(ls -A wd)" = CASE3 ] || fail "the folder made again holds [$(ls -A wd | tr '\n' ' ')]"
[ "$(tr -d '\r' < wd/CASE3 | sort -u)" = " 2 " ] || fail "CASE3 does not hold the answers"
finish
