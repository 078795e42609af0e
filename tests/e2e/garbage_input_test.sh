#!/usr/bin/env bash
# Garbage on standard input never crashes the program: random bytes, very long lines, NUL, lone
# ESC, cut escape sequences and invalid UTF-8, mixed with commands, answers and file names that
# take the session deeper, both piped and typed into a terminal. Every run ends through one of
# the endings (status 0, 1 or 130; a timeout is a hang), writes nothing to standard error (where
# a sanitized build reports), and touches no file outside its own working directory.
#
#   bash garbage_input_test.sh path/to/scl90      GARBAGE_RUNS=n GARBAGE_TMUX_RUNS=n change the
#                                                 number of seeds; GARBAGE_SEED=s runs one seed
source "$(dirname "$0")/lib.sh" "$1"
SOCKET="scl90-garbage-$$"
PIPED_RUNS=${GARBAGE_RUNS:-200}
TMUX_RUNS=${GARBAGE_TMUX_RUNS:-4}
TIMEOUT=${GARBAGE_TIMEOUT:-30}
# A sanitizer's report must not pass for the failure ending's status 1.
export ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=87:print_stacktrace=1

# The garbage of one seed, on standard output: a mode "piped" or "tmux" (the terminal gets
# fewer, shorter chunks). Perl's rand is seeded, so a seed gives the same bytes every time.
garbage() {
  perl -e '
    my ($seed, $mode) = @ARGV;
    srand($seed);
    binmode STDOUT;
    my @tokens = ("", "\$", "@", "#", "*", "INST", "LOAD", "Y", "y", "N", "n", "yes", "3", "2.5",
      "-1", "0", "4", "90", "101", "1e40", "1D308", "-9999", "&H7FFF", "%", "3!", "\"A,B\"", "A,B",
      "/X", "\\X", "/", "\\", "..", "../X", "A:X", "LPT1:", "CON", "VOV90.DAT", "CASE", "case",
      "SMITHJOHNSON", "X" x 200, ".\\A", "A\\..\\..\\B", " ", "\t", "\x7f" x 3,
      # Steps that go deeper: a confirmed load of a saved or absent file, a correction, another set.
      "LOAD\nY\nCASE\nN", "LOAD\ny\nVOV90.DAT\nY", "LOAD\nY\n/X\nN", "*\n7\n2", "*\n200",
      "y", "Y", "y\n\n\n\n");
    my @ends = ("\n", "\r", "\r\n", "\n\r", "");
    my @odd = ("\x00", "\x00" x 50, "\e", "\e[", "\e[1;5", "\eO", "\e[200~", "\e[3~", "\e[A",
      "\e[6n", "\x08" x 5, "\x14", "\x1a", "\xc3", "\xe2\x82", "\xff\xfe", "\xc0\xaf",
      "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc3\xa9");
    # Ctrl-C ends a session at once (the break): in most sessions the garbage holds none.
    my $breaks = rand() < 0.15;
    my $out = "";
    # Half of the sessions start past the instructions, some straight at the patient code.
    my $start = int(rand(4));
    $start = 1 + int(rand(3)) if $mode eq "tmux";
    $out .= "\n\n\n\n" if $start >= 1;
    $out .= "\$\n" if $start == 3;
    my $chunks = $mode eq "tmux" ? 30 + int(rand(40)) : 20 + int(rand(300));
    for (1 .. $chunks) {
      my $kind = rand();
      if ($kind < 0.30) {
        my $n = 1 + int(rand($mode eq "tmux" ? 20 : 200));
        my $bytes = join("", map { chr(int(rand(256))) } 1 .. $n);
        $bytes =~ tr/\x03/\x04/ unless $breaks;
        $out .= $bytes;
      } elsif ($kind < 0.70) {
        $out .= $tokens[int(rand(@tokens))] . $ends[int(rand(@ends))];
      } elsif ($kind < 0.905 && $breaks) {
        $out .= "\x03";
      } elsif ($kind < 0.90) {
        $out .= $odd[int(rand(@odd))];
      } elsif ($kind < 0.97 || $mode eq "tmux") {
        $out .= join("", map { int(rand(5)) . "\n" } 1 .. int(rand(100)));  # a run of answers
      } else {
        $out .= ("7" x (1000 + int(rand(20000)))) . "\n";  # a very long line
      }
    }
    # A terminal sends CR for Enter; LF is Ctrl-J there.
    $out =~ s/\n/\r/g if $mode eq "tmux";
    print $out;
  ' "$1" "$2"
}

# Runs as the user nobody when we are root, so that an absolute name typed by the garbage cannot
# write where only root may; the working directory and the printer records are nobody's.
# The program and the stand-in lp are copied where nobody may run them (a clone under /root is
# closed to nobody).
SUPPORT=$HERE/../support
AS_USER=()
if [ "$(id -u)" = 0 ]; then
  AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$WORK"
  mkdir -m 755 "$WORK/bin"
  cp "$PROGRAM" "$WORK/bin/scl90" && cp "$SUPPORT/lp" "$WORK/bin/lp" && chmod 755 "$WORK/bin"/*
  PROGRAM=$WORK/bin/scl90 SUPPORT=$WORK/bin
  "${AS_USER[@]}" test -x "$PROGRAM" || { echo "FAIL: cannot run the program as the user nobody" >&2; exit 1; }
fi
RUN_UID=$(if [ ${#AS_USER[@]} -gt 0 ]; then echo 65534; else id -u; fi)
chmod 777 "$LP_RECORD_DIR"

# The sentinel: files beside and above the working directory, and the places that an absolute
# name reaches: the root, and the top of the directories that anyone may write.
SENTINEL=$WORK/sentinel
mkdir -p "$SENTINEL/sub"
for name in X CASE VOV90.DAT SMITHJOH.NSON sub/X; do printf 'sentinel %s\r\n' "$name" > "$SENTINEL/$name"; done
# Open to the program's user, so that a write that climbs out of the working directory is seen.
chmod 777 "$SENTINEL" "$SENTINEL/sub" && find "$SENTINEL" -type f -exec chmod 666 {} +
snapshot() {
  (cd "$SENTINEL" && find . -mindepth 1 -path ./run -prune -o -printf '%p %y %s %m %i %T@\n' | sort)
  ls -A /
  # New entries in the shared temporary directories, made by the program's user, with a name
  # that the program could give a file it creates (no lower-case letter).
  find /tmp /var/tmp /dev/shm -mindepth 1 -maxdepth 1 -user "$RUN_UID" -newer "$WORK/marker" ! -name '*[a-z]*' 2>/dev/null
}
touch "$WORK/marker"
sleep 0.01
snapshot > "$WORK/sentinel.before"

check_untouched() {
  snapshot > "$WORK/sentinel.after"
  cmp -s "$WORK/sentinel.before" "$WORK/sentinel.after" \
    || fail "$1: something outside the working directory changed: $(diff "$WORK/sentinel.before" "$WORK/sentinel.after" | tr '\n' ' ')"
}

fresh_run_dir() {
  rm -rf "$SENTINEL/run" && mkdir -m 777 "$SENTINEL/run"
}

# The transcript's ending must agree with the status.
check_ending() { # label status transcript
  case $2 in
    0) tail -c 3000 "$3" | tr -d "\n" | grep -qa 'Do you wish to enter another set of data' || fail "$1: status 0 without the last question" ;;
    1) tail -c 3000 "$3" | tr -d "\n" | grep -qaE 'in module VOV90    at address [0-9A-F]{4}:[0-9A-F]{4}' || fail "$1: status 1 without a failure message" ;;
    130) tail -c 3000 "$3" | tr -d "\n" | grep -qaF '*Break*' || fail "$1: status 130 without *Break*" ;;
    124) fail "$1: no ending within $TIMEOUT s (a hang)" ;;
    *) fail "$1: exit status $2" ;;
  esac
}

# ---- piped ----
if [ -n "${GARBAGE_SEED:-}" ]; then SEEDS=$GARBAGE_SEED; else SEEDS=$(seq 1 "$PIPED_RUNS"); fi
endings="" saves=0 reports=0 loads=0
for seed in $SEEDS; do
  garbage "$seed" piped > "$WORK/garbage.bin"
  fresh_run_dir
  (cd "$SENTINEL/run" && exec timeout -k 5 "$TIMEOUT" "${AS_USER[@]}" env PATH="$SUPPORT:$PATH" \
    "$PROGRAM" < "$WORK/garbage.bin" > "$WORK/transcript.txt" 2> "$WORK/stderr.txt")
  status=$?
  label="piped seed $seed (GARBAGE_SEED=$seed)"
  check_ending "$label" "$status" "$WORK/transcript.txt"
  [ -s "$WORK/stderr.txt" ] && fail "$label: standard error: $(head -c 2000 "$WORK/stderr.txt")"
  [ "$(grep -c $'\e' "$WORK/transcript.txt")" = 0 ] || fail "$label: an escape sequence in the transcript"
  check_untouched "$label"
  endings="$endings $status"
  grep -qaF 'Patients Code' "$WORK/transcript.txt" && saves=$((saves + 1))
  grep -qaF 'SUBJECT =' "$WORK/transcript.txt" && reports=$((reports + 1))
  grep -qaF 'What is the name of your file' "$WORK/transcript.txt" && loads=$((loads + 1))
done
echo "piped runs by status:$(for s in $endings; do echo "$s"; done | sort | uniq -c | awk '{ printf " %s x%s", $2, $1 }');" \
  "reached the patient code: $saves, a report: $reports, a load: $loads"

# ---- in a terminal ----
for seed in $(seq 1001 $((1000 + TMUX_RUNS))); do
  [ -n "${GARBAGE_SEED:-}" ] && break
  label="tmux seed $seed (GARBAGE_SEED=$seed)"
  fresh_run_dir
  rm -f "$WORK/status" "$WORK/stderr.txt" "$WORK/stty.before" "$WORK/stty.after"
  SOCKET="scl90-garbage-$$-$seed"   # a server of its own for each seed
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 -c "$SENTINEL/run" \
    "stty -g > '$WORK/stty.before'; timeout --foreground -k 5 $TIMEOUT ${AS_USER[*]} env PATH='$SUPPORT:$PATH' LP_RECORD_DIR='$LP_RECORD_DIR' ASAN_OPTIONS='$ASAN_OPTIONS' UBSAN_OPTIONS='$UBSAN_OPTIONS' '$PROGRAM' 2> '$WORK/stderr.txt'; s=\$?; stty -g > '$WORK/stty.after'; echo \$s > '$WORK/status'; sleep 600"
  tmux -L "$SOCKET" set-option -g remain-on-exit on > /dev/null
  wait_for_text "SCL-90 SCORING PROGRAM" || fail "$label: the program did not start"
  # The garbage in small pieces, as bytes (send-keys -H), each piece left to be taken in.
  garbage "$seed" tmux | od -An -v -tx1 | tr -s ' \n' ' ' | xargs -n 16 > "$WORK/pieces"
  # Once the program has ended, the rest would go to the shell in the pane.
  while read -r -a piece; do
    [ -f "$WORK/status" ] && break
    tmux -L "$SOCKET" send-keys -H "${piece[@]}"
    sleep 0.01
  done < "$WORK/pieces"
  # Then the end: in every other run a SIGTERM, else break keys and Enter until one of the
  # endings is reached. The pane's shell runs timeout, whose child is the program.
  expect_term=no
  last_row=$(screen | grep -v '^ *$' | tail -1 | cut -c1-40)
  if [ $((seed % 2)) = 0 ]; then
    shell_pid=$(tmux -L "$SOCKET" display-message -p '#{pane_pid}')
    timeout_pid=$(pgrep -P "$shell_pid" -x timeout)
    program=""
    [ -n "$timeout_pid" ] && program=$(pgrep -P "$timeout_pid")
    if [ -n "$program" ] && [ ! -f "$WORK/status" ]; then kill -TERM "$program" && expect_term=yes; fi
    sleep 0.3
  fi
  for i in $(seq 1 40); do
    [ -f "$WORK/status" ] && break
    tmux -L "$SOCKET" send-keys C-c
    sleep 0.25
    [ -f "$WORK/status" ] || tmux -L "$SOCKET" send-keys Enter
    sleep 0.25
  done
  status=$(cat "$WORK/status" 2>/dev/null || echo none)
  [ "$status" = none ] || cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "$label: terminal settings not restored"
  screen > "$WORK/screen.txt"
  [ "$expect_term" = yes ] && [ "$status" != 143 ] && fail "$label: SIGTERM gave status $status"
  case $status in
    0|1|130|143) ;;
    124) fail "$label: no ending within $TIMEOUT s (a hang)" ;;
    none) fail "$label: the program did not end"; cat "$WORK/screen.txt" >&2 ;;
    *) fail "$label: exit status $status"; cat "$WORK/screen.txt" >&2 ;;
  esac
  [ -s "$WORK/stderr.txt" ] && fail "$label: standard error: $(head -c 2000 "$WORK/stderr.txt")"
  check_untouched "$label"
  echo "$label: status $status; the last row before the end: [$last_row]"
  tmux -L "$SOCKET" kill-server 2>/dev/null
done

finish
