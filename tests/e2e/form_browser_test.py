"""scl90-form in headless Chromium, driven through chromium-driver: a whole
administration by clicks and one by the keyboard alone; the tablet closed after
page 3 and opened again; the server killed and started again under the page;
the link on two browsers; the link after the end; the pages at 320 and 1024
pixels wide; and axe-core's WCAG 2.1 A and AA rules on the staff and patient
pages."""
import os
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from form_lib import Server, check, fail, finish, navigating, response_bytes

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.action_chains import ActionChains

build = os.path.dirname(os.path.abspath(sys.argv[1]))
work = sys.argv[2]
source = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
axe_path = os.path.join(source, ".deps", "node_modules", "axe-core", "axe.min.js")
if not os.path.exists(axe_path):
    fail("axe-core is not installed in .deps/ (bash tools/install-deps.sh --tests installs it)")
    finish()
axe_source = open(axe_path).read()
shots = os.environ.get("FORM_SCREENSHOTS")  # a folder to keep the screenshots in (docs/, by hand)

folder = os.path.join(work, "clinic")
os.mkdir(folder)
key_file = os.path.join(work, "staff-key")
server = Server(os.path.join(build, "scl90-form"), folder,
                "--items=" + os.path.join(source, "docs", "form-items-example-made-up.txt"), "--staff-key-file=" + key_file)
browsers = []


def browser(width=1024, height=900):
    options = webdriver.ChromeOptions()
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + tempfile.mkdtemp(dir=work), "--window-size=%d,%d" % (width, height)):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.binary_location = "/usr/bin/chromium"
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    if width < 500:
        # Headless windows are at least 500 px wide: a narrower screen is emulated, as a phone's.
        emulate(driver, width, height)
    driver.set_page_load_timeout(20)
    driver.set_script_timeout(30)
    browsers.append(driver)
    return driver


def emulate(driver, width, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": True})


def close(driver):
    driver.quit()
    browsers.remove(driver)


def axe(driver, name):
    """No violation of the WCAG 2.1 A and AA rules on the page shown."""
    driver.execute_script(axe_source)
    violations = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']}})"
        ".then(r => done(r.violations.map(v => v.id + ': ' + v.nodes.map(n => n.target.join(' ')).join(', '))))"
        ".catch(e => done(['axe failed: ' + e]));")
    check(not violations, "%s: axe finds %s" % (name, violations))


def page_number(driver):
    fields = driver.find_elements(By.NAME, "page")
    return int(fields[0].get_attribute("value")) if fields else None


def click_answers(driver, answers):
    """Clicks the answer of each item on the page shown (None: left out), by its label."""
    for radio in driver.find_elements(By.CSS_SELECTOR, "input[type=radio][value='0']"):
        item = int(radio.get_attribute("name")[4:])
        if answers.get(item) is not None:
            label = driver.find_element(By.XPATH, "//input[@name='item%d' and @value='%d']/.." % (item, answers[item]))
            label.click()


def press(driver, *keys):
    ActionChains(driver).send_keys(*keys).perform()


def next_page(driver):
    navigating(driver, lambda: driver.find_element(By.CSS_SELECTOR, "button[value=next]").click())


def start(driver, code, on=None):
    """Starts an administration on the staff page (of the server on, by default the first); the patient link."""
    driver.get((on or server).sign_in_url())
    check(driver.current_url.endswith("/staff"), "the staff link did not lead to /staff: " + driver.current_url)
    driver.find_element(By.ID, "code").send_keys(code)
    navigating(driver, lambda: driver.find_element(By.CSS_SELECTOR, "button[type=submit]").click())
    link = driver.find_element(By.ID, "patient-link").get_attribute("href")
    check(driver.find_elements(By.CSS_SELECTOR, "svg.qr path"), "no QR code beside the link")
    return link


answers = {i: (i * 3 + 1) % 5 for i in range(1, 91)}
answers[12] = answers[77] = None

try:
    desk = browser()
    link = start(desk, "CLICK1")
    axe(desk, "link page")

    # By clicks. The tablet is closed after page 3.
    tablet = browser()
    tablet.get(link)
    axe(tablet, "instructions")
    check("made-up example form" in tablet.page_source, "the instructions of --items are not shown")
    next_page(tablet)
    for number in (1, 2, 3):
        check(page_number(tablet) == number, "by clicks: not page %d" % number)
        if number == 1:
            axe(tablet, "item page")
        click_answers(tablet, answers)
        next_page(tablet)
    # Back shows the page before with its answers, as a page, never "Confirm Form Resubmission";
    # Forward and a reload show pages too, and nothing is sent twice.
    check(page_number(tablet) == 4 and "?page=4" in tablet.current_url, "not page 4 at " + tablet.current_url)
    draft = [n for n in os.listdir(folder) if n.startswith(".scl90-form+")][0]
    before_back = open(os.path.join(folder, draft), "rb").read()
    navigating(tablet, tablet.back)
    check(page_number(tablet) == 3 and "?page=3" in tablet.current_url, "Back: page %s at %s" % (
        page_number(tablet), tablet.current_url))
    shown = {int(r.get_attribute("name")[4:]): int(r.get_attribute("value"))
             for r in tablet.find_elements(By.CSS_SELECTOR, "input[type=radio]:checked")}
    check(shown == {i: answers[i] for i in range(21, 31) if answers[i] is not None},
          "Back: page 3 shows %r" % shown)
    navigating(tablet, tablet.back)
    check(page_number(tablet) == 2, "Back twice: page %s" % page_number(tablet))
    navigating(tablet, tablet.forward)
    navigating(tablet, tablet.refresh)
    check(page_number(tablet) == 3, "Forward and reload: page %s" % page_number(tablet))
    check(open(os.path.join(folder, draft), "rb").read() == before_back, "Back, Forward or a reload saved something")
    close(tablet)

    # Opened again, as a tablet without cookies: page 4.
    tablet = browser(320, 700)
    tablet.get(link)
    check(page_number(tablet) == 4, "reopened: page %s, not 4" % page_number(tablet))
    # Readable at 320 px: nothing wider than the screen, answers big enough to touch.
    width = tablet.execute_script("return document.documentElement.scrollWidth")
    check(width <= 320, "at 320 px the page is %d px wide" % width)
    smallest = tablet.execute_script(
        "return Math.min(...[...document.querySelectorAll('.choices label, button')]"
        ".map(e => e.getBoundingClientRect().height))")
    check(smallest >= 44, "a touch target is %.0f px high" % smallest)
    axe(tablet, "item page at 320 px")
    if shots:
        emulate(tablet, 320, 1900)
        tablet.save_screenshot(os.path.join(shots, "form-item-page-320.png"))
        emulate(tablet, 320, 700)
    click_answers(tablet, answers)
    next_page(tablet)
    click_answers(tablet, answers)
    next_page(tablet)

    # The server killed outright on page 6 and started again on its port: the page still goes.
    check(page_number(tablet) == 6, "not page 6")
    server.stop(signal.SIGKILL)
    server.start(same_port=True)
    click_answers(tablet, answers)
    next_page(tablet)
    check(page_number(tablet) == 7, "after the restart: page %s, not 7" % page_number(tablet))

    # A second browser takes the link over with its first page; the first one's page is refused.
    other = browser()
    other.get(link)
    check(page_number(other) == 7, "the second browser is at page %s, not 7" % page_number(other))
    click_answers(other, answers)
    next_page(other)
    click_answers(tablet, {i: 0 for i in range(61, 71)})
    next_page(tablet)
    check("this form was opened on another device" in tablet.page_source, "the first browser's page was not refused")
    close(tablet)
    for number in (8, 9):
        click_answers(other, answers)
        next_page(other)
    check(page_number(other) == 10, "no last page")
    text = other.find_element(By.TAG_NAME, "main").text
    check("Item 12 (page 2)" in text and "Item 77 (page 8)" in text, "the last page does not list 12 and 77")
    axe(other, "last page")
    navigating(other, lambda: other.find_element(By.CSS_SELECTOR, "button[value=finish]").click())
    check("Thank you" in other.page_source, "no thank-you page")
    axe(other, "thank-you page")
    with open(os.path.join(folder, "CLICK1"), "rb") as f:
        check(f.read() == response_bytes(answers), "CLICK1 is not what was clicked")

    # The link after the end.
    other.get(link)
    check("Thank you" in other.page_source and not other.find_elements(By.TAG_NAME, "form"), "link after the end")
    close(other)

    # The staff page lists it with its profile.
    desk.get(server.sign_in_url())
    axe(desk, "staff page")
    navigating(desk, lambda: desk.find_element(By.PARTIAL_LINK_TEXT, "Profile of CLICK1").click())
    check("CLICK1" in desk.page_source and desk.find_elements(By.TAG_NAME, "svg"), "the profile is not shown")
    navigating(desk, lambda: desk.find_element(By.LINK_TEXT, "Back to the staff page").click())
    check(desk.current_url.endswith("/staff"), "the profile's way back led to " + desk.current_url)

    # The staff's actions answer with redirects: reload and Back show pages and send nothing again.
    start(desk, "BACK1")
    desk.get(server.staff_url.split("/staff?")[0] + "/staff")
    navigating(desk, lambda: desk.find_element(By.CSS_SELECTOR, "button[aria-label='End the administration of BACK1']").click())
    check("/staff/end/" in desk.current_url and "End the administration of BACK1?" in desk.page_source,
          "End's question: " + desk.current_url)
    navigating(desk, lambda: desk.find_element(By.XPATH, "//button[text()='End and write the file']").click())
    check(desk.current_url.endswith("/staff") and "BACK1: ended, the response file is written." in desk.page_source,
          "after End: " + desk.current_url)
    written = open(os.path.join(folder, "BACK1"), "rb").read()
    navigating(desk, desk.refresh)
    check(desk.current_url.endswith("/staff") and "BACK1: ended" not in desk.page_source
          and "not open" not in desk.page_source, "the reload after End showed a notice or sent End again")
    navigating(desk, desk.back)
    check("/staff/end/" in desk.current_url and "ERR_CACHE_MISS" not in desk.page_source
          and "Resubmission" not in desk.page_source, "Back after End: %s" % desk.current_url)
    check(open(os.path.join(folder, "BACK1"), "rb").read() == written, "Back or reload wrote BACK1 again")
    desk.get(server.staff_url.split("/staff?")[0] + "/staff")
    desk.find_element(By.ID, "code").send_keys("a+b")
    navigating(desk, lambda: desk.find_element(By.XPATH, "//button[text()='Start']").click())
    check(desk.current_url.endswith("/staff") and "a+b: Bad file name" in desk.page_source
          and desk.find_elements(By.CSS_SELECTOR, "p.name-rules")
          and desk.find_element(By.ID, "code").get_attribute("value") == "a+b", "a refused code: " + desk.current_url)
    navigating(desk, desk.refresh)
    check("Bad file name" not in desk.page_source, "the reload showed the refusal again")

    # By the keyboard alone: Tab to a question, arrows to the answer, Enter to send.
    link = start(desk, "KEYS1")
    keys = {i: (i + 2) % 5 for i in range(1, 91)}
    pad = browser()
    pad.get(link)
    navigating(pad, lambda: press(pad, Keys.TAB, Keys.ENTER))
    for number in range(1, 10):
        check(page_number(pad) == number, "by keys: not page %d" % number)
        for item in range(10 * number - 9, 10 * number + 1):
            press(pad, Keys.TAB)
            press(pad, *([Keys.ARROW_RIGHT] * keys[item] if keys[item] else [Keys.SPACE]))
        if number == 1 and shots:
            pad.set_window_size(1024, 1300)
            pad.execute_script("window.scrollTo(0, 0)")
            pad.save_screenshot(os.path.join(shots, "form-item-page-1024.png"))
        navigating(pad, lambda: press(pad, Keys.TAB, Keys.ENTER))
    check(page_number(pad) == 10, "by keys: no last page")
    check("every item" in pad.page_source, "by keys: items left out")
    navigating(pad, lambda: press(pad, Keys.TAB, Keys.ENTER))
    check("Thank you" in pad.page_source, "by keys: no thank-you page")
    with open(os.path.join(folder, "KEYS1"), "rb") as f:
        check(f.read() == response_bytes(keys), "KEYS1 is not what was typed")

    # A tablet shared by staff and patients: the patient link opened in the staff's browser ends
    # the staff session; neither Back nor the sign-in link in the history shows a staff page again.
    shared = browser()
    sign_in = server.sign_in_url()
    shared.get(sign_in)
    check(shared.current_url.endswith("/staff"), "the shared tablet did not sign in: " + shared.current_url)
    link = start(shared, "SHARED1")
    shared.get(link)
    check("Before you start" in shared.page_source, "the patient link did not open on the shared tablet")
    shared.back()
    check("Staff only" in shared.page_source and not shared.find_elements(By.ID, "patient-link"),
          "Back from the patient link showed a staff page")
    shared.get(sign_in)
    check("not valid" in shared.page_source and not shared.find_elements(By.ID, "code"),
          "the used sign-in link signed in again")
    shared.get(server.staff_url.split("/staff?")[0] + "/staff")
    check("Staff only" in shared.page_source, "the staff page is shown after the patient link")
    axe(shared, "sign-in page")
    # The key typed into the sign-in form signs in again (the staff key file holds it).
    shared.find_element(By.ID, "key").send_keys(open(key_file).read().strip())
    navigating(shared, lambda: shared.find_element(By.CSS_SELECTOR, "button[type=submit]").click())
    check(shared.current_url.endswith("/staff") and shared.find_elements(By.ID, "code"),
          "the staff key did not sign in: " + shared.current_url)
    # The made-up wording files of another language: every patient page in its language and its
    # direction, right to left mirrored, and no WCAG 2.1 A/AA violation.
    LANGUAGES = [
        ("de", "ltr", "Beginnen", "Seite 1 von 9", "Weiter", "Zurück", "Abschließen", "Vielen Dank",
         "Link ungültig", "form-item-page-de.png"),
        ("ar", "rtl", "ابدأ", "الصفحة 1 من 9", "التالي", "السابق", "إنهاء", "شكرًا لك",
         "الرابط غير صالح", "form-item-page-rtl.png"),
    ]
    for lang, direction, begin, title, next_text, back_text, finish_text, thanks, not_valid, shot in LANGUAGES:
        where = os.path.join(work, "clinic-" + lang)
        os.mkdir(where)
        other_server = Server(os.path.join(build, "scl90-form"), where, "--items=" + os.path.join(
            source, "docs", "form-items-example-made-up-%s.txt" % lang))
        try:
            other_desk = browser()
            link = start(other_desk, "LANG" + lang.upper(), on=other_server)
            close(other_desk)
            pad = browser()

            def in_language(name):
                html = pad.find_element(By.TAG_NAME, "html")
                check(html.get_attribute("lang") == lang and html.get_attribute("dir") == direction,
                      "%s %s: <html lang=%s dir=%s>" % (lang, name, html.get_attribute("lang"), html.get_attribute("dir")))
                check(pad.execute_script("return getComputedStyle(document.body).direction") == direction,
                      "%s %s: not laid out %s" % (lang, name, direction))
                axe(pad, "%s %s" % (lang, name))

            pad.get(link)
            in_language("instructions")
            check(pad.find_element(By.CSS_SELECTOR, "button[value=next]").text == begin, lang + ": no " + begin)
            next_page(pad)
            in_language("item page")
            check(pad.find_element(By.TAG_NAME, "h1").text == title and pad.title == title,
                  "%s: the page's title is %r" % (lang, pad.find_element(By.TAG_NAME, "h1").text))
            forward = pad.find_element(By.CSS_SELECTOR, "button[value=next]")
            backward = pad.find_element(By.CSS_SELECTOR, "button[value=back]")
            check(forward.text == next_text and backward.text == back_text,
                  "%s: the buttons are %r and %r" % (lang, forward.text, backward.text))
            # Right to left the first button (Next) is the rightmost, and the legends begin at the right.
            legend = pad.find_element(By.CSS_SELECTOR, "fieldset.item legend")
            fieldset = pad.find_element(By.CSS_SELECTOR, "fieldset.item")
            if direction == "rtl":
                check(forward.rect["x"] > backward.rect["x"], "rtl: Next is left of Back")
                check(legend.rect["x"] + legend.rect["width"] > fieldset.rect["x"] + fieldset.rect["width"] - 40,
                      "rtl: the item's legend does not begin at the right")
            else:
                check(forward.rect["x"] < backward.rect["x"], "ltr: Next is right of Back")
            pad.save_screenshot(os.path.join(shots or work, shot))
            for number in range(1, 10):
                click_answers(pad, answers)
                next_page(pad)
            in_language("last page")
            check(pad.find_element(By.CSS_SELECTOR, "button[value=finish]").text == finish_text,
                  lang + ": no " + finish_text)
            navigating(pad, lambda: pad.find_element(By.CSS_SELECTOR, "button[value=finish]").click())
            in_language("thank-you page")
            check(pad.find_element(By.TAG_NAME, "h1").text == thanks, lang + ": no " + thanks)
            pad.get(link.split("/p/")[0] + "/p/" + "0" * 40)
            in_language("page of a link not valid")
            check(pad.find_element(By.TAG_NAME, "h1").text == not_valid, lang + ": no " + not_valid)
            close(pad)
        finally:
            other_server.stop()
finally:
    for driver in list(browsers):
        driver.quit()
    server.stop()
finish()
