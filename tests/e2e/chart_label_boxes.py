"""The labels of scl90-score's charts, as a browser lays them out.

Usage: chart_label_boxes.py SCL90_SCORE WORKDIR

Writes a table of adversarial inputs (equal lines, values on the edges of the
axis and of the T bands, nine labels at one point, gaps beside labels, long
names), renders each report, and opens it in headless Chromium through
WebDriver: on a wide and a narrow screen and as printed on A4 and on US Letter.
In every SVG chart no two texts may overlap and none may reach outside the
chart; each text's box is the browser's own (getBoundingClientRect).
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
LONG = "follow-up visit at the outpatient clinic after the second course of treatment"
cases = {
    "ramp": [sheet("ramp", [k / 2 for k in range(9)])] + EDGES,
    "all at the top": [sheet("top", [4] * 9)] + EDGES,
    "all at the bottom": [sheet("bottom", [0] * 9)] + EDGES,
    "T on the band edges": [sheet("bands", [2.4, 2.6, 2.4, 2.6, 2.2, 2.4, 2.6, 2.6, 2.4])] + EDGES,
    "T on the band labels": [sheet("band-labels", [2.3, 2.5, 2.3, 2.5, 2.3, 2.5, 2.3, 2.5, 2.3])] + EDGES,
    "T beyond the axis": [sheet("beyond", [4, 0, 4, 0, 4, 0, 4, 0, 4])] + EDGES,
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
    "one administration beside itself": ["compare", sheet("same-a", [1] * 9), sheet("same-b", [1] * 9)],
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


# Every SVG's texts: the chart's box and each text's, in CSS pixels.
MEASURE = """
return [...document.querySelectorAll("svg")].map(svg => {
  const r = svg.getBoundingClientRect();
  return {chart: svg.getAttribute("class"), box: [r.left, r.top, r.right, r.bottom],
    texts: [...svg.querySelectorAll("text")].filter(t => t.textContent.trim() !== "").map(t => {
      const b = t.getBoundingClientRect();
      return {text: t.textContent, box: [b.left, b.top, b.right, b.bottom]};
    })};
});
"""

# The page as laid out: a wide and a narrow screen, and print on each paper
# (its width less the report's 12 mm margins, at 96 pixels to the inch).
MM = 96 / 25.4
LAYOUTS = [("screen", 1200, "screen"), ("narrow screen", 420, "screen"),
           ("A4", round((210 - 24) * MM), "print"), ("Letter", round((215.9 - 24) * MM), "print")]
SLACK = 0.25  # px: rounding of the browser's boxes


def faults(charts):
    found = []
    for chart in charts:
        left, top, right, bottom = chart["box"]
        texts = chart["texts"]
        assert texts, "a chart without texts: %s" % chart["chart"]
        for t in texts:
            l, t_, r, b = t["box"]
            if l < left - SLACK or t_ < top - SLACK or r > right + SLACK or b > bottom + SLACK:
                found.append("%s: %r leaves the chart (%s outside %s)" % (chart["chart"], t["text"], t["box"], chart["box"]))
        for i in range(len(texts)):
            for j in range(i + 1, len(texts)):
                a, b = texts[i]["box"], texts[j]["box"]
                width = min(a[2], b[2]) - max(a[0], b[0])
                height = min(a[3], b[3]) - max(a[1], b[1])
                if width > SLACK and height > SLACK:
                    found.append("%s: %r overlaps %r (%.1f x %.1f px)" % (chart["chart"], texts[i]["text"],
                                                                         texts[j]["text"], width, height))
    return found


driver = browser()
failures = []
try:
    for name, arguments in cases.items():
        page = os.path.join(WORK, "case %s.html" % name)
        with open(page, "wb") as out:
            subprocess.run([SCORE, "--format=html"] + arguments, stdout=out, check=True, timeout=30)
        driver.get("file://" + page)
        expected = 2 if arguments[0] == "compare" else (2 if "--norms" in arguments else 1)
        for layout, width, media in LAYOUTS:
            driver.set_window_size(width, 1200)
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": media})
            charts = driver.execute_script(MEASURE)
            if len(charts) != expected:
                failures.append("%s, %s: %d charts, not %d" % (name, layout, len(charts), expected))
            failures += ["%s, %s: %s" % (name, layout, f) for f in faults(charts)]
finally:
    driver.quit()

for failure in failures[:40]:
    print(failure)
sys.exit(1 if failures else 0)
