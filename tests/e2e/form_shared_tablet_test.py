"""A tablet of the waiting room in headless Chromium at 390 px, shared by patients
and staff, reached over plain HTTP by a name as on a clinic's network (the name
mapped to loopback): one patient finishes and the next one's link is opened on
the same browser; the staff sign in on it with the key and hand it over; a form
left alone past --idle-minutes. Back never shows an earlier patient's answers or
a staff page, whether the browser asks the server again or restores the page from
its back-forward cache. A double tap on Next and on Finish, and a connection lost
under Next, lose and mix nothing."""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import form_lib
from form_lib import Server, check, finish, response_bytes, staff, start as desk_start

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

build = os.path.dirname(os.path.abspath(sys.argv[1]))
work = sys.argv[2]
source = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
axe_source = open(os.path.join(source, ".deps", "node_modules", "axe-core", "axe.min.js")).read()
folder = os.path.join(work, "clinic")
os.mkdir(folder)
key_file = os.path.join(work, "staff-key")
NAME = "tablets.clinic.test"  # not a secure context: no Clear-Site-Data, as over a clinic's network
IDLE_SECONDS = 6
server = Server(os.path.join(build, "scl90-form"), folder, "--host=" + NAME, "--staff-key-file=" + key_file,
                "--idle-minutes=%g" % (IDLE_SECONDS / 60.0),
                "--items=" + os.path.join(source, "docs", "form-items-example-made-up.txt"))
key = open(key_file).read().strip()
base = "http://%s:%d" % (NAME, server.port)
server.host = "127.0.0.1"  # the desk's own client reaches it by its address

options = webdriver.ChromeOptions()
for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--host-resolver-rules=MAP %s 127.0.0.1" % NAME,
                 "--user-data-dir=" + tempfile.mkdtemp(dir=work)):
    options.add_argument(argument)
if os.geteuid() == 0:
    options.add_argument("--no-sandbox")
options.binary_location = "/usr/bin/chromium"
tablet = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
tablet.set_page_load_timeout(20)
tablet.set_script_timeout(30)
tablet.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                       {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})


def axe(name):
    tablet.execute_script(axe_source)
    violations = tablet.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']}})"
        ".then(r => done(r.violations.map(v => v.id))).catch(e => done(['axe failed: ' + e]));")
    check(not violations, "%s: axe finds %s" % (name, violations))


def loaded():
    WebDriverWait(tablet, 20).until(lambda d: d.execute_script("return document.readyState") == "complete")


def navigating(action):
    form_lib.navigating(tablet, action)


def mark():
    """Marks the page shown: a page that Back restores from the browser's cache still has it."""
    tablet.execute_script("window.shownBefore = true")


def page_number():
    fields = tablet.find_elements(By.NAME, "page")
    return int(fields[0].get_attribute("value")) if fields else None


def heading():
    found = tablet.find_elements(By.TAG_NAME, "h1")
    return found[0].text if found else ""


def answer_page(answers):
    """Taps the answer of each item on the page shown, by its label."""
    for radio in tablet.find_elements(By.CSS_SELECTOR, "input[type=radio][value='0']"):
        item = int(radio.get_attribute("name")[4:])
        tablet.find_element(By.XPATH, "//input[@name='item%d' and @value='%d']/.." % (item, answers[item])).click()


def press(value):
    mark()
    navigating(lambda: tablet.find_element(By.CSS_SELECTOR, "button[value=%s]" % value).click())


def start(code):
    """The staff sign in on the tablet with the key and start CODE; the patient link."""
    tablet.get(base + "/staff")
    mark()
    tablet.find_element(By.ID, "key").send_keys(key)
    navigating(lambda: tablet.find_element(By.CSS_SELECTOR, "button[type=submit]").click())
    mark()
    tablet.find_element(By.ID, "code").send_keys(code)
    navigating(lambda: tablet.find_element(By.XPATH, "//button[text()='Start']").click())
    mark()
    return tablet.find_element(By.ID, "patient-link").get_attribute("href")


def back_shows_nothing_of(who, steps, codes):
    """Back, step by step: no page kept from before, no answer, no staff page, no code of before."""
    for step in range(1, steps + 1):
        tablet.back()
        loaded()
        where = "%s, Back %d (%s)" % (who, step, tablet.current_url)
        check(not tablet.execute_script("return window.shownBefore === true"), where + ": a page kept from before")
        check(not tablet.find_elements(By.CSS_SELECTOR, "input[type=radio]:checked"), where + ": answers of before")
        check(not tablet.find_elements(By.ID, "code"), where + ": a staff page")
        for code in codes:
            check(code not in tablet.page_source, where + ": shows " + code)


A = {i: (i * 3 + 1) % 5 for i in range(1, 91)}
B = {i: (i * 2) % 5 for i in range(1, 91)}
try:
    # The first patient, with a double tap on a Next and on Finish.
    first = start("ROOM1")
    tablet.get(first)
    press("next")
    while page_number() != 10:
        answer_page(A)
        if page_number() == 4:
            mark()
            tablet.execute_script("const b = document.querySelector('button[value=next]'); b.click(); b.click();")
            WebDriverWait(tablet, 20).until(lambda d: "page=5" in d.current_url)
            loaded()
        else:
            press("next")
    check(page_number() == 10, "the first patient did not reach the last page")
    tablet.execute_script("const b = document.querySelector('button[value=finish]'); b.click(); b.click();")
    WebDriverWait(tablet, 20).until(lambda d: d.current_url == first)
    loaded()
    check(heading() == "Thank you", "a double tap on Finish: " + heading())
    check(open(os.path.join(folder, "ROOM1"), "rb").read() == response_bytes(A), "ROOM1 is not what was tapped")
    mark()

    # The next patient's link opened on the same tablet (its QR code): Back leads to nothing of ROOM1.
    second = start("ROOM2")  # on the desk of the same tablet, then handed over
    tablet.get(second)
    check(heading() == "Before you start", "the second link: " + heading())
    mark()
    back_shows_nothing_of("after the staff's hand-over", 6, ["ROOM1"])
    tablet.get(second)
    press("next")
    answer_page(B)
    # The connection lost under Next: the page is not sent; back online, a reload sends it.
    tablet.execute_cdp_cmd("Network.enable", {})
    tablet.execute_cdp_cmd("Network.emulateNetworkConditions",
                           {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    tablet.find_element(By.CSS_SELECTOR, "button[value=next]").click()
    time.sleep(1)
    check(page_number() is None, "offline, a page was shown")
    tablet.execute_cdp_cmd("Network.emulateNetworkConditions",
                           {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    tablet.refresh()
    loaded()
    check(page_number() == 2, "back online, the reload shows page %s, not 2" % page_number())
    answer_page(B)
    press("next")
    # The second patient leaves the form; past the idle time the tablet's next user finds
    # neither their pages by Back nor their link in the history.
    time.sleep(IDLE_SECONDS + 1.5)
    for visit, action in (("Back", tablet.back), ("the link", lambda: tablet.get(second)),
                          ("page 1 from the history", lambda: tablet.get(second + "?page=1"))):
        action()
        loaded()
        check("left alone too long" in tablet.page_source and not tablet.find_elements(By.TAG_NAME, "fieldset"),
              "left alone, %s shows %r" % (visit, heading()))
    axe("the page of a form left alone")
    # The desk starts two more; a patient finishes one on the tablet and the next one's link (its
    # QR code) is opened there straight away, no staff page between.
    desk = staff(server)
    third, fourth = (base + desk_start(desk, code)[1] for code in ("ROOM3", "ROOM4"))
    tablet.get(third)
    press("next")
    while page_number() != 10:
        answer_page(B)
        press("next")
    press("finish")
    check(heading() == "Thank you", "ROOM3 not finished: " + heading())
    mark()
    tablet.get(fourth)
    mark()
    back_shows_nothing_of("from one patient's link to the next", 6, ["ROOM1", "ROOM2", "ROOM3"])
    check(open(os.path.join(folder, "ROOM3"), "rb").read() == response_bytes(B), "ROOM3 is not what was tapped")
finally:
    tablet.quit()
    server.stop()
finish()
