#!/usr/bin/env bash
# The three programs' usage errors as one table: GNU's wordings for an option that is unknown,
# ambiguous, missing its argument or given one it does not take, and the one rule for a number
# of an option (decimal digits with an optional point). Each is two lines on standard error, the
# message and "Try 'PROG --help' for more information.", status 2, before anything else is looked
# at: the operand "none" and the folder "absent" do not exist, and would fail with status 1.
source "$(dirname "$0")/lib.sh" "$1"
cd "$WORK"
BUILD=$(dirname "$PROGRAM")
FORM_BUILT=yes
[ -x "$BUILD/scl90-form" ] || { echo "SKIP: scl90-form is not built; its rows are left out"; FORM_BUILT=no; }

# PROGRAM|ARGUMENTS separated by ';'|the first line on standard error
while IFS='|' read -r name args message; do
  [ -z "$name" ] && continue
  [ "$name" = scl90-form ] && [ "$FORM_BUILT" = no ] && continue
  IFS=';' read -r -a argv <<< "$args"
  timeout 10 "$BUILD/$name" "${argv[@]}" < /dev/null > out.txt 2> err.txt
  status=$?
  [ "$status" = 2 ] || fail "$name [$args]: status $status"
  [ -s out.txt ] && fail "$name [$args]: wrote to standard output"
  [ "$(sed -n 1p err.txt)" = "$name: $message" ] || fail "$name [$args]: first line [$(sed -n 1p err.txt)]"
  [ "$(sed -n 2p err.txt)" = "Try '$name --help' for more information." ] || fail "$name [$args]: no hint line"
  [ "$(wc -l < err.txt)" = 2 ] || fail "$name [$args]: $(wc -l < err.txt) lines on standard error"
done <<'EOF_CASES'
scl90|--x|unrecognized option '--x'
scl90|--versio|unrecognized option '--versio'
scl90|--help=1|option '--help' doesn't allow an argument
scl90|--version=1|option '--version' doesn't allow an argument
scl90|-h|invalid option -- 'h'
scl90|-V|invalid option -- 'V'
scl90|CASE7|extra operand 'CASE7'
scl90|-|extra operand '-'
scl90|--|extra operand '--'
scl90|--help;CASE7|extra operand 'CASE7'
scl90|--version;--x|unrecognized option '--x'
scl90-score|--x;none|unrecognized option '--x'
scl90-score|--x=3;none|unrecognized option '--x=3'
scl90-score|--help=3|option '--help' doesn't allow an argument
scl90-score|none;--csv|option '--csv' requires an argument
scl90-score|none;-o|option requires an argument -- 'o'
scl90-score|-x;none|invalid option -- 'x'
scl90-score|--norm=n.csv;none|option '--norm=n.csv' is ambiguous; possibilities: '--norms' '--normal'
scl90-score|--table=none.csv;--sheet=S|--sheet is for workbooks (.xlsx, .xlsm), given with --table or as a file
scl90-score|--csv=none.xlsx;--sheet=S|--sheet is for workbooks (.xlsx, .xlsm), given with --table or as a file
scl90-score|--table=none.sav;--sheet=S;none|--sheet is for workbooks (.xlsx, .xlsm), given with --table or as a file
scl90-score|--case-t=0x40;none|--case-t takes a T-score above 0 and below 200, not '0x40'
scl90-score|--case-t= 6e1;none|--case-t takes a T-score above 0 and below 200, not ' 6e1'
scl90-score|--case-t=+4;none|--case-t takes a T-score above 0 and below 200, not '+4'
scl90-score|--min-answered=1e1;none|--min-answered takes a percentage from 0 to 100, not '1e1'
scl90-score|--critical=0x0f;none|--critical takes item numbers 1 to 90 separated by commas, not '0x0f'
scl90-score|--csv=none;-o;x.sav;--format=csv|'x.sav' ends in .sav, for sav files, but --format=csv writes csv: give -o a name ending in .csv, or leave out --format
scl90-score|--format=json;--csv=none;-o;dir/X.XLSX|'dir/X.XLSX' ends in .XLSX, for xlsx files, but --format=json writes json: give -o a name ending in .json or .jsonl, or leave out --format
scl90-score|--csv=none;--output=report.html;--format=csv|'report.html' ends in .html, for html files, but --format=csv writes csv: give -o a name ending in .csv, or leave out --format
scl90-score|--csv=none;-o;scores.csv;--format=table|'scores.csv' ends in .csv, for csv files, but --format=table writes table: give -o a name ending in .txt, or leave out --format
scl90-score|--csv=none;-o;scores.txt;--format=dta|'scores.txt' ends in .txt, for text files, but --format=dta writes dta: give -o a name ending in .dta, or leave out --format
scl90-score|summary;--csv=none;-o;s.xlsx;--format=json|'s.xlsx' ends in .xlsx, for xlsx files, but --format=json writes json: give -o a name ending in .json or .jsonl, or leave out --format
scl90-score|compare;none;none;-o;c.sav;--format=csv|'c.sav' ends in .sav, for sav files, but --format=csv writes csv: give -o a name ending in .csv, or leave out --format
scl90-score|verify;none;none;-o;v.htm;--format=json|'v.htm' ends in .htm, for html files, but --format=json writes json: give -o a name ending in .json or .jsonl, or leave out --format
scl90-score|norms;--group=all;none;-o;n.sav;--format=csv|'n.sav' ends in .sav, for sav files, but --format=csv writes csv: give -o a name ending in .csv, or leave out --format
scl90-score|norms;--group=all;none;-o;n.json|'norms' writes a CSV norms file only: give -o a name ending in .csv
scl90-score|norms;--group=all;none;-o;N.SAV|'norms' writes a CSV norms file only: give -o a name ending in .csv
scl90-score|norms;--group=all;none;-o;n.html|'norms' writes a CSV norms file only: give -o a name ending in .csv
scl90-score|key;-o;key.txt|'key' prints the key on standard output and takes no -o or --format: redirect it (scl90-score key > FILE)
scl90-score|key;--format=json|'key' prints the key on standard output and takes no -o or --format: redirect it (scl90-score key > FILE)
scl90-form|--x;absent|unrecognized option '--x'
scl90-form|--help=3|option '--help' doesn't allow an argument
scl90-form|--listen|option '--listen' requires an argument
scl90-form|-x|invalid option -- 'x'
scl90-form|--t=1;absent|option '--t=1' is ambiguous; possibilities: '--tls-cert' '--tls-key' '--ticket-hours'
scl90-form|--ticket-hours=0x10;absent|--ticket-hours: '0x10' is not a number of hours above 0
scl90-form|--ticket-hours= 6e1;absent|--ticket-hours: ' 6e1' is not a number of hours above 0
scl90-form|--ticket-hours=+4;absent|--ticket-hours: '+4' is not a number of hours above 0
scl90-form|--connection-seconds=+30;absent|--connection-seconds: '+30' is not a whole number from 1 to 3600
scl90-form|--connection-seconds=30.;absent|--connection-seconds: '30.' is not a whole number from 1 to 3600
scl90-form|--listen=127.0.0.1:-0;absent|--listen: '127.0.0.1:-0' is not HOST:PORT
scl90-form|--listen=127.0.0.1:0x50;absent|--listen: '127.0.0.1:0x50' is not HOST:PORT
EOF_CASES

# None of these started anything: nothing was saved or left in the directory.
[ "$(ls -A | sort | tr '\n' ' ')" = "err.txt out.txt printed " ] || fail "files left: $(ls -A)"

# Numbers by the rule are taken: the run goes on to its inputs (and fails there, status 1).
"$BUILD/scl90-score" --case-t=62.5 --min-answered=12.5 --critical=15,63 none > out.txt 2> err.txt
status=$?
[ "$status" = 1 ] && grep -qF "scl90-score: none: File not found" err.txt ||
  fail "good numbers: status $status, [$(cat err.txt)]"
# An -o name that promises no other format, or the format itself, goes with --format: the run
# goes on to its input.
for args in "-o out.txt --format=json" "-o out.TXT --format=csv" "-o out.dat --format=sav" "-o out.jsonl --format=json" \
    "-o OUT.HTM --format=html" "-o out --format=xlsx" "-o - --format=csv" "-o out.sav --format=sav"; do
  # shellcheck disable=SC2086
  "$BUILD/scl90-score" --csv=none $args > out.txt 2> err.txt
  status=$?
  [ "$status" = 1 ] && grep -qF "scl90-score: none: File not found" err.txt ||
    fail "[$args]: status $status, [$(cat err.txt)]"
done
if [ "$FORM_BUILT" = yes ]; then
  timeout 10 "$BUILD/scl90-form" --ticket-hours=1.5 --connection-seconds=30 --listen=127.0.0.1:0 absent > out.txt 2> err.txt
  status=$?
  [ "$status" = 1 ] && grep -qF "absent: cannot serve this folder" err.txt ||
    fail "form, good numbers: status $status, [$(cat err.txt)]"
fi
finish
