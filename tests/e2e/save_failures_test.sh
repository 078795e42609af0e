#!/usr/bin/env bash
# Saves that the host refuses, end to end through piped input: each shows its failure text on a
# row of its own after the typed patient code, asks the code again, and loses nothing saved
# before: the older file keeps its bytes, nothing stray is left, and the next code saves.
source "$(dirname "$0")/lib.sh" "$1"
SOCKET="scl90-save-failures-$$"
cd "$WORK"
chmod 755 "$WORK"   # the user nobody works in a directory below
# A copy that nobody may run (a clone under /root is closed to nobody).
cp "$PROGRAM" "$WORK/scl90" && chmod 755 "$WORK/scl90"
NOBODY_PROGRAM=$WORK/scl90

# 90 answers of 1.234567: lines of 12 bytes, 1080 bytes in all, more than one 1 KiB block.
expected_new() { local i; for i in $(seq 1 90); do printf ' 1.234567 \r\n'; done; }
expected_new > expected.new
expected_old() { local i; for i in $(seq 1 90); do printf ' %d \r\n' $((i % 5)); done; }
expected_old > expected.old
PROMPT='Patients Code (Use last name, initials, DOB, etc.)?'

# session CODE...: one set of answers, each code typed in turn at the save, a short report, the end.
session() {
  printf '\n\n\n\n'
  for i in $(seq 1 90); do echo 1.234567; done
  local c; for c in "$@"; do printf "%s\n" "$c"; done
  printf 'n\nn\n'; printf '\n%.0s' $(seq 1 9)
  echo n
}

# Each case: its name, the patient code that fails, the text expected on the next row, and how
# the program runs: "plain", "nobody" (as an unprivileged user where root would pass the
# permission bits), "fsize" (a file size limit of one 1 KiB block: the disk is full mid-file)
# or "locked" (another program holds a lock on the old file).
CASES=(
  "full disk mid-file|OLD|Disk full|fsize"
  "read-only file|OLD|Path/File access error|nobody"
  "a directory as the name|SUBDIR|Path/File access error|plain"
  "a missing directory|NODIR/X|Path not found|plain"
  "a link to a device|DEVLINK|Path/File access error|plain"
  "an absolute name, inside the working directory|/DEV/NULL|Path not found|plain"
  "a device name|LPT1:X|Device unavailable|plain"
  "a file locked by another program|OLD|Permission denied|locked"
)

for entry in "${CASES[@]}"; do
  IFS='|' read -r name code text how <<< "$entry"
  dir=$WORK/case && rm -rf "$dir" && mkdir -m 777 "$dir" && cd "$dir"
  cp "$WORK/expected.old" OLD
  mkdir SUBDIR
  ln -s /dev/null DEVLINK
  before=$(ls -A | sort)
  session "$code" NEWCODE > "$WORK/input.txt"
  # Under the size limit every save fails: the input ends after the second code.
  [ "$how" = fsize ] && session "$code" NEWCODE | head -n 96 > "$WORK/input.txt"
  case $how in
    plain) "$PROGRAM" < "$WORK/input.txt" > "$WORK/out.txt" 2>&1; status=$? ;;
    nobody)
      chmod 444 OLD
      if [ "$(id -u)" = 0 ]; then
        chown 65534:65534 OLD
        setpriv --reuid=65534 --regid=65534 --clear-groups "$NOBODY_PROGRAM" < "$WORK/input.txt" > "$WORK/out.txt" 2>&1
      else
        "$PROGRAM" < "$WORK/input.txt" > "$WORK/out.txt" 2>&1
      fi
      status=$? ;;
    fsize)
      # Every save fails under the limit: the input runs out at the code asked again. The
      # transcript goes through a pipe, which the limit does not touch.
      (ulimit -f 1; exec "$PROGRAM" < "$WORK/input.txt") 2>&1 | cat > "$WORK/out.txt"
      status=${PIPESTATUS[0]} ;;
    locked)
      # flock(1) holds the lock in its own process while the program runs as its child.
      flock -o OLD "$PROGRAM" < "$WORK/input.txt" > "$WORK/out.txt" 2>&1; status=$? ;;
  esac
  next=$(grep -A1 -xF "$PROMPT $code" "$WORK/out.txt" | sed -n 2p)
  [ "$next" = "$text" ] || fail "$name: after the code [$code] came [$next], not [$text]"
  cmp -s OLD "$WORK/expected.old" || fail "$name: the older file OLD changed"
  if [ "$how" = fsize ]; then
    [ "$status" = 1 ] || fail "$name: exit status $status, not the end of input"
    grep -qE '^Input past end of file in module VOV90    at address [0-9A-F]{4}:[0-9A-F]{4}$' "$WORK/out.txt" \
      || fail "$name: no end of input after the failed saves"
    [ "$(grep -A1 -xF "$PROMPT NEWCODE" "$WORK/out.txt" | sed -n 2p)" = "$text" ] \
      || fail "$name: the second code was not refused alike"
    after=$(ls -A | sort)
  else
    [ "$status" = 0 ] || fail "$name: exit status $status"
    [ "$(grep -c "^$PROMPT" "$WORK/out.txt")" = 2 ] || fail "$name: the code was not asked exactly twice"
    grep -qxF "SUBJECT = NEWCODE" "$WORK/out.txt" || fail "$name: no subject NEWCODE"
    cmp -s NEWCODE "$WORK/expected.new" || fail "$name: NEWCODE is not the whole set"
    after=$(ls -A | grep -vxF NEWCODE | sort)
  fi
  [ "$after" = "$before" ] || fail "$name: the directory holds [$(ls -A | tr '\n' ' ')]"
  cd "$WORK"
done
[ -c /dev/null ] || fail "/dev/null is no longer a device"

# On the screen: the failure text on a row of its own below the code, the code asked again.
mkdir "$WORK/SUBDIR"
start_program
pass_instructions
type_line '$'
type_line SUBDIR
wait_for_text "Path/File access error" || fail "screen: no failure text"
expect_row 2 "$PROMPT SUBDIR"
expect_row 3 "Path/File access error"
expect_row 4 "$PROMPT"
type_line ""
wait_for_text "Full Printout (Y/N) ?" || fail "screen: no report question after the code asked again"
[ -f "$WORK/VOV90.DAT" ] || fail "screen: the default name was not saved after the failure"
tmux -L "$SOCKET" kill-server 2>/dev/null

finish
