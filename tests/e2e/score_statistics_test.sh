#!/usr/bin/env bash
# scl90-score's sample statistics end to end, on a made-up sample of 80 subjects (random
# answers around a severity of each subject's own, a few unanswered, a sex column):
# - summary in csv, json and table against the statistics that Python's own module gives for
#   the same subjects; html valid (html5lib, tidy) and, in headless Chromium, a histogram
#   per row whose bars hold every subject and whose labels neither overlap nor leave the chart;
# - norms built from the sample and read back by --norms: the T-scores of the same sample have
#   mean 50.00 and SD 10.00, for one group and for a group per value of a column;
# - verify of two tables: the same (0), differing answers and subjects of one table only (1),
#   a table that cannot be read (2).
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
cd "$WORK"

cat > key.py <<'PY'
KEY = {"SOM": [1, 4, 12, 27, 40, 42, 48, 49, 52, 53, 56, 58], "OC": [3, 9, 10, 28, 38, 45, 46, 51, 55, 65],
       "IS": [6, 21, 34, 36, 37, 41, 61, 69, 73], "DEP": [5, 14, 15, 20, 22, 26, 29, 30, 31, 32, 54, 71, 79],
       "ANX": [2, 17, 23, 33, 39, 57, 72, 78, 80, 86], "HOS": [11, 24, 63, 67, 74, 81],
       "PHOB": [13, 25, 47, 50, 70, 75, 82], "PAR": [8, 18, 43, 68, 76, 83],
       "PSY": [7, 16, 35, 62, 77, 84, 85, 87, 88, 90], "ADD": [19, 44, 59, 60, 64, 66, 89]}
SCALES = list(KEY)
PY

# The sample: a made-up table, not data of anyone.
python3 - <<'PY'
import random
rng = random.Random(20)
rows = []
for n in range(1, 81):
    severity = rng.uniform(0, 2.5)
    answers = []
    for item in range(1, 91):
        if rng.random() < 0.02:
            answers.append("")
        else:
            answers.append(str(max(0, min(4, round(severity + rng.gauss(0, 0.8))))))
    rows.append(["S%03d" % n, rng.choice("fm"), str(rng.randint(18, 80))] + answers)
with open("sample.csv", "w", newline="") as f:
    f.write("id,sex,age," + ",".join("scl%d" % i for i in range(1, 91)) + "\r\n")
    for r in rows:
        f.write(",".join(r) + "\r\n")
PY

for format in csv json table html; do
  "$SCORE" summary --format=$format --csv sample.csv > summary.$format 2> err.txt; status=$?
  [ "$status" = 0 ] || fail "summary --format=$format: status $status, $(cat err.txt)"
done

# The statistics of the same subjects, by Python's statistics module.
python3 - <<'PY' || fail "summary against Python's statistics"
import csv, json, math, statistics
from key import KEY, SCALES
rows = list(csv.DictReader(open("sample.csv", newline="")))
answers = [[None if r["scl%d" % i] == "" else float(r["scl%d" % i]) for i in range(1, 91)] for r in rows]
def values(items):
    out = []
    for a in answers:
        given = [a[i - 1] for i in items if a[i - 1] is not None]
        if given:
            out.append(sum(given) / len(given))
    return out
def alpha(items):
    complete = [[a[i - 1] for i in items] for a in answers if all(a[i - 1] is not None for i in items)]
    k = len(items)
    items_var = sum(statistics.variance(column) for column in zip(*complete))
    return k / (k - 1) * (1 - items_var / statistics.variance([sum(c) for c in complete]))
expected = {s: (values(KEY[s]), alpha(KEY[s])) for s in SCALES}
expected["GSI"] = (values(range(1, 91)), alpha(range(1, 91)))
expected["PST"] = ([float(sum(1 for v in a if v is not None and v > 0)) for a in answers], None)
psdi = []
for a in answers:
    above = [v for v in a if v is not None and v > 0]
    if above:
        psdi.append(sum(v for v in a if v is not None) / len(above))
expected["PSDI"] = (psdi, None)

got = list(csv.DictReader(open("summary.csv", newline="")))
assert [g["scale"] for g in got] == SCALES + ["GSI", "PST", "PSDI"], [g["scale"] for g in got]
assert open("summary.csv", newline="").read().count("\r\n") == 14, "CR LF line ends"
def close(text, value):
    return text != "" and math.isclose(float(text), value, rel_tol=2e-6, abs_tol=2e-6)
for g in got:
    vals, a = expected[g["scale"]]
    assert int(g["n"]) == len(vals), (g, len(vals))
    assert close(g["mean"], statistics.mean(vals)), (g, statistics.mean(vals))
    assert close(g["sd"], statistics.stdev(vals)), (g, statistics.stdev(vals))
    assert close(g["min"], min(vals)) and close(g["max"], max(vals)), (g, min(vals), max(vals))
    if a is None:
        assert g["alpha"] == "", g
    else:
        assert close(g["alpha"], a), (g, a)
        assert 0.5 < a < 1, ("a sample whose items hang together", g["scale"], a)

objects = [json.loads(line) for line in open("summary.json")]
for o, g in zip(objects, got):
    assert o["scale"] == g["scale"] and o["n"] == int(g["n"]), (o, g)
    for field in ("mean", "sd", "min", "max", "alpha"):
        assert (o[field] is None) == (g[field] == ""), (field, o, g)
        assert o[field] is None or o[field] == float(g[field]), (field, o, g)

table = open("summary.table").read().splitlines()
assert table[0].split() == ["scale", "n", "mean", "sd", "min", "max", "alpha"], table[0]
som = table[1].split()
assert som[:2] == ["SOM", "SOMATIZATION"] and som[2] == got[0]["n"], som
assert som[3] == "%.2f" % float(got[0]["mean"]) and som[7] == "%.2f" % float(got[0]["alpha"]), som
assert table[13].split()[:5] == ["PSDI", "POSITIVE", "SYMPTOM", "DISTRESS", "INDEX"] and len(table[13].split()) == 10, table[13]
PY

# The HTML page: valid, and laid out in a real browser.
/usr/bin/python3 -c '
import html5lib
html5lib.HTMLParser(strict=True).parse(open("summary.html", "rb").read())' || fail "summary as HTML is not valid HTML5"
tidy -q -e summary.html > tidy.txt 2>&1 || fail "summary as HTML, HTML Tidy: $(head -3 tidy.txt)"
grep -q '<script' summary.html && fail "the summary page holds a script"

BROWSER=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$BROWSER" ]; then
  echo "SKIP: chromium is not installed (bash tools/install-deps.sh --tests installs it)"
else
  # Crowded labels too: 90,000 rows whose PST falls into each bin of 10 in turn, so that
  # each bar's count (five digits) is wider than the bar and is pressed to it.
  python3 - <<'PY'
tails = [",".join("1" if i < 5 + 10 * k else "0" for i in range(90)) + "\r\n" for k in range(9)]
with open("crowded.csv", "w", newline="") as f:
    f.write("id," + ",".join("q%d" % i for i in range(1, 91)) + "\r\n")
    f.write("".join("C%d,%s" % (n, tails[n % 9]) for n in range(90000)))
PY
  "$SCORE" summary --format=html --csv crowded.csv > crowded.html 2> err.txt || fail "summary of crowded.csv: $(cat err.txt)"
  grep -q 'lengthAdjust="spacingAndGlyphs">10000</text>' crowded.html || fail "the crowded counts are not pressed to their bars"
  python3 - <<'PY'
script = r"""<script>
const boxes = e => { const r = e.getBoundingClientRect(); return {l: r.left, t: r.top, r: r.right, b: r.bottom}; };
const charts = [...document.querySelectorAll("svg.histogram")].map(svg => ({
  scale: svg.dataset.scale, box: boxes(svg),
  bars: [...svg.querySelectorAll(".bar")].map(b => parseInt(b.dataset.count)),
  labels: [...svg.querySelectorAll("text")].map(t => Object.assign(boxes(t), {text: t.textContent})),
}));
const pre = document.createElement("pre");
pre.id = "result";
pre.textContent = JSON.stringify(charts);
document.body.appendChild(pre);
</script>"""
for name in ("summary", "crowded"):
    page = open(name + ".html", encoding="utf-8").read()
    open("check-%s.html" % name, "w", encoding="utf-8").write(page.replace("</body>", script + "</body>"))
PY
  profile=$(mktemp -d "$WORK/profile.XXXXXX")
  sandbox=()
  [ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
  for page in summary-1000 summary-500 crowded-500; do
    TMPDIR="$WORK" timeout 120 "$BROWSER" --headless --disable-gpu --disable-quic --no-first-run \
      --disable-background-networking --disable-component-update --disable-sync --user-data-dir="$profile" \
      "${sandbox[@]}" --window-size=${page#*-},1400 --dump-dom "file://$WORK/check-${page%-*}.html" > dom.html 2> browser.log \
      || fail "chromium could not dump the DOM: $(tail -3 browser.log)"
    table=sample.csv
    [ "${page%-*}" = crowded ] && table=crowded.csv
    "$SCORE" summary --format=csv --csv $table > page-summary.csv 2> /dev/null
    python3 - dom.html <<'PY' || fail "the histograms in the browser: $page"
import csv, html, json, re, sys
m = re.search(r'<pre id="result">(.*?)</pre>', open(sys.argv[1], encoding="utf-8").read(), re.S)
assert m, "no result in the DOM"
charts = json.loads(html.unescape(m.group(1)))
summary = {r["scale"]: r for r in csv.DictReader(open("page-summary.csv", newline=""))}
assert [c["scale"] for c in charts] == list(summary), [c["scale"] for c in charts]
for c in charts:
    assert sum(c["bars"]) == int(summary[c["scale"]]["n"]), (c["scale"], c["bars"])
    box = c["box"]
    labels = c["labels"]
    for t in labels:
        assert t["l"] >= box["l"] - 0.5 and t["r"] <= box["r"] + 0.5 and t["t"] >= box["t"] - 0.5 and t["b"] <= box["b"] + 0.5, \
            ("a label leaves the chart", c["scale"], t, box)
    for i, a in enumerate(labels):
        for b in labels[i + 1:]:
            overlap = min(a["r"], b["r"]) - max(a["l"], b["l"]) > 0.5 and min(a["b"], b["b"]) - max(a["t"], b["t"]) > 0.5
            assert not overlap, ("labels overlap", c["scale"], a, b)
PY
  done
fi

# Norms built from the sample, read back by --norms: T mean 50.00 and SD 10.00 on the same sample.
"$SCORE" norms --group="made-up sample" --csv sample.csv > norms.csv 2> err.txt; status=$?
[ "$status" = 0 ] || fail "norms: status $status, $(cat err.txt)"
head -1 norms.csv | tr -d '\r' | grep -qx 'group,scale,mean,sd,reliability' || fail "norms header: $(head -1 norms.csv)"
"$SCORE" --norms norms.csv --group "made-up sample" --csv sample.csv > scored.csv 2> err.txt; status=$?
[ "$status" = 0 ] || fail "scoring with the built norms: status $status, $(cat err.txt)"
cat > t_check.py <<'PY'
import csv, statistics, sys
from key import SCALES
rows = list(csv.DictReader(open(sys.argv[1], newline="")))
groups = {}
for r in rows:
    groups.setdefault(r.get(sys.argv[2]) if len(sys.argv) > 2 else "", []).append(r)
assert len(groups) == (2 if len(sys.argv) > 2 else 1), list(groups)
for group, members in groups.items():
    for column in [s + "_T" for s in SCALES] + ["GSI_T"]:
        t = [float(r[column]) for r in members if r[column] != ""]
        assert len(t) == len(members), (group, column, len(t))
        mean, sd = statistics.mean(t), statistics.stdev(t)
        assert "%.2f" % mean == "50.00" and "%.2f" % sd == "10.00", (group, column, mean, sd)
PY
python3 t_check.py scored.csv || fail "T-scores of the sample against its own norms"

# A norm group per value of a column: a group of each sex, and T 50/10 within each.
"$SCORE" norms --group-by=sex --csv sample.csv -o norms-by-sex.csv 2> err.txt; status=$?
[ "$status" = 0 ] || fail "norms --group-by: status $status, $(cat err.txt)"
python3 - <<'PY' || fail "norms --group-by: the groups"
import csv
rows = list(csv.DictReader(open("norms-by-sex.csv", newline="")))
assert sorted({r["group"] for r in rows}) == ["f", "m"], {r["group"] for r in rows}
assert all(len([r for r in rows if r["group"] == g]) == 11 for g in "fm")
PY
"$SCORE" --norms norms-by-sex.csv --group-by sex --keep sex --csv sample.csv > scored-by-sex.csv 2> err.txt; status=$?
[ "$status" = 0 ] || fail "scoring with a group per sex: status $status, $(cat err.txt)"
python3 t_check.py scored-by-sex.csv sex || fail "T-scores of each sex against its own group"

# Norms that cannot be built: a sample of one subject.
head -2 sample.csv > one.csv
"$SCORE" norms --group=one --csv one.csv > one-norms.csv 2> err.txt; status=$?
[ "$status" = 1 ] || fail "norms of one subject: status $status"
grep -q 'group "one": SOM: 1 subject with a mean, at least 2 needed; no norms written for it' err.txt || fail "norms of one subject: $(cat err.txt)"
"$SCORE" norms --csv sample.csv > /dev/null 2> err.txt; status=$?
[ "$status" = 2 ] || fail "norms without --group or --group-by: status $status"

# verify of two tables: the second entry in another order, with two answers different, one
# left empty, a subject missing and one more.
python3 - <<'PY'
import csv
rows = list(csv.reader(open("sample.csv", newline="")))
header, body = rows[0], rows[1:]
second = [list(r) for r in reversed(body)]
by_id = {r[0]: r for r in second}
by_id["S005"][3 + 12 - 1] = "4" if by_id["S005"][3 + 12 - 1] != "4" else "3"
by_id["S005"][3 + 90 - 1] = "" if by_id["S005"][3 + 90 - 1] != "" else "1"
second = [r for r in second if r[0] != "S010"] + [["S999", "f", "40"] + ["1"] * 90]
for r in second:
    r[1], r[2] = r[2], r[1]   # the covariates in another order do not matter
with open("second.csv", "w", newline="") as f:
    f.write("id,age,sex," + ",".join("q%02d" % i for i in range(1, 91)) + "\r\n")
    for r in second:
        f.write(",".join(r) + "\r\n")
PY
# (a copy: one file given twice is a usage error, as it always agrees with itself)
cp sample.csv sample-copy.csv
"$SCORE" verify --csv sample.csv --csv sample-copy.csv --format=csv > same.csv 2> err.txt; status=$?
[ "$status" = 0 ] || fail "verify of a table with its copy: status $status, $(cat err.txt)"
[ "$(tr -d '\r' < same.csv)" = "subject,item,first,second" ] || fail "verify of a table with its copy: $(cat same.csv)"
"$SCORE" verify --csv sample.csv --csv second.csv --format=csv > differ.csv 2> err.txt; status=$?
[ "$status" = 1 ] || fail "verify of differing tables: status $status, $(cat err.txt)"
python3 - <<'PY' || fail "verify of differing tables: $(cat differ.csv)"
import csv
first = {r["id"]: r for r in csv.DictReader(open("sample.csv", newline=""))}
got = list(csv.DictReader(open("differ.csv", newline="")))
s5 = first["S005"]
expected = [
    {"subject": "S005", "item": "12", "first": s5["scl12"], "second": "4" if s5["scl12"] != "4" else "3"},
    {"subject": "S005", "item": "90", "first": s5["scl90"], "second": "" if s5["scl90"] != "" else "1"},
    {"subject": "S010", "item": "", "first": "sample.csv:11", "second": ""},
    {"subject": "S999", "item": "", "first": "", "second": "second.csv:81"},
]
assert got == expected, got
PY
"$SCORE" verify --csv sample.csv --csv second.csv --format=json > differ.json 2> err.txt
python3 -c '
import json
objects = [json.loads(line) for line in open("differ.json")]
assert [(o["subject"], o["item"]) for o in objects] == [("S005", 12), ("S005", 90), ("S010", None), ("S999", None)], objects' \
  || fail "verify as JSON: $(cat differ.json)"
"$SCORE" verify --csv sample.csv --csv second.csv --format=table > differ.txt 2> err.txt
grep -q '^  S010  only in the first table (sample.csv:11)$' differ.txt && grep -q '^  S005  item 12: ' differ.txt || fail "verify as a table: $(cat differ.txt)"
grep -q '^The tables differ: 79 subjects in both, 2 answers different; 2 subjects in one table only\.$' differ.txt \
  || fail "verify as a table, its last line: $(tail -1 differ.txt)"

# The second entry as an SPSS file that R's haven wrote (empty answers as system missing): the
# same differences, its rows named by their number in the file.
if command -v Rscript > /dev/null && Rscript -e 'library(haven)' > /dev/null 2>&1; then
  Rscript -e 'haven::write_sav(read.csv("second.csv", colClasses = c(id = "character")), "second.sav")' > r.out 2>&1 \
    || fail "haven could not write second.sav: $(cat r.out)"
  "$SCORE" verify --csv sample.csv --table second.sav --format=csv > differ-sav.csv 2> err.txt; status=$?
  [ "$status" = 1 ] || fail "verify against an SPSS file: status $status, $(cat err.txt)"
  sed 's/second\.csv:81/second.sav:80/' differ.csv | cmp -s - differ-sav.csv \
    || fail "verify against an SPSS file: $(diff differ.csv differ-sav.csv | head -5)"
else
  echo "skipped: verify of an SPSS file needs R's haven (tools/install-deps.sh --tests)"
fi

# A table that cannot be read: absent, or without its item columns. Nothing is listed.
for bad in absent.csv noitems.csv; do
  [ "$bad" = noitems.csv ] && printf 'id,age\r\nA,40\r\n' > noitems.csv
  "$SCORE" verify --csv sample.csv --csv $bad > out.txt 2> err.txt; status=$?
  [ "$status" = 2 ] || fail "verify with $bad: status $status"
  [ -s out.txt ] && fail "verify with $bad listed: $(head -3 out.txt)"
  grep -q "^scl90-score: $bad: " err.txt || fail "verify with $bad: the message names it: $(cat err.txt)"
done
# A subject twice in one table cannot be matched.
{ cat sample.csv; sed -n 3p sample.csv; } > doubled.csv
"$SCORE" verify --csv sample.csv --csv doubled.csv > out.txt 2> err.txt; status=$?
[ "$status" = 2 ] || fail "verify with a doubled subject: status $status"
grep -q 'doubled.csv: subject S002: rows doubled.csv:3 and doubled.csv:82' err.txt || fail "verify with a doubled subject: $(cat err.txt)"

finish
