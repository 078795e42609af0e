"""scl90-form's staff pages on a phone: the staff page with an open and a finished
administration of long codes, the patient link page and the profile, each in
headless Chromium through WebDriver at 390 CSS px (device metrics emulated, as
a phone's browser lays out a page with a viewport): none may scroll sideways,
and each profile link is wholly on the screen; the profile gives the day the
patient finished as its administration's date."""
import datetime
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from form_lib import Client, Server, answer_fields, check, finish, send, staff, start

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

build = os.path.dirname(os.path.abspath(sys.argv[1]))
work = sys.argv[2]
folder = os.path.join(work, "clinic")
os.mkdir(folder)
server = Server(os.path.join(build, "scl90-form"), folder)
WIDTH = 390
# Codes as long as the name rules allow, and one without a place to break.
FINISHED, OPEN = "OUTPATIENT-2026-0001", "W" * 24

driver = None
try:
    desk = staff(server)
    for code, finished in ((FINISHED, True), (OPEN, False)):
        status, path, text = start(desk, code)
        check(status == 200 and path, "start %s: %d %s" % (code, status, text[:200]))
        if not finished or not path:
            continue
        tablet = Client(server)
        _, _, page = tablet.get(path)
        _, page = send(tablet, path, page, {})
        for number in range(1, 10):
            _, page = send(tablet, path, page, answer_fields(number, {i: i % 5 for i in range(1, 91)}))
        status, page = send(tablet, path, page, {}, go="finish")
        check(status == 200 and "Thank you" in page, "finish: %d" % status)

    options = webdriver.ChromeOptions()
    for argument in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--user-data-dir=" + tempfile.mkdtemp(dir=work)):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.binary_location = "/usr/bin/chromium"
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(20)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": WIDTH, "height": 844, "deviceScaleFactor": 3, "mobile": True})

    def fits(name):
        scroll, client = driver.execute_script(
            "return [document.documentElement.scrollWidth, document.documentElement.clientWidth]")
        check(scroll <= client, "%s at %d px scrolls sideways: %d px wide" % (name, WIDTH, scroll))

    driver.get(server.sign_in_url())
    check(driver.current_url.endswith("/staff"), "the staff link did not lead to /staff: " + driver.current_url)
    fits("the staff page")
    links = driver.find_elements(By.PARTIAL_LINK_TEXT, "Profile of")
    # The finished administration's, and its file's among the folder's files.
    check(len(links) == 2, "%d profile links" % len(links))
    for link in links:
        box = driver.execute_script("const r = arguments[0].getBoundingClientRect(); return [r.left, r.right];", link)
        check(box[0] >= 0 and box[1] <= WIDTH, "the profile link stands at %s, off the screen" % box)
    show = driver.find_elements(By.PARTIAL_LINK_TEXT, "Show link")
    if show:
        show[0].click()
        fits("the link page")
        driver.back()
    if links:
        driver.find_element(By.PARTIAL_LINK_TEXT, "Profile of").click()
        check(FINISHED in driver.page_source and driver.find_elements(By.TAG_NAME, "svg"), "no profile shown")
        today = datetime.date.today().isoformat()
        check("Administered: " + today in driver.page_source, "the profile does not give the day it was answered")
        fits("the profile")
finally:
    if driver is not None:
        driver.quit()
    server.stop()
finish()
