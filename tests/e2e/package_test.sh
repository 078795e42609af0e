#!/usr/bin/env bash
# The Debian package: built with cpack from the build folder into a scratch folder, its control
# fields and contents checked, unpacked with dpkg-deb -x into a scratch root, and the programs
# run from there: --version, one piped session, and one score when scl90-score is in it.
# lintian, where it is installed, must find no error.
source "$(dirname "$0")/lib.sh" "$1"
BUILD_DIR=$(dirname "$PROGRAM")
SOURCE_DIR=$(cd "$HERE/../.." && pwd)
VERSION=$(sed -n 's/.*PROGRAM_VERSION = "\(.*\)";/\1/p' "$BUILD_DIR/generated/version.h")
ARCH=$(dpkg --print-architecture)
cd "$WORK"

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog; do
  command -v "$tool" > /dev/null || { fail "$tool is missing (tools/install-deps.sh --tests installs it)"; finish; }
done

cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/pkg" > cpack.log 2>&1 || { cat cpack.log >&2; fail "cpack failed"; finish; }
DEB="$WORK/pkg/scl90_${VERSION}_${ARCH}.deb"
[ -f "$DEB" ] || { fail "no package named $(basename "$DEB"): $(ls pkg)"; finish; }
WITH_SCORE=no
[ -x "$BUILD_DIR/scl90-score" ] && WITH_SCORE=yes
WITH_FORM=no
[ -x "$BUILD_DIR/scl90-form" ] && WITH_FORM=yes

# The control fields.
field() { dpkg-deb --field "$DEB" "$1"; }
[ "$(field Package)" = scl90 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$VERSION" ] || fail "Version: $(field Version), not $VERSION"
[ "$(field Architecture)" = "$ARCH" ] || fail "Architecture: $(field Architecture)"
field Maintainer | grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "Maintainer: [$(field Maintainer)]"
# Depends comes from the programs' shared libraries: the C and C++ runtimes, with versions.
for library in libc6 'libstdc\+\+6'; do
  field Depends | grep -qE "(^|, )$library \(>= [0-9.]+\)" || fail "Depends lacks $library: [$(field Depends)]"
done
[ "$(field Recommends)" = cups-client ] || fail "Recommends: [$(field Recommends)]"
[ -n "$(field Section)" ] && [ -n "$(field Priority)" ] || fail "no Section or Priority"
description=$(field Description)
[ "$(sed -n 1p <<< "$description" | grep -c 'SCL-90')" = 1 ] || fail "Description's summary: $(sed -n 1p <<< "$description")"
[ "$(wc -l <<< "$description")" -ge 3 ] || fail "no extended Description"
dpkg-deb --info "$DEB" > info.txt || fail "dpkg-deb --info failed"

# The contents: exactly these files, owned by root.
expected="./usr/bin/scl90
./usr/share/doc/scl90/README.md
./usr/share/doc/scl90/changelog.gz
./usr/share/doc/scl90/copyright
./usr/share/man/man1/scl90.1.gz"
for note in "$SOURCE_DIR"/docs/*.md "$SOURCE_DIR"/docs/*.png "$SOURCE_DIR"/docs/*.service; do
  [ -e "$note" ] && expected+="
./usr/share/doc/scl90/docs/$(basename "$note")"
done
[ "$WITH_SCORE" = yes ] && expected+="
./usr/bin/scl90-score
./usr/share/man/man1/scl90-score.1.gz"
[ "$WITH_FORM" = yes ] && expected+="
./usr/bin/scl90-form
./usr/share/man/man1/scl90-form.1.gz"
dpkg-deb -c "$DEB" > contents.txt
actual=$(awk '$1 !~ /^d/ {print $6}' contents.txt | grep -v 'example' | sort)
[ "$actual" = "$(sort <<< "$expected")" ] || fail "contents: $actual"
awk '$2 != "root/root"' contents.txt | grep -q . && fail "files not owned by root: $(awk '$2 != "root/root"' contents.txt)"

dpkg-deb -x "$DEB" "$WORK/root" || { fail "dpkg-deb -x failed"; finish; }
ROOT="$WORK/root"

# The documentation: a machine-readable copyright file, a changelog whose newest entry is this
# version, and manual pages that render without a warning.
head -1 "$ROOT/usr/share/doc/scl90/copyright" \
  | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "copyright: not the machine-readable format"
grep -q '^License: ' "$ROOT/usr/share/doc/scl90/copyright" || fail "copyright: no License field"
zcat "$ROOT/usr/share/doc/scl90/changelog.gz" > changelog
[ "$(dpkg-parsechangelog -l changelog -S Version)" = "$VERSION" ] \
  || fail "the changelog's newest entry is $(dpkg-parsechangelog -l changelog -S Version), not $VERSION"
cmp -s changelog "$SOURCE_DIR/packaging/changelog" || fail "the packaged changelog differs from packaging/changelog"
for page in "$ROOT"/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The programs from the unpacked root.
[ "$("$ROOT/usr/bin/scl90" --version)" = "scl90 $VERSION" ] || fail "scl90 --version: $("$ROOT/usr/bin/scl90" --version)"
mkdir session && cd session || exit 1
# All items answered 2 but item 63, unanswered; saved as CASE1; a full report on the screen.
{ printf '\n\n\n\n'; for i in $(seq 1 90); do if [ "$i" = 63 ]; then echo '#'; else echo 2; fi; done
  printf 'CASE1\ny\nn\n'; printf '\n%.0s' 1 2 3 4 5 6 7 8 9; echo N; } > ../input.txt
"$ROOT/usr/bin/scl90" < ../input.txt > ../transcript.txt 2> ../stderr.txt
status=$?
[ "$status" = 0 ] || fail "session: status $status"
[ -s ../stderr.txt ] && fail "session: standard error: $(cat ../stderr.txt)"
[ "$(wc -l < CASE1)" = 90 ] || fail "session: CASE1 not saved whole"
grep -qF 'SUBGROUP 6  - HOSTILITY - ( 5)' ../transcript.txt || fail "session: no HOSTILITY line"

if [ "$WITH_SCORE" = yes ]; then
  "$ROOT/usr/bin/scl90-score" --version | grep -qF "$VERSION" || fail "scl90-score --version lacks $VERSION"
  "$ROOT/usr/bin/scl90-score" CASE1 > ../scores.csv 2> ../score-errors.txt
  status=$?
  [ "$status" = 0 ] || fail "scl90-score: status $status: $(cat ../score-errors.txt)"
  # The value of a column of the first row, found by its header (these fields hold no comma).
  column() { tr -d '\r"' < ../scores.csv | awk -F, -v name="$1" 'NR == 1 {for (i = 1; i <= NF; i++) if ($i == name) c = i} NR == 2 && c {print $c}'; }
  for check in subject=CASE1 answered=89 HOS_n=5 HOS_mean=2 GSI=2 PST=89 PSDI=2 item15=2; do
    [ "$(column "${check%%=*}")" = "${check#*=}" ] || fail "scl90-score: ${check%%=*} is [$(column "${check%%=*}")], not ${check#*=}"
  done
fi
cd "$WORK" || exit 1
if [ "$WITH_FORM" = yes ]; then
  [ "$("$ROOT/usr/bin/scl90-form" --version)" = "scl90-form $VERSION" ] || fail "scl90-form --version: $("$ROOT/usr/bin/scl90-form" --version)"
fi

if command -v lintian > /dev/null; then
  lintian --fail-on error "$DEB" > lintian.txt 2>&1 || fail "lintian: $(grep -v 'root privileges' lintian.txt)"
  grep -E '^[EW]: ' lintian.txt >&2
else
  echo "note: lintian is not installed; its check was skipped" >&2
fi

finish
