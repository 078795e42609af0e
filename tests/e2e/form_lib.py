"""Helpers for the tests of scl90-form: the server on loopback at port 0, an
HTTP client that keeps its cookie, and the fields of the pages' forms."""
import html.parser
import http.client
import os
import select
import signal
import subprocess
import sys
import time
import urllib.parse

FAILURES = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    FAILURES.append(message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def finish():
    sys.exit(1 if FAILURES else 0)


class Server:
    """scl90-form serving a folder, started at port 0; its standard error is kept in a file."""

    def __init__(self, binary, folder, *args):
        self.binary, self.folder, self.args = binary, folder, list(args)
        self.start()

    def start(self, same_port=False):
        """Starts the server, on the port of its last run when same_port (a free one otherwise)."""
        listen = "--listen=127.0.0.1:%d" % (self.port if same_port else 0)
        self.log = open(os.path.join(os.path.dirname(self.folder.rstrip("/")), "form-stderr.txt"), "ab")
        self.process = subprocess.Popen([self.binary, listen] + self.args + [self.folder],
                                        stdout=subprocess.PIPE, stderr=self.log)
        output = b""
        deadline = time.time() + 10
        while output.count(b"\n") < 2 and time.time() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.5)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    break
                output += chunk
        lines = output.decode().splitlines()
        staff = [l for l in lines if l.startswith("staff: ")]
        if not staff:
            raise RuntimeError("scl90-form did not start: %r" % lines)
        self.staff_url = staff[0][len("staff: "):]
        parsed = urllib.parse.urlsplit(self.staff_url)
        self.host, self.port = parsed.hostname, parsed.port
        self.staff_path = parsed.path + "?" + parsed.query
        self.used_links = set()

    def sign_in_url(self):
        """The whole URL of a sign-in link not used yet."""
        return self.staff_url.split("/staff?")[0] + self.sign_in_path()

    def sign_in_path(self):
        """A sign-in link not used yet: the printed one first, then a new one asked for with SIGUSR1."""
        if self.staff_path not in self.used_links:
            self.used_links.add(self.staff_path)
            return self.staff_path
        self.process.send_signal(signal.SIGUSR1)
        line, deadline = b"", time.time() + 10
        while not line.endswith(b"\n") and time.time() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.5)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 1)
                if not chunk:
                    break
                line += chunk
        text = line.decode()
        if not text.startswith("staff: "):
            raise RuntimeError("no new sign-in link: %r" % text)
        parsed = urllib.parse.urlsplit(text[len("staff: "):].strip())
        path = parsed.path + "?" + parsed.query
        self.used_links.add(path)
        return path

    def stop(self, sig=signal.SIGTERM):
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            status = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        self.log.close()
        return status

    def stderr(self):
        with open(self.log.name, "rb") as f:
            return f.read().decode(errors="replace")


class Client:
    """One browser: a cookie jar of one server, requests with a timeout."""

    def __init__(self, server, host_header=None):
        self.server = server
        self.cookies = {}
        self.host_header = host_header

    def request(self, method, path, fields=None, headers=None):
        connection = http.client.HTTPConnection(self.server.host, self.server.port, timeout=15)
        body = None
        all_headers = {"Host": self.host_header or "%s:%d" % (self.server.host, self.server.port)}
        if fields is not None:
            body = urllib.parse.urlencode(fields)
            all_headers["Content-Type"] = "application/x-www-form-urlencoded"
        if self.cookies:
            all_headers["Cookie"] = "; ".join("%s=%s" % kv for kv in self.cookies.items())
        all_headers.update(headers or {})
        connection.request(method, path, body=body, headers=all_headers)
        response = connection.getresponse()
        text = response.read().decode()
        for name, value in response.getheaders():
            if name.lower() == "set-cookie":
                pair = value.split(";", 1)[0]
                key, _, val = pair.partition("=")
                self.cookies[key.strip()] = val.strip()
        connection.close()
        headers = dict((k.lower(), v) for k, v in response.getheaders())
        # The patient's pages answer a page sent with a redirect to the next one: followed, as a
        # browser follows it (the staff's redirects are looked at by the tests themselves).
        if response.status == 303 and path.startswith("/p/") and headers.get("location", "").startswith("/p/"):
            return self.request("GET", headers["location"])
        # A staff action answers with a redirect to the page that shows its notice (or End's
        # question): followed too; a start's redirect to its link is looked at by the tests.
        location = headers.get("location", "")
        if (response.status == 303 and method == "POST" and path.startswith("/staff/") and path != "/staff/sign-in"
                and (location == "/staff" or location.startswith("/staff/end/"))):
            return self.request("GET", location)
        return response.status, headers, text

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post(self, path, fields, **kw):
        return self.request("POST", path, fields=fields, **kw)


class FormParser(html.parser.HTMLParser):
    """The hidden fields, the form actions, the patient link and the buttons' values of a page."""

    def __init__(self, text):
        super().__init__()
        self.hidden, self.actions, self.buttons, self.checked = {}, [], [], {}
        self.link = None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "input" and a.get("type") == "hidden":
            self.hidden[a["name"]] = a.get("value", "")
        if tag == "input" and a.get("type") == "radio" and "checked" in a:
            self.checked[a["name"]] = a["value"]
        if tag == "form":
            self.actions.append(a.get("action"))
        if tag == "button":
            self.buttons.append(a.get("value"))
        if tag == "a" and a.get("id") == "patient-link":
            self.link = a.get("href")


def staff(server):
    """A client signed in as staff, by a sign-in link of its own."""
    client = Client(server)
    status, headers, _ = client.get(server.sign_in_path())
    check(status == 303 and "scl90_staff" in client.cookies, "staff sign-in: status %d" % status)
    return client


def start(client, code, replace=False):
    """Starts an administration; returns (status, patient path or None, page text)."""
    _, _, page = client.get("/staff")
    fields = {"token": FormParser(page).hidden.get("token", ""), "code": code}
    if replace:
        fields["replace"] = "1"
    status, headers, text = client.post("/staff/start", fields)
    if status != 303:
        return status, None, text
    status, _, text = client.get(headers["location"])
    link = FormParser(text).link
    return status, urllib.parse.urlsplit(link).path if link else None, text


def answer_fields(page, answers):
    """The item fields of an item page: answers maps item numbers to 0..4 or None (left out)."""
    fields = {}
    for item in range(10 * (page - 1) + 1, 10 * page + 1):
        if answers.get(item) is not None:
            fields["item%d" % item] = str(answers[item])
    return fields


def send(client, path, page_text, fields, go="next"):
    """Sends the page shown with the given item fields; returns (status, next page text)."""
    form = FormParser(page_text).hidden
    data = {"token": form.get("token", ""), "device": form.get("device", ""), "page": form.get("page", "")}
    data.update(fields)
    data["go"] = go
    status, _, text = client.post(path, data)
    return status, text


def response_bytes(answers):
    """The response file of the answers (None for unanswered), as scl90 writes it."""
    return b"".join((b" %d \r\n" % answers[i]) if answers.get(i) is not None else b"-9999 \r\n"
                    for i in range(1, 91))


def navigating(driver, action):
    """Does what leads to a new page in a selenium browser and waits (20 s at most) until it is there."""
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.support.ui import WebDriverWait

    old = driver.find_element("tag name", "html")
    action()

    def gone(_):
        # While the page is swapped the browser may also answer that the node is not in the document.
        try:
            old.is_enabled()
            return False
        except WebDriverException:
            return True

    WebDriverWait(driver, 20).until(gone)
    WebDriverWait(driver, 20).until(lambda d: d.execute_script("return document.readyState") == "complete")
