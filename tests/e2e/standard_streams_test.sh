#!/usr/bin/env bash
# Standard input, output and error as the program may be given them, and a printer
# that never takes its job. Each table row runs one set through piped input.
#  - Closed descriptors: a closed standard input ends at once with "Input past end of
#    file"; a standard output that refuses the transcript (closed, full, a reader that
#    went away) does not stop the run, so the answers are still saved, but the program
#    says so in one line on standard error and does not end with success.
#  - The transcript is written in blocks, yet all of it is out while the program waits
#    for a line that has not been typed.
#  - An lp that never ends: SIGTERM, SIGINT and SIGHUP end the program while it waits,
#    with their usual statuses, and the lp is not left running.
#  - A reader of the transcript that stops reading: the program waits in its write, and
#    SIGTERM, SIGHUP or SIGINT still end it at once with their usual statuses.
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"

one_set() { # one_set printer-answer: a set saved as CASE1, its report, then no more sets
  printf '\n\n\n\n'
  for _ in $(seq 1 90); do echo 3; done
  echo CASE1
  printf 'n\n%s\n' "$1"
  for _ in $(seq 1 9); do echo; done
  echo n
}
one_set n > session.txt
one_set y > printed_session.txt

check_saved() { # check_saved name
  [ "$(tr -d '\r' < CASE1 2>/dev/null | grep -c '^ 3 $')" = 90 ] || fail "$1: the answers are not saved"
}

# Runs a program whose standard output is a pipe whose reader has already gone, with
# SIGPIPE ignored or at its default: gone.py ignore|default program
cat > "$WORK/gone.py" <<'EOF'
import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_IGN if sys.argv[1] == "ignore" else signal.SIG_DFL)
read_end, write_end = os.pipe()
os.close(read_end)
os.dup2(write_end, 1)
os.execv(sys.argv[2], sys.argv[2:])
EOF

# --- closed and refusing descriptors ---------------------------------------------
# name | how the program is run (in a shell in the work folder) | status | stderr line
CASES='
standard input closed|timeout 10 "$PROGRAM" <&- >out.txt 2>err.txt|1|
standard output closed|timeout 10 "$PROGRAM" <session.txt >&- 2>err.txt|1|scl90: standard output: write error (not open for writing)
standard output full|timeout 10 "$PROGRAM" <session.txt >/dev/full 2>err.txt|1|scl90: standard output: write error (no space left on the device)
reader gone, SIGPIPE ignored|timeout 10 /usr/bin/python3 gone.py ignore "$PROGRAM" <session.txt 2>err.txt|1|scl90: standard output: write error (nothing reads it any more)
reader gone|timeout 10 /usr/bin/python3 gone.py default "$PROGRAM" <session.txt 2>err.txt|141|scl90: standard output: write error (nothing reads it any more)
'
while IFS='|' read -r name command status message; do
  [ -n "$name" ] || continue
  rm -f CASE1 out.txt err.txt fifo
  mkfifo fifo
  PROGRAM="$PROGRAM" bash -c "$command"
  got=$?
  [ "$got" = "$status" ] || fail "$name: exit status $got, expected $status"
  if [ -n "$message" ]; then
    [ "$(cat err.txt)" = "$message" ] || fail "$name: standard error is [$(cat err.txt)]"
    check_saved "$name"
  else
    [ -s err.txt ] && fail "$name: standard error is [$(cat err.txt)]"
    grep -q "^Input past end of file in module VOV90    at address " out.txt \
      || fail "$name: no end of input in the transcript: $(tail -c 200 out.txt)"
  fi
done <<< "$CASES"

# --- the transcript is out while the program waits --------------------------------
rm -f CASE1
mkfifo keys
"$PROGRAM" < keys > transcript.txt 2>err.txt &
pid=$!
exec 3> keys
head -n 95 session.txt >&3   # the instructions, the answers and the patient code
for _ in $(seq 1 100); do grep -qF "Full Printout (Y/N) ?" transcript.txt && break; sleep 0.05; done
grep -qF "Full Printout (Y/N) ?" transcript.txt \
  || fail "waiting: the transcript is not out while the program waits: $(tail -c 200 transcript.txt)"
[ -f CASE1 ] || fail "waiting: CASE1 is not saved before the next question"
tail -n +96 session.txt >&3
exec 3>&-
wait "$pid"
got=$?
[ "$got" = 0 ] || fail "waiting: exit status $got"
grep -qF "Do you wish to enter another set of data? n" transcript.txt || fail "waiting: the transcript lacks its end"

# --- a reader that stops reading --------------------------------------------------
# Instructions shown again and again: far more transcript than a pipe and a block hold.
{ printf '\n\n\n\n'; for _ in $(seq 1 60); do printf 'INST\n\n\n\n\n'; done; } > many_screens.txt
for signal in TERM:143 HUP:129 INT:130; do
  name=${signal%:*} status=${signal#*:}
  rm -f fifo && mkfifo fifo
  exec 4<> fifo   # the test holds the reading end and never reads it
  "$PROGRAM" < many_screens.txt > fifo 2>err.txt &
  pid=$!
  sleep 1.5
  kill -0 "$pid" 2>/dev/null || fail "stalled reader, SIG$name: the program did not wait for its reader"
  kill -"$name" "$pid"
  for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "stalled reader, SIG$name: the program still waits in its write"
    kill -KILL "$pid"
  fi
  wait "$pid"
  got=$?
  exec 4<&-
  [ "$got" = "$status" ] || fail "stalled reader, SIG$name: exit status $got, expected $status"
  [ -s err.txt ] && fail "stalled reader, SIG$name: standard error is [$(cat err.txt)]"
done

# --- an lp that never ends --------------------------------------------------------
mkdir -p stalled
cat > stalled/lp <<'EOF'
#!/bin/bash
sleep 300 & echo $! > "$LP_RECORD_DIR/sleeper"
wait
EOF
chmod +x stalled/lp
for signal in TERM:143 INT:130 HUP:129; do
  name=${signal%:*} status=${signal#*:}
  rm -f CASE1 "$LP_RECORD_DIR/sleeper"
  PATH="$WORK/stalled:$PATH" "$PROGRAM" < printed_session.txt > out.txt 2>err.txt &
  pid=$!
  # The report is printed; the job is handed over at the end, where lp never ends.
  for _ in $(seq 1 100); do grep -qF "another set of data? n" out.txt 2>/dev/null && break; sleep 0.05; done
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "SIG$name: the program did not wait for lp"
  kill -"$name" "$pid"
  for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "SIG$name: the program still waits for lp"
    kill -KILL "$pid"
  fi
  wait "$pid"
  got=$?
  [ "$got" = "$status" ] || fail "SIG$name: exit status $got, expected $status"
  sleeper=$(cat "$LP_RECORD_DIR/sleeper" 2>/dev/null)
  [ -n "$sleeper" ] || fail "SIG$name: lp did not start"
  # The kill is sent before the program ends, but the kernel carries it out when the sleeper
  # next runs: on a loaded machine that can be a moment after the program's exit.
  still_runs() { [ -e "/proc/$sleeper" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$sleeper/stat" 2>/dev/null; }
  if [ -n "$sleeper" ]; then
    for _ in $(seq 1 40); do still_runs || break; sleep 0.05; done
  fi
  if [ -n "$sleeper" ] && still_runs; then
    fail "SIG$name: what lp started still runs"
    kill "$sleeper"
  fi
  check_saved "SIG$name"
done

finish
