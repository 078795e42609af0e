#!/usr/bin/env bash
# Hostile names and links, end to end through piped input: the working directory is the root of
# every name, and a symbolic link is followed only while it stays inside. Each case runs in a
# fresh working directory inside a sentinel tree, as root and as the user nobody (when run as
# root); the sentinel tree around it, open to anyone, must come out byte for byte as it was.
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"
chmod 755 "$WORK"
mkdir -m 755 "$WORK/bin"
cp "$PROGRAM" "$WORK/bin/scl90" && chmod 755 "$WORK/bin/scl90"
NOBODY_PROGRAM=$WORK/bin/scl90
PROMPT='Patients Code (Use last name, initials, DOB, etc.)?'

# The sentinel: files and directories beside and above the working directory, among them files
# named as a save's hidden temporary would be, and names that an absolute path would reach.
SENT=$WORK/sentinel
mkdir -p "$SENT/sub" "$SENT/TMP/X" "$SENT/ETC"
for name in SECRET X X2 CASE .SECRET.scl90.tmp .target.deadbeef.tmp sub/X sub/.X.scl90.tmp ETC/PASSWD TMP/X/Y; do
  printf 'sentinel %s\r\n' "$name" > "$SENT/$name"
done
ln -s SECRET "$SENT/LINK"
chmod 777 "$SENT" "$SENT/sub" "$SENT/TMP" "$SENT/TMP/X" "$SENT/ETC"
find "$SENT" -type f -exec chmod 666 {} +
snapshot() {
  (cd "$SENT" && find . -mindepth 1 -path ./work -prune -o -printf '%p %y %s %m %U %G %i %T@ %l\n' | sort)
  (cd "$SENT" && find . -path ./work -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)
  ls -A /
}
snapshot > "$WORK/before"

# A fresh working directory: files and links inside it, links that lead out, and broken ones.
ninety() { local v=$1 i; for i in $(seq 1 90); do printf ' %s \r\n' "$v"; done; }
make_work() {
  W=$SENT/work
  rm -rf "$W" && mkdir -p "$W/sub" "$W/TMP/X"
  ninety 2 > "$W/sub/INSIDE"
  ninety 3 > "$W/INSIDE1"
  ninety 4 > "$W/EXISTING"
  ln -s ../SECRET "$W/OUT"                  # a file outside
  ln -s .. "$W/OUTDIR"                      # the directory above
  ln -s "$SENT/SECRET" "$W/ABS"             # absolute, to a file outside
  ln -s "$W/INSIDE1" "$W/ABSIN"             # absolute, though to a file inside
  ln -s sub/INSIDE "$W/IN"                  # a file inside
  ln -s sub "$W/INDIR"                      # a directory inside
  ln -s sub/NEWFILE "$W/DANGLE"             # dangling, inside
  ln -s ../NEWOUT "$W/DANGOUT"            # dangling, outside
  ln -s LOOP2 "$W/LOOP1"; ln -s LOOP1 "$W/LOOP2"
  ln -s sub/../../SECRET "$W/DEEP"          # out through a directory inside
  ln -s ../INSIDE1 "$W/sub/UP"              # up, but still inside
  ln -s ../../SECRET "$W/sub/UPUP"          # up and out
  ln -s ../.SECRET.scl90.tmp "$W/.EXISTING.scl90.tmp"   # planted where a save puts its file
  ninety 4 > "$W/$LONGNAME"
  ln -s "$LONGNAME" "$W/LONG"               # to a file of a name as long as the host allows
  if [ "$(id -u)" = 0 ]; then chown -R -h 65534:65534 "$W"; fi
  chmod -R a+rwX "$W"
}

LONGNAME=$(printf 'n%.0s' $(seq 1 250))
# Saves: the code typed, then what follows it: the failure text on the next row, or "saved"
# and the file inside the working directory that must then hold the set (90 answers of 1).
# (Names of at most eight characters: a ninth would be put after a ".".)
SAVES=(
  "/X|saved|X"
  "\\X2|saved|X2"
  "/TMP/X/Y|saved|TMP/X/Y"
  "/ETC/PASSWD|Path not found"
  "..\\X|Bad file name"
  "SUB\\..\\..\\X|Bad file name"
  "OUT|Path/File access error"
  "OUTDIR/X|Path/File access error"
  "ABS|Path/File access error"
  "ABSIN|Path/File access error"
  "IN|saved|sub/INSIDE"
  "INDIR/NEW|saved|sub/NEW"
  "DANGLE|saved|sub/NEWFILE"
  "DANGOUT|Path/File access error"
  "LOOP1|Path/File access error"
  "DEEP|Path/File access error"
  "SUB/UP|saved|INSIDE1"
  "SUB/UPUP|Path/File access error"
  "EXISTING|saved|EXISTING"
  "LONG|saved|$LONGNAME"
)
# Loads: the name typed, then the failure that ends the program, or "loaded" and the value of
# every item of the file it must have read.
LOADS=(
  "/ETC/PASSWD|Path not found"
  "/SUB/INSIDE|loaded|2"
  "OUT|Path/File access error"
  "ABS|Path/File access error"
  "OUTDIR/SECRET|Path/File access error"
  "IN|loaded|2"
  "SUB/UP|loaded|3"
  "DANGLE|File not found"
  "DANGOUT|Path/File access error"
  "LOOP1|Path/File access error"
  "DEEP|Path/File access error"
)

ninety 1 > "$WORK/expected.saved"
report_and_end() { printf 'n\nn\n'; printf '\n%.0s' $(seq 1 9); echo n; }

run_as() { # run_as root|nobody: the program in the working directory, input.txt in, out.txt out
  if [ "$1" = nobody ]; then
    (cd "$W" && setpriv --reuid=65534 --regid=65534 --clear-groups "$NOBODY_PROGRAM" < "$WORK/input.txt" > "$WORK/out.txt" 2>&1)
  else
    (cd "$W" && "$PROGRAM" < "$WORK/input.txt" > "$WORK/out.txt" 2>&1)
  fi
}

USERS=(root)
[ "$(id -u)" = 0 ] && USERS=(root nobody)
for user in "${USERS[@]}"; do
  for entry in "${SAVES[@]}"; do
    IFS='|' read -r code outcome file <<< "$entry"
    make_work
    {
      printf '\n\n\n\n'; for i in $(seq 1 90); do echo 1; done
      printf '%s\n' "$code"
      [ "$outcome" = saved ] || echo FALLBACK
      report_and_end
    } > "$WORK/input.txt"
    run_as "$user"; status=$?
    [ "$status" = 0 ] || fail "$user, save [$code]: exit status $status"
    next=$(grep -A1 -xF "$PROMPT $code" "$WORK/out.txt" | sed -n 2p)
    if [ "$outcome" = saved ]; then
      [ "$(grep -c "^$PROMPT" "$WORK/out.txt")" = 1 ] || fail "$user, save [$code]: refused: [$next]"
      cmp -s "$W/$file" "$WORK/expected.saved" || fail "$user, save [$code]: $file does not hold the set"
    else
      [ "$next" = "$outcome" ] || fail "$user, save [$code]: after the code came [$next], not [$outcome]"
      cmp -s "$W/FALLBACK" "$WORK/expected.saved" || fail "$user, save [$code]: the next code was not saved"
    fi
    [ -L "$W/IN" ] && [ -L "$W/DANGLE" ] || fail "$user, save [$code]: a link was replaced"
    [ "$(readlink "$W/.EXISTING.scl90.tmp")" = ../.SECRET.scl90.tmp ] || fail "$user, save [$code]: the planted link went"
  done
  for entry in "${LOADS[@]}"; do
    IFS='|' read -r name outcome value <<< "$entry"
    make_work
    { printf '\n\n\n\nLOAD\nY\n%s\nN\n' "$name"; report_and_end; } > "$WORK/input.txt"
    run_as "$user"; status=$?
    if [ "$outcome" = loaded ]; then
      [ "$status" = 0 ] || fail "$user, load [$name]: exit status $status: $(tail -2 "$WORK/out.txt")"
      # SOMATIZATION holds 12 items.
      grep -qF "TOTAL = $((12 * value)) " "$WORK/out.txt" || fail "$user, load [$name]: not the file inside"
    else
      [ "$status" = 1 ] || fail "$user, load [$name]: exit status $status"
      grep -qE "^$(printf '%s' "$outcome" | sed 's|/|\\/|g') in module VOV90 " "$WORK/out.txt" \
        || fail "$user, load [$name]: no [$outcome]: $(tail -2 "$WORK/out.txt")"
    fi
  done
done

snapshot > "$WORK/after"
diff "$WORK/before" "$WORK/after" > "$WORK/diff.txt" || fail "the sentinel tree changed: $(cat "$WORK/diff.txt")"
rm -rf "$SENT/work"
finish
