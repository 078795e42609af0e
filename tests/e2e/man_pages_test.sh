#!/usr/bin/env bash
# The manual pages as built: each renders without a single warning (groff -ww, and mandoc's lint
# where it is installed), carries the project version, has the sections a reader looks for, names
# every option that --help names (as do the user's documents), and its compressed copy holds the
# same bytes without a name or a time stamp.
source "$(dirname "$0")/lib.sh" "$1"
BUILD_DIR=$(dirname "$PROGRAM")
VERSION=$(sed -n 's/.*PROGRAM_VERSION = "\(.*\)";/\1/p' "$BUILD_DIR/generated/version.h")

common_sections="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|ENVIRONMENT|FILES|EXAMPLES|SEE ALSO"
pages=("scl90|$common_sections|COMMANDS AT THE ITEM PROMPT|SCORING|RESPONSE FILES|PRINTING"
       "scl90-score|$common_sections|COMMANDS|SCORING|OUTPUT|NORMS"
       "scl90-form|$common_sections|SECURITY")

for entry in "${pages[@]}"; do
  IFS='|' read -r -a fields <<< "$entry"
  name=${fields[0]}
  page="$BUILD_DIR/man/$name.1"
  [ -f "$page" ] || { fail "$name: no page at $page"; continue; }

  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$name: groff warns: $warnings"
  if command -v mandoc > /dev/null; then
    lint=$(mandoc -Tlint "$page" 2>&1)
    [ -z "$lint" ] || fail "$name: mandoc -Tlint: $lint"
  else
    echo "note: mandoc is not installed; its lint was skipped" >&2
  fi

  grep -q "^\.TH .* \"scl90 $VERSION\"" "$page" || fail "$name: the title line lacks version $VERSION"
  rendered=$(MANWIDTH=80 groff -man -Tutf8 -rLL=80n -P-cbou "$page" 2>/dev/null)
  for section in "${fields[@]:1}"; do
    grep -qx "$section" <<< "$rendered" || fail "$name: no section $section"
  done
  # Every long option of the program's own help is documented, in the page and in the user's
  # documents (the interactive program's README and terminal notes; the others' own reference).
  docs="$HERE/../../docs/$name.md"
  [ "$name" = scl90 ] && docs="$HERE/../../README.md $HERE/../../docs/terminal.md"
  if [ -x "$BUILD_DIR/$name" ]; then
    wide=$("$BUILD_DIR/$name" --help | awk 'length > 80')
    [ -z "$wide" ] || fail "$name: --help has lines over 80 columns: $wide"
    for option in $("$BUILD_DIR/$name" --help | grep -o -- '--[a-z0-9-]*' | sort -u); do
      grep -qF -- "$option" <<< "$rendered" || fail "$name: the page does not document $option"
      # shellcheck disable=SC2086
      cat $docs | grep -qF -- "$option" || fail "$name: $docs does not document $option"
    done
  fi

  # The compressed copy that is installed with its program: the same page, gzip without a name
  # or a time.
  packed="$page.gz"
  [ -x "$BUILD_DIR/$name" ] || continue
  [ -f "$packed" ] || { fail "$name: no compressed page"; continue; }
  zcat "$packed" | cmp -s - "$page" || fail "$name: the compressed page differs"
  header=$(head -c 8 "$packed" | od -An -tx1 | tr -d ' \n')
  [ "${header:6:10}" = "0000000000" ] || fail "$name: the gzip header holds a name or a time ($header)"
done

# The page of the interactive program says what differs from the usual scoring.
scoring=$(MANWIDTH=80 groff -man -Tutf8 -P-cbou "$BUILD_DIR/man/scl90.1" 2>/dev/null | tr -s ' \n' '  ')
for text in 'Unanswered items (#, -9999) are left out' 'holds 0, and 0 is an answer' \
            'Use # for an item the subject did not answer' 'single-precision'; do
  grep -qF -- "$text" <<< "$scoring" || fail "scl90: the page does not say [$text]"
done

# The hidden file of a save, as the page and the administrators' notes name it, has the two forms
# that save_kill_test and the file system's tests see: ".NAME.scl90.tmp" and, when something else
# stands there, ".NAME.<16 hex digits>.scl90.tmp".
for text in '.CODE.scl90.tmp' '.CODE.<16 hex digits>.scl90.tmp'; do
  grep -qF -- "$text" <<< "$scoring" || fail "scl90: the page does not name the hidden file [$text]"
done
for text in '`.NAME.scl90.tmp`' '`.NAME.<16 hex digits>.scl90.tmp`'; do
  grep -qF -- "$text" "$HERE/../../docs/files.md" || fail "docs/files.md does not name the hidden file [$text]"
done
grep -q 'xxxxxxxx' <<< "$scoring" && fail "scl90: the page names a hidden file that no save makes"

finish
