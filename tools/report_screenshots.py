"""Makes the screenshots of scl90-score's HTML reports in docs/: the profile and
the progress report, on a screen of 1000 px and on a phone of 390 px, in
headless Chromium through WebDriver (the same browser the tests use).

Usage: /usr/bin/python3 tools/report_screenshots.py BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

HERE = os.path.dirname(os.path.abspath(__file__))
DOCS = os.path.join(HERE, "..", "docs")
SCORE = os.path.abspath(os.path.join(sys.argv[1], "scl90-score"))
NORMS = ["--norms", os.path.abspath(os.path.join(DOCS, "example-norms-made-up.csv")), "--group", "made-up example"]
WORK = tempfile.mkdtemp()
DOCS = os.path.abspath(DOCS)
os.chdir(WORK)
os.environ["SOURCE_DATE_EPOCH"] = "1782907200"  # the report's date as shown: 2026-07-01
KEY = [[1, 4, 12, 27, 40, 42, 48, 49, 52, 53, 56, 58], [3, 9, 10, 28, 38, 45, 46, 51, 55, 65],
       [6, 21, 34, 36, 37, 41, 61, 69, 73], [5, 14, 15, 20, 22, 26, 29, 30, 31, 32, 54, 71, 79],
       [2, 17, 23, 33, 39, 57, 72, 78, 80, 86], [11, 24, 63, 67, 74, 81], [13, 25, 47, 50, 70, 75, 82],
       [8, 18, 43, 68, 76, 83], [7, 16, 35, 62, 77, 84, 85, 87, 88, 90]]


def sheet(name, means, rest=2, day=None):
    values = [rest] * 90
    for k, items in enumerate(KEY):
        for item in items:
            values[item - 1] = means[k]
    path = name
    with open(path, "w", newline="") as f:
        f.write("".join(" %g \r\n" % v for v in values))
    when = 1767614400 + 86400 * (day or 0)
    os.utime(path, (when, when))
    return path


def report(name, arguments):
    page = os.path.join(WORK, name + ".html")
    subprocess.run([SCORE] + arguments + ["--format=html", "-o", page], check=True)
    return page


profile = report("profile", [sheet("PROFILE", [k / 2 for k in range(9)])] + NORMS)
progress = report("progress", ["compare", "--labels=2026-01-05,2026-02-16,2026-04-27"] + [
    sheet("P002-intake", [2.4, 2.1, 1.9, 2.8, 2.6, 1.2, 1.5, 1.4, 1.0], rest=2),
    sheet("P002-week6", [1.8, 1.7, 1.5, 2.0, 1.9, 0.8, 1.2, 1.1, 0.7], rest=1.5, day=42),
    sheet("P002-week16", [0.9, 1.0, 0.8, 1.1, 0.9, 0.5, 0.6, 0.7, 0.4], rest=1, day=112)] + NORMS)

options = webdriver.ChromeOptions()
for argument in ["--headless", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
                 "--user-data-dir=" + tempfile.mkdtemp()]:
    options.add_argument(argument)
if os.geteuid() == 0:
    options.add_argument("--no-sandbox")
options.binary_location = "/usr/bin/chromium"
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    for page, name in ((profile, "score-report"), (progress, "score-progress")):
        for width, suffix in ((1000, ""), (390, "-390")):
            if width == 390:
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                       {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
            else:
                driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
                driver.set_window_size(width, 1000)
            driver.get("file://" + page)
            height = driver.execute_script("return document.documentElement.scrollHeight")
            if width == 390:
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                       {"width": 390, "height": height, "deviceScaleFactor": 1, "mobile": True})
            else:
                driver.set_window_size(width, height + 140)
            driver.save_screenshot(os.path.join(DOCS, name + suffix + ".png"))
finally:
    driver.quit()
