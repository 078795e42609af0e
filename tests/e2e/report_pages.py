"""scl90-score's HTML reports on paper, as a browser prints them.

Usage: report_pages.py SCL90_SCORE WORKDIR

Each kind of report (one subject's profile, with norms and without; with the
answers and the critical items; several subjects; progress of two, three and
five administrations, of files and of a long table with dates) is printed by
headless Chromium through WebDriver's print to PDF on A4 and on US Letter, and
the pages are read back with pdfinfo and pdftotext: how many pages, and what
each page says. Every page names the instrument, the patient and its page
("page 2 of 2"); the first page of a report holds its title, the
administration's date and the report's date; no table stands on another page
than its heading.
"""
import base64
import os
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.print_page_options import PrintOptions

SCORE, WORK = sys.argv[1], sys.argv[2]
os.chdir(WORK)
NORMS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "example-norms-made-up.csv")
MADE_UP = ["--norms", NORMS, "--group", "made-up example"]
# The report's date, as a report made again gives it: 2026-07-01 12:00 UTC.
os.environ["SOURCE_DATE_EPOCH"] = "1782907200"
REPORT_DATE = "2026-07-01"

KEY = [[1, 4, 12, 27, 40, 42, 48, 49, 52, 53, 56, 58], [3, 9, 10, 28, 38, 45, 46, 51, 55, 65],
       [6, 21, 34, 36, 37, 41, 61, 69, 73], [5, 14, 15, 20, 22, 26, 29, 30, 31, 32, 54, 71, 79],
       [2, 17, 23, 33, 39, 57, 72, 78, 80, 86], [11, 24, 63, 67, 74, 81], [13, 25, 47, 50, 70, 75, 82],
       [8, 18, 43, 68, 76, 83], [7, 16, 35, 62, 77, 84, 85, 87, 88, 90]]


def answers(means, rest=2):
    values = [rest] * 90
    for k, items in enumerate(KEY):
        for item in items:
            values[item - 1] = means[k]
    return values


def sheet(name, means, rest=2, when=None):
    """A response file whose subscale k has every item at means[k]; when: its time (seconds)."""
    with open(name, "w", newline="") as f:
        f.write("".join(" %g \r\n" % v for v in answers(means, rest)))
    if when is not None:
        os.utime(name, (when, when))
    return name


DAY = 86400
JAN5 = 1767614400  # 2026-01-05 12:00 UTC
course = [[3, 2, 2, 3, 3, 2, 1, 2, 1], [2, 2, 2, 3, 2, 1, 1, 2, 1], [1, 1, 1, 2, 1, 1, 1, 1, 0],
          [1, 1, 0, 1, 1, 0, 0, 1, 0], [0, 0, 0, 1, 0, 0, 0, 0, 0]]
visits = [sheet("P002-visit%d" % (i + 1), m, rest=min(m), when=JAN5 + DAY * d)
          for i, (m, d) in enumerate(zip(course, [0, 14, 42, 84, 175]))]
sheet("P002", [4, 1, 3, 4, 3, 1, 2, 3, 1], rest=1, when=JAN5)
sheet("Q7", [0, 0, 1, 0, 0, 0, 1, 0, 0], rest=0, when=JAN5 + DAY)
with open("visits.csv", "w", newline="") as f:
    f.write("patient,date," + ",".join("q%d" % i for i in range(1, 91)) + "\r\n")
    for patient, dates in (("R1", ["2026-02-01", "2026-02-03", "2026-05-20"]), ("R2", ["2026-03-01", "2026-04-12"])):
        for i, date in enumerate(dates):
            f.write("%s,%s,%s\r\n" % (patient, date, ",".join("%g" % v for v in answers(course[i], min(course[i])))))

with open("dated.csv", "w", newline="") as f:
    f.write("id,Date," + ",".join("q%d" % i for i in range(1, 91)) + "\r\n")
    f.write("T5,2026-03-04T10:15,%s\r\n" % ",".join("%g" % v for v in answers(course[1], 1)))
    f.write("T6,04.03.2026,%s\r\n" % ",".join("%g" % v for v in answers(course[2], 1)))

# name: (arguments, the patients with their pages in order, [(a text, another that must stand on its page)]).
cases = {
    "profile": (["P002"], [("P002", 1)], [("n of k", "ADDITIONAL ITEMS")]),
    "profile with norms": (["P002"] + MADE_UP, [("P002", 1)], [("n of k", "ADDITIONAL ITEMS")]),
    "profile with norms, critical items and answers": (
        ["P002", "--critical=15,63,9", "--with-items"] + MADE_UP, [("P002", 2)],
        [("n of k", "ADDITIONAL ITEMS"), ("The answers by subscale", "89:")]),
    "table rows with a date column": (["--csv", "dated.csv"], [("T5", 1), ("T6", 1)], [("n of k", "ADDITIONAL ITEMS")]),
    "two subjects": (["P002", "Q7"] + MADE_UP, [("P002", 1), ("Q7", 1)], [("n of k", "ADDITIONAL ITEMS")]),
    "progress of two": (["compare"] + visits[:2] + MADE_UP, [("P002", 2)],
                        [("The scores at each administration", "PSDI")]),
    "progress of three, labelled": (["compare", "--labels=intake,week 6,week 12"] + visits[:3] + MADE_UP,
                                    [("P002", 2)], [("The scores at each administration", "PSDI")]),
    "progress of five": (["compare"] + visits + MADE_UP, [("P002", 2)],
                         [("The scores at each administration", "PSDI")]),
    "summary": (["summary", "--csv", "visits.csv", "--id=patient"], [("5 subjects", 2)],
                [("alpha", "PSDI"), ("DEP", "SOMATIZATION")]),
    "progress of nine with long labels": (
        ["compare", "--labels=" + ",".join("follow-up visit at the outpatient clinic number %d" % i for i in range(1, 10))]
        + visits + visits[1:] + MADE_UP, [("P002", 3)], [("The scores at each administration", "PSDI")]),
    "progress of a long table": (["compare", "--table=visits.csv", "--id=patient", "--order=date"] + MADE_UP,
                                 [("R1", 2), ("R2", 2)], [("The scores at each administration", "PSDI")]),
}
# The administrations' dates each patient's first page gives: the files' times, the table's dates.
administered = {"P002": "2026-01-05", "Q7": "2026-01-06", "T5": "2026-03-04", "T6": "2026-03-04", "R1": "2026-02-01 to 2026-05-20",
                "R2": "2026-03-01 to 2026-04-12"}
administered_course = {"progress of two": "2026-01-05 to 2026-01-19", "progress of three, labelled": "2026-01-05 to 2026-02-16",
                       "progress of five": "2026-01-05 to 2026-06-29",
                       "progress of nine with long labels": "2026-01-05 to 2026-06-29"}

PAPERS = {"A4": (21.0, 29.7), "Letter": (21.59, 27.94)}


def browser():
    options = webdriver.ChromeOptions()
    for argument in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--user-data-dir=" + tempfile.mkdtemp(dir=WORK)]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.binary_location = "/usr/bin/chromium"
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(30)
    return driver


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    count = int(next(line.split()[1] for line in info.splitlines() if line.startswith("Pages:")))
    return [subprocess.run(["pdftotext", "-f", str(n), "-l", str(n), "-layout", path, "-"], capture_output=True,
                           text=True, check=True).stdout for n in range(1, count + 1)]


failures = []
driver = browser()
try:
    for name, (arguments, patients, together) in cases.items():
        page = os.path.join(WORK, "%s.html" % name)
        with open(page, "wb") as out:
            command = [SCORE, "--format=html"] + arguments
            if arguments[0] in ("compare", "summary"):
                command = [SCORE, arguments[0], "--format=html"] + arguments[1:]
            subprocess.run(command, stdout=out, check=True, timeout=30)
        driver.get("file://" + page)
        for paper, (width, height) in PAPERS.items():
            options = PrintOptions()
            options.page_width, options.page_height = width, height
            pdf = "%s-%s.pdf" % (name, paper)
            with open(pdf, "wb") as f:
                f.write(base64.b64decode(driver.print_page(options)))
            pages = pdf_pages(pdf)
            expected = [(patient, n, count) for patient, count in patients for n in range(1, count + 1)]
            where = "%s on %s" % (name, paper)
            if len(pages) != len(expected):
                failures.append("%s: %d pages, not %d" % (where, len(pages), len(expected)))
                continue
            for text, (patient, n, count) in zip(pages, expected):
                head = text.strip().splitlines()[0] if text.strip() else ""
                for word in ("SCL-90", patient, "page %d of %d" % (n, count)):
                    if word not in head:
                        failures.append("%s, page of %s %d: %r not in its head line %r" % (where, patient, n, word, head))
                if n == 1:
                    title = {"compare": "SCL-90 progress", "summary": "SCL-90 sample summary"}.get(arguments[0],
                                                                                               "SCL-90 profile")
                    dates = [] if name == "summary" else [
                        "Administered: " + administered_course.get(name, administered[patient])]
                    for word in [title, "Report: " + REPORT_DATE] + dates:
                        if word not in text:
                            failures.append("%s, first page of %s: no %r" % (where, patient, word))
            for first, then in together:
                for number, text in enumerate(pages, 1):
                    if first in text and then not in text:
                        failures.append("%s, page %d: %r without %r on its page" % (where, number, first, then))
                if not any(first in text for text in pages):
                    failures.append("%s: no %r" % (where, first))
finally:
    driver.quit()

for failure in failures[:40]:
    print(failure)
sys.exit(1 if failures else 0)
