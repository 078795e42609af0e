"""The labels of scl90-score's charts, as a browser lays them out.

Usage: chart_label_boxes.py SCL90_SCORE WORKDIR

Writes a table of adversarial inputs (level, rising and zig-zag profiles,
equal lines, values on the edges of the axis and of the T bands, T-scores far
above 80, nine labels at one point, gaps beside labels, long names, visits
close together in time), renders each report, and opens it in headless
Chromium through WebDriver: on a wide screen, on a phone of 390 px and as
printed on A4 and on US Letter. In every SVG chart no two texts may overlap,
none may reach outside the chart, and no data line, level line or frame may
cross a text (the light gridlines aside); each text's box is the browser's own
(getBoundingClientRect), each line's ends are mapped to the page by the
chart's own transform. On the screens every chart text is at least 10 px
tall, and the page never scrolls sideways.
"""
import os
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SCORE, WORK = sys.argv[1], sys.argv[2]
os.chdir(WORK)

# The subscales' items in key order (the program's key, `scl90-score key`).
KEY = [[1, 4, 12, 27, 40, 42, 48, 49, 52, 53, 56, 58], [3, 9, 10, 28, 38, 45, 46, 51, 55, 65],
       [6, 21, 34, 36, 37, 41, 61, 69, 73], [5, 14, 15, 20, 22, 26, 29, 30, 31, 32, 54, 71, 79],
       [2, 17, 23, 33, 39, 57, 72, 78, 80, 86], [11, 24, 63, 67, 74, 81], [13, 25, 47, 50, 70, 75, 82],
       [8, 18, 43, 68, 76, 83], [7, 16, 35, 62, 77, 84, 85, 87, 88, 90]]


def sheet(name, means, rest=2):
    """A response file whose subscale k has every item at means[k] (None: unanswered)."""
    values = [rest] * 90
    for k, items in enumerate(KEY):
        for item in items:
            values[item - 1] = means[k]
    with open(name, "w", newline="") as f:
        f.write("".join("-9999 \r\n" if v is None else " %g \r\n" % v for v in values))
    return name


# Norms whose T is 50 + 50 * (mean - 2): a mean of 2.2 is T 60, 2.4 is T 70, 2.6 is T 80;
# the GSI's row as the subscales'. A second and third group for a cut-off.
with open("norms.csv", "w") as f:
    f.write("group,scale,mean,sd,reliability\n")
    for scale in "SOM OC IS DEP ANX HOS PHOB PAR PSY ADD GSI".split():
        f.write("edges,%s,2,0.2,0.8\n" % scale)
        f.write("normal,%s,0.4,0.3,0.85\n" % scale)
        f.write("clinical,%s,1.6,0.6,0.9\n" % scale)

EDGES = ["--norms", "norms.csv", "--group", "edges"]
# A sample of 40 subjects, each at its own level with some spread: full bins, empty bins, counts of two digits.
with open("sample.csv", "w", newline="") as f:
    f.write("id," + ",".join("q%d" % i for i in range(1, 91)) + "\r\n")
    for n in range(40):
        f.write("S%d," % n + ",".join(str(min(4, max(0, (n * 7 + i * (n % 3)) % 9 // 2))) for i in range(90)) + "\r\n")
MADE_UP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "example-norms-made-up.csv")
LONG = "follow-up visit at the outpatient clinic after the second course of treatment"
cases = {
    "ramp": [sheet("ramp", [k / 2 for k in range(9)])] + EDGES,
    "all at the top": [sheet("top", [4] * 9)] + EDGES,
    "all at the bottom": [sheet("bottom", [0] * 9)] + EDGES,
    "T on the band edges": [sheet("bands", [2.4, 2.6, 2.4, 2.6, 2.2, 2.4, 2.6, 2.6, 2.4])] + EDGES,
    "T on the band labels": [sheet("band-labels", [2.3, 2.5, 2.3, 2.5, 2.3, 2.5, 2.3, 2.5, 2.3])] + EDGES,
    "T beyond 80, zig-zag": [sheet("beyond", [4, 0, 4, 0, 4, 0, 4, 0, 4])] + EDGES,
    "zig-zag in the middle": [sheet("zigzag", [1, 3, 1, 3, 1, 3, 1, 3, 1])] + EDGES,
    "level in the middle": [sheet("level", [2] * 9)] + EDGES,
    "falling by quarters": [sheet("falling", [4 - k / 2 for k in range(9)])] + EDGES,
    "the made-up norms, high T": [sheet("high", [3.8, 1, 2.5, 3.9, 3.5, 1, 2.2, 3.1, 0.9], rest=1),
                                  "--norms", MADE_UP, "--group", "made-up example", "--critical=15,63,9"],
    "gaps beside labels": [sheet("gaps", [4, None, 0, None, 4, None, 3.9, 4, None])] + EDGES,
    "nine equal lines at the bottom": ["compare"] + [sheet("eq%d" % i, [0] * 9, rest=0) for i in range(3)] + EDGES,
    "nine equal lines at the top": ["compare"] + [sheet("top%d" % i, [4] * 9, rest=4) for i in range(3)] + EDGES,
    "nine lines at one point, two administrations": ["compare", sheet("p1", [k / 2 for k in range(9)]),
                                                      sheet("p2", [1.5] * 9, rest=1.5)] + EDGES,
    "nine administrations with long names": ["compare"] + [
        sheet("%s %d" % (LONG, i), [(i + k) % 5 for k in range(9)]) for i in range(9)] + EDGES,
    "gaps in the later administrations": ["compare", sheet("g1", [2] * 9),
                                          sheet("g2", [None, 2, None, 2, None, 2, None, 2, None]),
                                          sheet("g3", [None] * 8 + [1])],
    "summary of a sample": ["summary", "--csv", "sample.csv"],
    "one administration beside itself": ["compare", sheet("same-a", [1] * 9), sheet("same-b", [1] * 9)],
    "five visits by date, two a day apart": [
        "compare", "--labels=2026-01-05,2026-01-06,2026-02-16,2026-03-30,2026-06-29",
        sheet("d1", [3, 2.5, 2, 3.5, 3, 2, 1.5, 2.5, 1.5]), sheet("d2", [2.5, 2, 2, 3, 2.5, 1.5, 1.5, 2, 1]),
        sheet("d3", [1.5, 1.5, 1, 2, 1.5, 1, 1, 1, 0.5]), sheet("d4", [4, 0, 4, 0, 4, 0, 4, 0, 4]),
        sheet("d5", [0.5, 0.5, 0.5, 1, 0.5, 0, 0, 0.5, 0], rest=0.5)] + EDGES,
    "cut-offs with long labels of other scripts": [
        "compare", "--labels=" + ",".join(["Aufnahme \u00fcber die Ambulanz", "\u7b2c\u516d\u9031 \u518d\u8a3a\u5bdf",
                                          "W" * 40, "12"]),
        sheet("c1", [1.8] * 9, rest=1.8), sheet("c2", [0.8] * 9, rest=0.8), sheet("c3", [0.79] * 9, rest=0.8),
        sheet("c4", [0.81, 4, 0, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8]),
        "--norms", "norms.csv", "--clinical=clinical", "--normal=normal"],
}


def browser():
    options = webdriver.ChromeOptions()
    for argument in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + tempfile.mkdtemp(dir=WORK)]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.binary_location = next(p for p in ("/usr/bin/chromium", "/usr/bin/chromium-browser") if os.path.exists(p))
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(30)
    return driver


# Every SVG's texts and strokes, in CSS pixels of the page: the chart's box, each
# text's box and rendered font size, and each line that a text must not cross (the
# pieces of data lines, level and case lines, cut-offs, leaders, ticks and the
# frame's edges; the light gridlines and the shaded bands are no such lines).
MEASURE = """
const toPage = (svg, x, y) => {
  const m = svg.getScreenCTM();
  return [m.a * x + m.c * y + m.e + window.scrollX, m.b * x + m.d * y + m.f + window.scrollY];
};
return [...document.querySelectorAll("svg")].map(svg => {
  const r = svg.getBoundingClientRect(), scale = svg.getScreenCTM().a;
  const strokes = [];
  for (const l of svg.querySelectorAll("line:not(.grid)")) {
    const n = k => parseFloat(l.getAttribute(k));
    strokes.push({what: l.getAttribute("class"), ends: [toPage(svg, n("x1"), n("y1")), toPage(svg, n("x2"), n("y2"))]});
  }
  for (const p of svg.querySelectorAll("path")) {
    const pieces = (p.getAttribute("d") || "").split("M").filter(Boolean);
    for (const piece of pieces) {
      const xy = piece.replace("L", " ").trim().split(/\\s+/).map(parseFloat);
      strokes.push({what: p.getAttribute("class"), ends: [toPage(svg, xy[0], xy[1]), toPage(svg, xy[2], xy[3])]});
    }
  }
  for (const f of svg.querySelectorAll("rect.frame, rect.bar")) {
    const n = k => parseFloat(f.getAttribute(k));
    const [x, y, w, h] = [n("x"), n("y"), n("width"), n("height")];
    const c = [toPage(svg, x, y), toPage(svg, x + w, y), toPage(svg, x + w, y + h), toPage(svg, x, y + h)];
    for (let i = 0; i < 4; i++) strokes.push({what: f.getAttribute("class"), ends: [c[i], c[(i + 1) % 4]]});
  }
  return {chart: svg.getAttribute("class"), box: [r.left + window.scrollX, r.top + window.scrollY,
                                                   r.right + window.scrollX, r.bottom + window.scrollY],
    strokes,
    texts: [...svg.querySelectorAll("text")].filter(t => t.textContent.trim() !== "").map(t => {
      const b = t.getBoundingClientRect();
      return {text: t.textContent, px: parseFloat(getComputedStyle(t).fontSize) * scale,
              box: [b.left + window.scrollX, b.top + window.scrollY, b.right + window.scrollX, b.bottom + window.scrollY]};
    })};
});
"""
PAGE_WIDTH = "return [document.documentElement.scrollWidth, document.documentElement.clientWidth]"

# The page as laid out: a wide screen, a phone (390 CSS px, as a phone's browser
# shows a page with a viewport), and print on each paper (its width less the
# report's 12 mm margins, at 96 pixels to the inch).
MM = 96 / 25.4
LAYOUTS = [("screen", 1200, "screen"), ("phone", 390, "screen"),
           ("A4", round((210 - 24) * MM), "print"), ("Letter", round((215.9 - 24) * MM), "print")]
SLACK = 0.25  # px: rounding of the browser's boxes


def crosses(ends, box):
    """Whether the segment passes through the inside of the box (Liang and Barsky)."""
    (x1, y1), (x2, y2) = ends
    left, top, right, bottom = box[0] + SLACK, box[1] + SLACK, box[2] - SLACK, box[3] - SLACK
    if left >= right or top >= bottom:
        return False
    lo, hi = 0.0, 1.0
    for p, q in ((x1 - x2, x1 - left), (x2 - x1, right - x1), (y1 - y2, y1 - top), (y2 - y1, bottom - y1)):
        if p == 0:
            if q <= 0:
                return False
            continue
        t = q / p
        if p < 0:
            lo = max(lo, t)
        else:
            hi = min(hi, t)
        if lo >= hi:
            return False
    return True


def faults(charts, screen):
    found = []
    for chart in charts:
        left, top, right, bottom = chart["box"]
        texts = chart["texts"]
        assert texts, "a chart without texts: %s" % chart["chart"]
        for t in texts:
            l, t_, r, b = t["box"]
            if l < left - SLACK or t_ < top - SLACK or r > right + SLACK or b > bottom + SLACK:
                found.append("%s: %r leaves the chart (%s outside %s)" % (chart["chart"], t["text"], t["box"], chart["box"]))
            if screen and t["px"] < 10:
                found.append("%s: %r is %.1f px, below 10" % (chart["chart"], t["text"], t["px"]))
            for s in chart["strokes"]:
                if crosses(s["ends"], t["box"]):
                    found.append("%s: a line (%s) crosses %r" % (chart["chart"], s["what"], t["text"]))
        for i in range(len(texts)):
            for j in range(i + 1, len(texts)):
                a, b = texts[i]["box"], texts[j]["box"]
                width = min(a[2], b[2]) - max(a[0], b[0])
                height = min(a[3], b[3]) - max(a[1], b[1])
                if width > SLACK and height > SLACK:
                    found.append("%s: %r overlaps %r (%.1f x %.1f px)" % (chart["chart"], texts[i]["text"],
                                                                         texts[j]["text"], width, height))
    return found


def lay_out(driver, width, media):
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": media})
    if width <= 420:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": 844, "deviceScaleFactor": 3, "mobile": True})
    else:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        driver.set_window_size(width, 1200)


driver = browser()
failures = []
try:
    for name, arguments in cases.items():
        page = os.path.join(WORK, "case %s.html" % name)
        with open(page, "wb") as out:
            subprocess.run([SCORE, "--format=html"] + arguments, stdout=out, check=True, timeout=30)
        driver.get("file://" + page)
        expected = {"compare": 11, "summary": 13}.get(arguments[0], 2 if "--norms" in arguments else 1)
        for layout, width, media in LAYOUTS:
            lay_out(driver, width, media)
            charts = driver.execute_script(MEASURE)
            if len(charts) != expected:
                failures.append("%s, %s: %d charts, not %d" % (name, layout, len(charts), expected))
            failures += ["%s, %s: %s" % (name, layout, f) for f in faults(charts, media == "screen")]
            scroll, client = driver.execute_script(PAGE_WIDTH)
            if media == "screen" and scroll > client:
                failures.append("%s, %s: the page scrolls sideways (%d px in %d)" % (name, layout, scroll, client))
finally:
    driver.quit()

for failure in failures[:40]:
    print(failure)
sys.exit(1 if failures else 0)
