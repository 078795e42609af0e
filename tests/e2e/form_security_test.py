"""scl90-form refuses what it must, as a table of requests on loopback: no staff
key, no or a stale page token, a foreign Host, a patient link reused, expired
or guessed, an oversize body, too many header lines, a slow header, hostile
codes and an existing code without "replace". The folder stays byte for byte
as it was wherever nothing should change, and every answer carries the
security headers."""
import os
import re
import signal
import socket
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from form_lib import Client, FormParser, Server, answer_fields, check, finish, send, staff, start

build = os.path.dirname(os.path.abspath(sys.argv[1]))
work = sys.argv[2]
folder = os.path.join(work, "clinic")
os.mkdir(folder)
with open(os.path.join(folder, "EXIST"), "wb") as f:
    f.write(b" 1 \r\n" * 90)
os.symlink("/etc/hostname", os.path.join(folder, "OUT"))
os.mkdir(os.path.join(folder, "SUB"))
server = Server(os.path.join(build, "scl90-form"), folder, "--connection-seconds=2")


def snapshot():
    """Every name below the folder with its bytes (links as their text)."""
    state = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            state[os.path.relpath(path, folder)] = (os.readlink(path) if os.path.islink(path)
                                                    else open(path, "rb").read() if os.path.isfile(path) else "dir")
    return state


HEADERS = {"cache-control": "no-store", "x-frame-options": "DENY", "referrer-policy": "no-referrer"}


def check_headers(name, headers):
    for key, value in HEADERS.items():
        check(headers.get(key) == value, "%s: %s is %r" % (name, key, headers.get(key)))
    policy = headers.get("content-security-policy", "")
    check("frame-ancestors 'none'" in policy and ("default-src 'self'" in policy or "default-src 'none'" in policy),
          "%s: policy %r" % (name, policy))


# An administration to aim at: its link, a page shown on a device, and one finished.
desk = staff(server)
_, open_path, _ = start(desk, "OPEN1")
tablet = Client(server)
_, _, instructions = tablet.get(open_path)
_, page_one = send(tablet, open_path, instructions, {})
_, done_path, _ = start(desk, "DONE1")
done_tablet = Client(server)
_, _, page = done_tablet.get(done_path)
_, page = send(done_tablet, done_path, page, {})
_, page = send(done_tablet, done_path, page, {}, go="page9")
_, page = send(done_tablet, done_path, page, answer_fields(9, {i: 2 for i in range(81, 91)}))
_, thanks = send(done_tablet, done_path, page, {}, go="finish")
check("Thank you" in thanks, "DONE1 did not finish")
old_desk = staff(server)
_, _, old_page = old_desk.get("/staff")
stale_staff_token = FormParser(old_page).hidden["token"]
_, _, desk_page = desk.get("/staff")
token = FormParser(desk_page).hidden["token"]
hidden = FormParser(page_one).hidden
unused_link = server.sign_in_path()
host = "%s:%d" % (server.host, server.port)

anonymous = Client(server)
foreign = Client(server, host_header="evil.example:%d" % server.port)
rebinding = Client(server, host_header="attacker.example")

# name, client, method, path, fields, extra headers, status, a text of the answer
refusals = [
    ("staff page without key", anonymous, "GET", "/staff", None, None, 403, "Staff only"),
    ("staff page with a wrong sign-in link", anonymous, "GET", "/staff?signin=" + "0" * 32, None, None, 403,
     "not valid"),
    ("a used sign-in link", anonymous, "GET", server.staff_path, None, None, 403, "not valid"),
    ("a wrong staff key", anonymous, "POST", "/staff/sign-in", {"key": "0" * 32}, None, 403, "not valid"),
    ("the staff key in the link", anonymous, "GET", "/staff?key=" + "0" * 32, None, None, 403, "Staff only"),
    ("a sign-in link by a foreign Host", foreign, "GET", unused_link, None, None, 421, "not reached"),
    ("patient link by a DNS name", rebinding, "GET", open_path, None, None, 421, "not reached"),
    ("start without a session", anonymous, "POST", "/staff/start", {"code": "X1", "token": token}, None, 403, "Staff only"),
    ("start without a token", desk, "POST", "/staff/start", {"code": "X1"}, None, 403, "expired"),
    ("start with a stale token", desk, "POST", "/staff/start", {"code": "X1", "token": stale_staff_token}, None, 403,
     "expired"),
    ("profile without a session", anonymous, "GET", "/staff/profile/0123456789abcdef", None, None, 403, "Staff only"),
    ("a guessed ticket", anonymous, "GET", "/p/" + "a" * 32, None, None, 404, "not valid"),
    ("a guessed ticket sent", anonymous, "POST", "/p/" + "b" * 32, {"page": "1"}, None, 404, "not valid"),
    ("a page without its token", tablet, "POST", open_path, dict(hidden, token="", item1="3", go="next"), None, 403,
     "not saved"),
    ("a page with another page's token", tablet, "POST", open_path,
     dict(hidden, page="2", item11="3", go="next"), None, 403, "not saved"),
    ("an answer that is no choice", tablet, "POST", open_path, dict(hidden, item1="7", go="next"), None, 400,
     "not one of the choices"),
    ("a finished link reused", done_tablet, "POST", done_path,
     dict(FormParser(page).hidden, item81="0", go="next"), None, 409, "Thank you"),
    ("hostile code ../x", desk, "POST", "/staff/start", {"code": "../x", "token": token}, None, 422, "../x: Bad file name"),
    ("hostile code /etc/x", desk, "POST", "/staff/start", {"code": "/etc/x", "token": token}, None, 422,
     "/etc/x: Path not found"),
    ("a code with markup", desk, "POST", "/staff/start", {"code": "<script>x</script>", "token": token}, None, 422,
     "&lt;script&gt;x&lt;/script&gt;: Bad file name"),
    ("a code that is a link out", desk, "POST", "/staff/start", {"code": "out", "token": token, "replace": "1"}, None,
     422, "out: Path/File access error"),
    ("a code that is a directory", desk, "POST", "/staff/start", {"code": "sub", "token": token, "replace": "1"}, None,
     422, "sub: Path/File access error"),
    ("an existing code without replace", desk, "POST", "/staff/start", {"code": "exist", "token": token}, None, 422,
     "replace the existing file"),
    ("a code open already", desk, "POST", "/staff/start", {"code": "open1", "token": token}, None, 422, "open already"),
    ("an oversize body", desk, "POST", "/staff/start", {"code": "X", "token": token, "pad": "x" * 20000}, None, 413,
     "too large"),
    ("too many header lines", anonymous, "GET", "/staff", None, {"X-Pad-%d" % i: "1" for i in range(70)}, 431,
     "too many header lines"),
]

before = snapshot()
for name, client, method, path, fields, headers, status, text in refusals:
    started = time.time()
    got, answer_headers, body = client.request(method, path, fields=fields, headers=headers)
    check(got == status, "%s: status %d, not %d" % (name, got, status))
    check(text in body, "%s: the answer lacks %r" % (name, text))
    check("<script" not in body, "%s: the answer holds markup of the request" % name)
    check_headers(name, answer_headers)
    if "guessed" in name or "wrong" in name or "used sign-in" in name:
        check(time.time() - started >= 0.2, "%s: answered at once, not slowed" % name)
check(snapshot() == before, "a refused request changed the folder")


def raw_request(data, wait=6):
    """The status line and headers of what the server answers to bytes sent as they are."""
    connection = socket.create_connection((server.host, server.port), timeout=wait)
    connection.sendall(data)
    answer, started = b"", time.time()
    try:
        while b"\r\n\r\n" not in answer and time.time() - started < wait:
            chunk = connection.recv(4096)
            if not chunk:
                break
            answer += chunk
    except socket.timeout:
        pass
    connection.close()
    lines = answer.split(b"\r\n\r\n")[0].decode(errors="replace").split("\r\n")
    fields = dict((k.strip().lower(), v.strip()) for k, _, v in (l.partition(":") for l in lines[1:]))
    return (int(lines[0].split()[1]) if lines[0].startswith("HTTP/") else 0), fields


start_line = "POST /staff/start HTTP/1.1\r\nHost: %s\r\nCookie: scl90_staff=%s\r\n" % (host, desk.cookies["scl90_staff"])
form_body = "token=%s&code=RAW1" % token
# name, bytes sent, status: what a browser never sends, refused before the body is read.
raw_refusals = [
    ("a chunked body past the limit", start_line + "Transfer-Encoding: chunked\r\n\r\n" +
     ("4000\r\n" + "x" * 0x4000 + "\r\n") * 2 + "0\r\n\r\n", 411),
    ("a chunked body within the limit", start_line + "Transfer-Encoding: chunked\r\n\r\n%x\r\n%s\r\n0\r\n\r\n"
     % (len(form_body), form_body), 411),
    ("a body length past the limit, body not sent", start_line + "Content-Length: 999999\r\n\r\n", 413),
    ("two Host lines, the right one first", "GET /form.css HTTP/1.1\r\nHost: %s\r\nHost: evil.example\r\n\r\n" % host, 400),
    ("no Host line", "GET /form.css HTTP/1.1\r\n\r\n", 421),
    ("two Content-Length lines of one length", start_line + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc", 400),
    ("two Content-Length lines of two lengths", start_line + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400),
    ("a NUL inside Host", "GET /form.css HTTP/1.1\r\nHost: %s\x00x\r\n\r\n" % host, 400),
    ("a head of tiny header lines past 32 KiB", "GET /form.css HTTP/1.1\r\nHost: %s\r\n" % host + "a:b\r\n" * 7000 + "\r\n", 431),
    ("the loopback name of the other family", "GET /form.css HTTP/1.1\r\nHost: [::1]:%d\r\n\r\n" % server.port, 421),
    ("a port written otherwise", "GET /form.css HTTP/1.1\r\nHost: 127.0.0.1:0%d\r\n\r\n" % server.port, 421),
    ("no port", "GET /form.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 421),
    ("a request line that is none", "NONSENSE\r\n\r\n", 400),
    ("no such page", "GET /nothing HTTP/1.1\r\nHost: %s\r\n\r\n" % host, 404),
    ("a header line past 8 KiB", "GET /form.css HTTP/1.1\r\nHost: %s\r\nX: %s\r\n\r\n" % (host, "a" * 9000), 431),
]
for name, data, status in raw_refusals:
    started = time.time()
    got, answer_headers = raw_request(data.encode())
    check(got == status, "%s: status %d, not %d" % (name, got, status))
    check(time.time() - started < 3, "%s: answered only after %.1f s" % (name, time.time() - started))
    if got:
        check_headers(name, answer_headers)
check(snapshot() == before, "a refused raw request changed the folder")

# Codes and a Host with control characters: the log keeps one line per event, without them.
for code in ("x\r\nfinished code FORGED1: response file written", "\x1b[2Jx", "a\x00b"):
    desk.post("/staff/start", {"code": code, "token": token})
Client(server, host_header="\x1b]0;x\x07.example").get("/form.css")
# Separators, C1 and bidirectional controls and a backslash that would forge an escape.
raw_request(("GET /form.css HTTP/1.1\r\nHost: a\u2028finished code FORGED2\u202e\u0085\\x41.example\r\n\r\n").encode())

# A second browser that only opens the link (a link preview) takes nothing over and saves
# nothing; its first page sent takes it over, and the first device's pages are refused from then on.
before = snapshot()
second = Client(server)
_, _, second_page = second.get(open_path)
check(snapshot() == before, "opening the link on a second device saved something")
status, _ = send(second, open_path, second_page, {})
check(status == 200, "the second device's first page: %d" % status)
before = snapshot()
status, body = send(tablet, open_path, page_one, answer_fields(1, {i: 1 for i in range(1, 11)}))
check(status == 409 and "this form was opened on another device" in body, "other device: %d" % status)
check(snapshot() == before, "the other device's page changed the folder")

# A header sent a byte at a time is dropped once the connection is older than the limit.
slow = socket.create_connection((server.host, server.port), timeout=10)
request = ("GET /staff HTTP/1.1\r\nHost: %s\r\nX-Slow: %s\r\n\r\n" % (host, "y" * 40)).encode()
started, closed = time.time(), False
for byte in request:
    try:
        slow.send(bytes([byte]))
        slow.settimeout(0.3)
        if slow.recv(1) == b"":
            closed = True
            break
    except socket.timeout:
        continue
    except OSError:
        closed = True
        break
    if time.time() - started > 8:
        break
check(closed and time.time() - started < 6, "a slow header was not dropped (%.1f s)" % (time.time() - started))
slow.close()
check(Client(server).get("/form.css")[0] == 200, "the server does not answer after the slow client")

# An expired link: a server whose tickets last a few seconds.
server.stop()
short = Server(os.path.join(build, "scl90-form"), folder, "--ticket-hours=0.0005")
desk = staff(short)
_, path, _ = start(desk, "LATE1")
time.sleep(2.2)
status, headers, body = Client(short).get(path)
check(status == 410 and "expired" in body, "expired link: %d" % status)
check_headers("expired link", headers)
short.stop(signal.SIGINT)

# A link left alone longer than --idle-minutes opens nothing; the staff hand it out again.
# A page sent after the staff ended the form says so, and is not saved.
idle = Server(os.path.join(build, "scl90-form"), folder, "--idle-minutes=0.02")
desk = staff(idle)
_, path, _ = start(desk, "IDLE1")
first_tablet = Client(idle)
_, _, shown = first_tablet.get(path)
time.sleep(2.5)
status, headers, body = Client(idle).get(path)
check(status == 410 and "left alone too long" in body, "idle link: %d" % status)
check_headers("idle link", headers)
status, shown = send(first_tablet, path, shown, {})
check(status == 200, "the page on the first tablet after the idle time: %d" % status)
time.sleep(2.5)
_, _, desk_page = desk.get("/staff")
again = re.findall(r'<tr><td>IDLE1</td>[^\n]*action="(/staff/again/[0-9a-f]{16})"', desk_page)
check(len(again) == 1 and "left alone" in desk_page, "no way to hand out IDLE1 again")
status, answer_headers, _ = desk.post(again[0], {"token": FormParser(desk_page).hidden["token"]})
check(status == 303, "hand out again: %d" % status)
_, _, link_page = desk.get(answer_headers.get("location", "/staff"))
new_path = urllib.parse.urlsplit(FormParser(link_page).link or "").path
check(new_path and new_path != path, "no new link: %r" % new_path)
status, _, page = Client(idle).get(new_path)
check(status == 200 and FormParser(page).hidden.get("page") == "1", "the new link: %d" % status)
check(Client(idle).get(path)[0] == 404, "the old link still opens")
_, _, desk_page = desk.get("/staff")
end_path = re.findall(r'<tr><td>IDLE1</td>[^\n]*action="(/staff/end/[0-9a-f]{16})"', desk_page)[0]
desk.post(end_path, {"token": FormParser(desk_page).hidden["token"], "confirm": "1"})
tablet_after = Client(idle)
status, body = send(tablet_after, new_path, page, answer_fields(1, {i: 2 for i in range(1, 11)}))
check(status == 409 and "The staff ended this form, so this page was not saved." in body,
      "a page after the staff's end: %d %s" % (status, body[:200]))
check(open(os.path.join(folder, "IDLE1"), "rb").read() == b"-9999 \r\n" * 90, "the page after the end was saved")
log = server.stderr() + short.stderr() + idle.stderr()
idle.stop(signal.SIGINT)
for event in ("wrong staff key from 127.0.0.1", "unknown patient link from 127.0.0.1", "Host 'evil.example",
              "opened on another device", "dropped", "expired link of code LATE1"):
    check(event in log, "the log does not name: %s" % event)
check(not re.search(r"item\d+|=\d", log), "the log shows answers")
check(not re.search(r"^finished code FORGED1", log, re.M), "a code's line break made a line of the log")
check(not re.search(r"[\x00-\x09\x0b-\x1f\x7f\x80-\x9f\u2028\u2029\u202a-\u202e]", log),
      "the log holds control characters of a request")
check("a\\xe2\\x80\\xa8finished code FORGED2" in log and "\\x5cx41.example" in log,
      "the Host with separators was not escaped in the log")
finish()
