#!/usr/bin/env bash
# make install and make uninstall from the build folder, staged with DESTDIR in a scratch folder:
# the default prefix /usr/local and PREFIX= each put the programs, the manual pages and the
# documentation in GNU's places below it, nothing outside the stage; the installed program runs;
# make uninstall removes every file that the install put there, and only those.
source "$(dirname "$0")/lib.sh" "$1"
BUILD_DIR=$(dirname "$PROGRAM")
SOURCE_DIR=$(cd "$HERE/../.." && pwd)
STAGE="$WORK/stage"
LIST="$WORK/installed.txt"
VERSION=$(sed -n 's/.*PROGRAM_VERSION = "\(.*\)";/\1/p' "$BUILD_DIR/generated/version.h")

installed() { make -s -C "$SOURCE_DIR" "$@" BUILD="$BUILD_DIR" INSTALLED="$LIST" DESTDIR="$STAGE" > "$WORK/make.log" 2>&1; }

for prefix in "" /opt/scl90; do
  where=${prefix:-/usr/local}
  mkdir -p "$STAGE/keep" && echo mine > "$STAGE/keep/file"
  if [ -n "$prefix" ]; then installed install-files PREFIX="$prefix"; else installed install-files; fi \
    || { fail "$where: make install-files failed: $(cat "$WORK/make.log")"; continue; }

  expected="$STAGE$where/bin/scl90
$STAGE$where/share/doc/scl90/README.md
$STAGE$where/share/doc/scl90/changelog.gz
$STAGE$where/share/doc/scl90/copyright
$STAGE$where/share/man/man1/scl90.1.gz"
  for note in "$SOURCE_DIR"/docs/*.md "$SOURCE_DIR"/docs/*.png "$SOURCE_DIR"/docs/*.service; do
    [ -e "$note" ] && expected+="
$STAGE$where/share/doc/scl90/docs/$(basename "$note")"
  done
  while IFS= read -r example; do
    expected+="
$STAGE$where/share/doc/scl90/examples/${example#"$SOURCE_DIR"/examples/}"
  done < <(find "$SOURCE_DIR/examples" -type f ! -name .gitignore ! -name '*example*')
  [ -x "$BUILD_DIR/scl90-score" ] && expected+="
$STAGE$where/bin/scl90-score
$STAGE$where/share/man/man1/scl90-score.1.gz"
  [ -x "$BUILD_DIR/scl90-form" ] && expected+="
$STAGE$where/bin/scl90-form
$STAGE$where/share/man/man1/scl90-form.1.gz"
  actual=$(find "$STAGE" -type f ! -path "$STAGE/keep/*" ! -name '*example*' | sort)
  [ "$actual" = "$(sort <<< "$expected")" ] || fail "$where: installed files: $actual"
  [ "$(sort "$LIST")" = "$(find "$STAGE" -type f ! -path "$STAGE/keep/*" | sort)" ] \
    || fail "$where: the list of installed files is not what was installed: $(cat "$LIST")"
  [ "$(stat -c %a "$STAGE$where/bin/scl90")" = 755 ] || fail "$where: scl90 is not mode 755"
  [ "$("$STAGE$where/bin/scl90" --version)" = "scl90 $VERSION" ] || fail "$where: the installed scl90 does not run"
  zcat "$STAGE$where/share/man/man1/scl90.1.gz" | cmp -s - "$BUILD_DIR/man/scl90.1" \
    || fail "$where: the installed manual page is not the built one"
  # Every link of the installed documentation to a file of its own leads to an installed file.
  for page in "$STAGE$where"/share/doc/scl90/README.md "$STAGE$where"/share/doc/scl90/docs/*.md; do
    for link in $(grep -oE '\]\([^)#: ]+[)#]' "$page" | sed 's/^](//; s/.$//' | sort -u); do
      [ -e "$(dirname "$page")/$link" ] || fail "$where: $(basename "$page") links $link, which is not installed"
    done
  done

  installed uninstall || fail "$where: make uninstall failed: $(cat "$WORK/make.log")"
  left=$(find "$STAGE" -type f ! -path "$STAGE/keep/*")
  [ -z "$left" ] || fail "$where: left after uninstall: $left"
  [ -e "$STAGE$where/share/doc/scl90" ] && fail "$where: share/doc/scl90 left after uninstall"
  [ "$(cat "$STAGE/keep/file")" = mine ] || fail "$where: uninstall touched a file it did not install"
  [ -e "$LIST" ] && fail "$where: the list of installed files is left"
  installed uninstall && fail "$where: a second uninstall succeeded"
  grep -qF 'nothing installed' "$WORK/make.log" || fail "$where: second uninstall: $(cat "$WORK/make.log")"
  rm -rf "$STAGE"
done

finish
