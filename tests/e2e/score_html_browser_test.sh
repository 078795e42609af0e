#!/usr/bin/env bash
# The HTML report, validated, and in a real browser: headless Chromium opens a report of three
# subjects (a profile with the means 0, 0.5, ..., 4; one with a subscale
# without answers and item 15 endorsed; a hostile patient code), and through
# the browser's own DOM each chart must have its marks in the order of the
# means and evenly spaced, a missing mean must be a gap, and the code must be
# text. Then a screenshot, and a PDF on A4 and on US Letter with one page per
# subject. The browser part skips (with a message) only when Chromium is not installed.
source "$(dirname "$0")/lib.sh" "$1"
SCORE="$(dirname "$PROGRAM")/scl90-score"
[ -x "$SCORE" ] || { echo "FAIL: no scl90-score beside $PROGRAM" >&2; exit 1; }
NORMS="$HERE/../../docs/example-norms-made-up.csv"
cd "$WORK"

# The fixtures: subscale k (key order) answered (k - 1) / 2 on every item.
python3 - <<'PY'
key = [[1,4,12,27,40,42,48,49,52,53,56,58],[3,9,10,28,38,45,46,51,55,65],[6,21,34,36,37,41,61,69,73],
       [5,14,15,20,22,26,29,30,31,32,54,71,79],[2,17,23,33,39,57,72,78,80,86],[11,24,63,67,74,81],
       [13,25,47,50,70,75,82],[8,18,43,68,76,83],[7,16,35,62,77,84,85,87,88,90]]
def sheet(values):
    return "".join((" %s \r\n" % v) if v != "-9999" else "-9999 \r\n" for v in values)
profile = ["2"] * 90
for k, items in enumerate(key):
    for item in items:
        profile[item - 1] = "%g" % (k / 2)
open("PROFILE", "w", newline="").write(sheet(profile))
gap = list(profile)
for item in key[7]:
    gap[item - 1] = "-9999"     # PAR without answers
gap[14] = "2"                  # item 15 endorsed (it belongs to DEP, whose mean changes)
open("GAP", "w", newline="").write(sheet(gap))
header = "id," + ",".join("q%d" % i for i in range(1, 91))
answers = ["1"] * 90
answers[14] = "0"              # item 15 not endorsed
open("hostile.csv", "w", newline="").write(header + "\r\n" + '"<script>alert(""x"")</script>",' + ",".join(answers) + "\r\n")
PY
"$SCORE" --format=html --norms "$NORMS" --group "made-up example" -o report.html PROFILE GAP --csv hostile.csv 2> err.txt \
  || fail "the report: status $?, $(cat err.txt)"

# Valid markup: the page is well-formed for a strict XML parser, and holds no script.
python3 - <<'PY' || fail "the report is not well-formed or holds a script"
import xml.etree.ElementTree as ET
root = ET.parse("report.html").getroot()
assert root.tag == "html" and root.get("lang") == "en"
assert not any(e.tag == "script" for e in root.iter()), "a script element"
assert not any(e.tag in ("link", "img", "iframe", "object") for e in root.iter()), "an external resource"
text = open("report.html", encoding="utf-8").read()
assert "http://" not in text.replace('xmlns="http://www.w3.org/2000/svg"', "") and "https://" not in text
PY

# Valid HTML: the HTML5 parser of html5lib in strict mode (any parse error fails) and HTML Tidy
# (any warning fails), with Debian's Python, where python3-html5lib installs.
/usr/bin/python3 - <<'PY' || fail "the report is not valid HTML5"
import html5lib
parser = html5lib.HTMLParser(strict=True)
parser.parse(open("report.html", "rb").read())
PY
if command -v tidy > /dev/null; then
  tidy -q -e report.html > tidy.txt 2>&1 || fail "HTML Tidy: $(head -5 tidy.txt)"
else
  fail "tidy is not installed (bash tools/install-deps.sh --tests installs it)"
fi

BROWSER=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$BROWSER" ]; then
  echo "SKIP: chromium is not installed (bash tools/install-deps.sh --tests installs it)"
  finish
  exit 0
fi

browser() {
  local profile
  profile=$(mktemp -d "$WORK/profile.XXXXXX")
  local sandbox=()
  [ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
  TMPDIR="$WORK" timeout 120 "$BROWSER" --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" "${sandbox[@]}" "$@" 2> "$WORK/browser.log"
}

# The DOM check: a copy of the report with a script of the test's own that
# writes what the browser laid out into the page.
python3 - <<'PY'
script = r"""<script>
const charts = [...document.querySelectorAll("svg.profile, svg.t-profile")].map(svg => ({
  kind: svg.getAttribute("class"),
  marks: [...svg.querySelectorAll(".mark")].map(m => {
    const r = m.getBoundingClientRect();
    return {scale: m.dataset.scale, value: parseFloat(m.dataset.value), y: r.top + r.height / 2, x: r.left + r.width / 2};
  }),
  gaps: [...svg.querySelectorAll(".gap")].map(g => g.dataset.scale),
  segments: (svg.querySelector(".profile-line")?.getAttribute("d") || "").split("M").length - 1,
}));
const result = {charts, titles: [...document.querySelectorAll("h2")].map(h => h.textContent),
  instrument: [...document.querySelectorAll("h1")].map(h => h.textContent),
  scripts: document.scripts.length, endorsed: [...document.querySelectorAll(".item15-endorsed")].length};
const pre = document.createElement("pre");
pre.id = "result";
pre.textContent = JSON.stringify(result);
document.body.appendChild(pre);
</script>"""
page = open("report.html", encoding="utf-8").read()
open("check.html", "w", encoding="utf-8").write(page.replace("</body>", script + "</body>"))
for size in ("A4", "letter"):
    open("print-%s.html" % size, "w", encoding="utf-8").write(page.replace("</style>", "@page{size:%s}</style>" % size))
PY
browser --window-size=1000,1400 --dump-dom "file://$WORK/check.html" > dom.html || fail "chromium could not dump the DOM: $(tail -3 browser.log)"
python3 - <<'PY' || fail "the charts in the browser"
import html, json, re
m = re.search(r'<pre id="result">(.*?)</pre>', open("dom.html", encoding="utf-8").read(), re.S)
assert m, "no result in the DOM"
r = json.loads(html.unescape(m.group(1)))
names = "SOM OC IS DEP ANX HOS PHOB PAR PSY".split()
assert r["titles"] == ["Subject PROFILE", "Subject GAP", 'Subject <script>alert("x")</script>'], r["titles"]
assert r["instrument"] == ["SCL-90 profile"] * 3, r["instrument"]
assert r["scripts"] == 1, "the report itself holds a script"
assert r["endorsed"] == 2, ("item 15 is marked in the first two subjects only", r["endorsed"])
charts = r["charts"]
assert [c["kind"] for c in charts] == ["profile", "t-profile"] * 3, [c["kind"] for c in charts]
def check_even(marks, values):
    assert [m["scale"] for m in marks] == names, [m["scale"] for m in marks]
    assert [m["value"] for m in marks] == values, [m["value"] for m in marks]
    ys = [m["y"] for m in marks]
    assert all(a > b for a, b in zip(ys, ys[1:])), ("higher means stand higher", ys)
    steps = [a - b for a, b in zip(ys, ys[1:])]
    assert max(steps) - min(steps) < 0.5 and min(steps) > 5, ("evenly spaced", steps)
    xs = [m["x"] for m in marks]
    assert all(a < b for a, b in zip(xs, xs[1:])), ("in key order from left to right", xs)
profile = charts[0]
check_even(profile["marks"], [k / 2 for k in range(9)])
assert profile["gaps"] == [] and profile["segments"] == 8, profile
gap = charts[2]
assert [m["scale"] for m in gap["marks"]] == [n for n in names if n != "PAR"], gap["marks"]
assert gap["gaps"] == ["PAR"] and gap["segments"] == 6, (gap["gaps"], gap["segments"])
PY

# A screenshot, and a PDF on each paper: one page per subject.
browser --window-size=1000,1400 --screenshot="$WORK/shot.png" "file://$WORK/report.html" > /dev/null \
  || fail "chromium could not take a screenshot: $(tail -3 browser.log)"
[ "$(head -c 8 shot.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the screenshot is no PNG"
for size in A4 letter; do
  browser --no-pdf-header-footer --print-to-pdf="$WORK/report-$size.pdf" "file://$WORK/print-$size.html" > /dev/null \
    || fail "chromium could not print on $size: $(tail -3 browser.log)"
  pages=$(python3 -c '
import re, sys
data = open(sys.argv[1], "rb").read()
print(len(re.findall(rb"/Type\s*/Page(?![s\w])", data)))' "report-$size.pdf")
  [ "$pages" = 3 ] || fail "the PDF on $size has $pages pages, not one per subject (3)"
done

finish
