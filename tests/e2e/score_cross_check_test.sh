#!/usr/bin/env bash
# scl90-score against the interactive program: sheets of random answers
# (fractions, unanswered items, item 15 on and off) are typed into scl90
# through piped input and saved; scl90-score then scores the saved files, and
# every subscale's n, total and mean must be what scl90's report printed.
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
cd "$WORK"
mkdir saved

# The session's input and the answers of each sheet, from a fixed seed.
python3 - <<'PY'
import random
rng = random.Random(1390)
values = ["0", "1", "2", "3", "4", "0.5", "1.5", "2.5", "3.5", "0.25", "1.1", "3.3", "2.75", "0.7"]
lines = []
sheets = 40
for s in range(sheets):
    lines += ["", "", "", ""]
    for item in range(1, 91):
        if item == 15:
            answer = rng.choice(["0", "#", "1", "2", "3", "4", "0.5"])
        elif s % 10 == 3 and item in (11, 24, 63, 67, 74, 81):
            answer = "#"          # HOSTILITY with no answer at all
        elif rng.random() < 0.12:
            answer = "#"
        else:
            answer = rng.choice(values)
        lines.append(answer)
    lines.append("saved/S%02d" % s)
    lines += ["n", "n"] + [""] * 9
    lines.append("y" if s < sheets - 1 else "N")
open("input.txt", "w").write("\n".join(lines) + "\n")
PY

PATH="$HERE/../support:$PATH" "$PROGRAM" < input.txt > transcript.txt 2> stderr.txt
status=$?
[ "$status" = 0 ] || fail "scl90 ended with status $status"
[ "$(ls saved | wc -l)" = 40 ] || fail "scl90 saved $(ls saved | wc -l) files, not 40"

"$SCORE" --format=csv saved > scores.csv 2> score_stderr.txt
status=$?
[ "$status" = 0 ] || fail "scl90-score ended with status $status: $(cat score_stderr.txt)"
[ -s score_stderr.txt ] && fail "scl90-score wrote to standard error: $(cat score_stderr.txt)"

python3 - <<'PY' || fail "the scores differ from the report"
import csv, re, struct, sys

def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]

def number_text(value):
    # The report's numbers carry seven significant digits.
    return float("%.7g" % single(value))

# The report: per subject, nine SUBGROUP lines with the count, then TOTAL and MEAN.
reports = {}
subject = None
for line in open("transcript.txt", encoding="latin-1"):
    line = line.rstrip("\r\n")
    m = re.match(r"SUBJECT = (\S+)", line)
    if m:
        subject = m.group(1).split("/")[-1]
        reports[subject] = []
        continue
    m = re.match(r"SUBGROUP (\d)  - .* - \(\s*(\d+)\)", line)
    if m:
        reports[subject].append({"n": int(m.group(2))})
        continue
    m = re.match(r"TOTAL = (\S+)", line)
    if m:
        reports[subject][-1]["total"] = float(m.group(1))
        continue
    m = re.match(r"MEAN = (\S+)", line)
    if m:
        reports[subject][-1]["mean"] = None if m.group(1) == "n/a" else float(m.group(1))

rows = list(csv.DictReader(open("scores.csv", newline="")))
names = ["SOM", "OC", "IS", "DEP", "ANX", "HOS", "PHOB", "PAR", "PSY"]
bad = 0
if len(rows) != 40 or sorted(reports) != [r["subject"] for r in rows]:
    print("subjects differ:", sorted(reports), [r["subject"] for r in rows]); sys.exit(1)
checked = unanswered_means = endorsed = 0
for row in rows:
    report = reports[row["subject"]]
    if len(report) != 9:
        print(row["subject"], "report has", len(report), "subgroups"); bad += 1; continue
    for name, printed in zip(names, report):
        n = int(row[name + "_n"])
        total = float(row[name + "_total"])
        mean = None if row[name + "_mean"] == "" else float(row[name + "_mean"])
        if n != printed["n"] or number_text(total) != printed["total"]:
            print(row["subject"], name, "n/total", n, total, "report", printed); bad += 1
        if (mean is None) != (printed["mean"] is None) or (mean is not None and number_text(mean) != printed["mean"]):
            print(row["subject"], name, "mean", mean, "report", printed); bad += 1
        unanswered_means += mean is None
        checked += 1
    endorsed += row["item15"] not in ("", "0")
if checked != 360 or unanswered_means < 4 or endorsed == 0:
    print("the sheets did not cover what they should:", checked, unanswered_means, endorsed); bad += 1
sys.exit(1 if bad else 0)
PY

finish
