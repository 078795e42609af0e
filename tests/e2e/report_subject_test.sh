#!/usr/bin/env bash
# The subject line of the report with subjects of 69, 70, 71 and 75 characters, as a
# patient code that is saved and as a file name that is loaded: up to 70 characters it
# stands on the line of "SUBJECT = ", beyond that it gets a line of its own, on the screen
# (in a real terminal) and on the printer alike.
source "$(dirname "$0")/lib.sh" "$1"

# Seven directories of eight characters: 63 characters of name before the file's own.
DIRS='SUBJECTS\CLINIC01\WARD0007\YEAR2026\MONTHS12\DAY00031\BATCH001\'
mkdir -p "$WORK/$(printf '%s' "$DIRS" | tr '\\' '/')"
for i in $(seq 1 90); do printf ' 1 \r\n'; done > "$WORK/CASE8.DAT"

# length, patient code saved, file loaded
CASES=(
  "69 ${DIRS}SAVE69 ${DIRS}LOAD69"
  "70 ${DIRS}SAVE070 ${DIRS}LOAD070"
  "71 ${DIRS}SAVE0071 ${DIRS}LOAD0071"
  "75 ${DIRS}SAVE0075.DAT ${DIRS}LOAD0075.DAT"
)
for entry in "${CASES[@]}"; do
  read -r length saved loaded <<< "$entry"
  [ "${#saved}" = "$length" ] && [ "${#loaded}" = "$length" ] || fail "bad fixture for $length"
  cp "$WORK/CASE8.DAT" "$WORK/$(printf '%s' "$loaded" | tr '\\' '/')"
done

# The rows from "SUBJECT =" to the first SUBGROUP line, '|' between rows; the
# subject beyond 70 characters on a row of its own.
expected_rows() { # expected_rows subject
  if [ "${#1}" -le 70 ]; then printf 'SUBJECT = %s||SUBGROUP' "$1"; else printf 'SUBJECT =|%s||SUBGROUP' "$1"; fi
}
# The printed job's bytes up to its first SUBGROUP line. A line of exactly 80
# characters is broken right after its last one, and its line end then adds an
# empty printed line.
expected_job() { # expected_job subject
  case ${#1} in
    69) printf '  \r\nSUBJECT = %s\r\n  \r\nSUBGROUP' "$1" ;;
    70) printf '  \r\nSUBJECT = %s\r\n\r\n  \r\nSUBGROUP' "$1" ;;
    *) printf '  \r\nSUBJECT = \r\n%s\r\n  \r\nSUBGROUP' "$1" ;;
  esac
}

SUBJECTS=()
start_program
for entry in "${CASES[@]}"; do
  read -r length saved loaded <<< "$entry"
  for how in saved loaded; do
    pass_instructions
    type_line LOAD
    type_line Y
    if [ "$how" = saved ]; then
      type_line CASE8.DAT
      wait_for_text "Do you wish to go to data entry mode?" || fail "$length $how: no data entry question"
      type_line Y
      wait_for_text "ITEM # 1 ?" || fail "$length $how: no item 1 after the load"
      type_line '$'
      type_line "$saved"
      subject=$saved
    else
      type_line "$loaded"
      wait_for_text "Do you wish to go to data entry mode?" || fail "$length $how: no data entry question"
      type_line N
      subject=$loaded
    fi
    SUBJECTS+=("$subject")
    type_line N
    type_line Y
    wait_for_text "Enter <CR> to continue?" || fail "$length $how: no pause"
    settle
    actual=$(screen | sed 's/ *$//' | grep -A4 '^SUBJECT =' | tr '\n' '|')
    case $actual in
      "$(expected_rows "$subject")"*) ;;
      *) fail "$length $how: the screen shows [$actual]" ;;
    esac
    for i in $(seq 1 9); do type_line ""; sleep 0.05; done
    wait_for_text "Do you wish to enter another set of data?" || fail "$length $how: no last question"
    if [ "$how $length" = "loaded 75" ]; then type_line n; else type_line y; fi
  done
done
expect_exit 0
[ -f "$WORK/$(printf '%s' "${DIRS}SAVE0075.DAT" | tr '\\' '/')" ] || fail "the 75-character code was not saved"

# One print job per set, in the order of the sets.
mapfile -t JOBS < <(ls "$LP_RECORD_DIR")
[ "${#JOBS[@]}" = "${#SUBJECTS[@]}" ] || fail "${#JOBS[@]} print jobs for ${#SUBJECTS[@]} sets"
for i in "${!JOBS[@]}"; do
  subject=${SUBJECTS[$i]}
  want=$(expected_job "$subject" | od -An -c)
  got=$(head -c "$(expected_job "$subject" | wc -c)" "$LP_RECORD_DIR/${JOBS[$i]}" | od -An -c)
  [ "$want" = "$got" ] || fail "${#subject}-character subject on the printer:
$got"
done

finish
