"""scl90-form over HTTP on loopback: a whole administration, a tablet closed and
reopened, a second device taking the link over, the server killed and started
again, the link after the end, a replaced file, and the response file scored
by scl90-score and loaded by scl90."""
import csv
import io
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from form_lib import (Client, FormParser, Server, answer_fields, check, fail, finish, response_bytes, send, staff,
                      start)

scl90 = os.path.abspath(sys.argv[1])
build = os.path.dirname(scl90)
work = sys.argv[2]
folder = os.path.join(work, "clinic")
os.mkdir(folder)
server = Server(os.path.join(build, "scl90-form"), folder)

# Answers of every kind: 0 to 4, three items left out.
answers = {i: (i * 7) % 5 for i in range(1, 91)}
for left_out in (5, 17, 44):
    answers[left_out] = None

desk = staff(server)
status, path, text = start(desk, "case7")
check(status == 200 and path, "start: %d %s" % (status, text[:200]))
check("<svg" in text, "the link page has no QR code")

tablet = Client(server)
status, _, page = tablet.get(path)
check(status == 200 and FormParser(page).hidden.get("page") == "0", "opening: not the instructions")
status, page = send(tablet, path, page, {})
for number in (1, 2, 3):
    check(FormParser(page).hidden.get("page") == str(number), "expected page %d" % number)
    status, page = send(tablet, path, page, answer_fields(number, answers))
    check(status == 200, "page %d: status %d" % (number, status))
stale_tablet_page = page

# The tablet closed after page 3 and opened again with no cookies: it goes on at page 4.
reopened = Client(server)
status, _, page = reopened.get(path)
check(FormParser(page).hidden.get("page") == "4", "reopened: not at page 4 but %s" % FormParser(page).hidden.get("page"))
# Back to page 3: its answers are there.
status, back = send(reopened, path, page, answer_fields(4, answers), go="back")
shown = FormParser(back).checked
check(all(shown.get("item%d" % i) == str(answers[i]) for i in range(21, 31)), "page 3 lost its answers: %r" % shown)
status, page = send(reopened, path, back, answer_fields(3, answers))

# The first browser's page is refused now, and changes nothing.
before = open(os.path.join(folder, [n for n in os.listdir(folder) if n.startswith(".scl90-form+")][0]), "rb").read()
status, text = send(tablet, path, stale_tablet_page, answer_fields(4, {i: 4 for i in range(31, 41)}))
check(status == 409 and "this form was opened on another device" in text, "other device: %d %s" % (status, text[:300]))
draft_name = [n for n in os.listdir(folder) if n.startswith(".scl90-form+")][0]
check(open(os.path.join(folder, draft_name), "rb").read() == before, "the refused page changed the draft")

status, page = send(reopened, path, page, answer_fields(4, answers))
status, page = send(reopened, path, page, answer_fields(5, answers))
page_six = page

# The server killed outright and started again: the page on the screen is still taken.
server.stop(signal.SIGKILL)
server.start()
status, page = send(reopened, path, page_six, answer_fields(6, answers))
check(status == 200 and FormParser(page).hidden.get("page") == "7", "after the restart: %d" % status)
for number in (7, 8, 9):
    status, page = send(reopened, path, page, answer_fields(number, answers))
check(FormParser(page).hidden.get("page") == "10", "no last page")
for item in (5, 17, 44):
    check("Item %d (page" % item in page, "the last page does not list item %d" % item)
check("page2" in FormParser(page).buttons, "no way back to page 2 from the last page")
last_page = page
draft_before_end = open(os.path.join(folder, draft_name), "rb").read()
status, page = send(reopened, path, page, {}, go="finish")
check(status == 200 and "Thank you" in page and "TOTAL" not in page, "finish: %d" % status)

saved = open(os.path.join(folder, "CASE7"), "rb").read() if os.path.exists(os.path.join(folder, "CASE7")) else b""
check(saved == response_bytes(answers), "CASE7 is not what was sent:\n%r" % saved[:120])

# Killed between the response file and the draft's end: the draft still says open. The finish
# sent again after the restart ends it as written, not as a file that came from elsewhere.
server.stop(signal.SIGKILL)
with open(os.path.join(folder, draft_name), "wb") as f:
    f.write(draft_before_end)
server.start()
status, page = send(reopened, path, last_page, {}, go="finish")
check(status == 200 and "Thank you" in page, "finish after the restart: %d" % status)
_, _, text = staff(server).get("/staff")
check("not saved" not in text and "Profile of case7" in text, "finish after the restart: the staff page says it failed")
check(open(os.path.join(folder, "CASE7"), "rb").read() == saved, "the finish after the restart changed CASE7")

# After the end the link shows the thank-you page only, and takes nothing.
status, _, page = Client(server).get(path)
check(status == 200 and "Thank you" in page and "<form" not in page, "link after the end: %d" % status)
status, _ = send(reopened, path, page_six, answer_fields(6, {i: 0 for i in range(51, 61)}))
check(status == 409, "a page after the end: status %d" % status)
check(open(os.path.join(folder, "CASE7"), "rb").read() == saved, "a page after the end changed CASE7")

# The staff see it finished, with its profile: the companion's HTML report.
desk = staff(server)  # the restart ended the old session
_, _, text = desk.get("/staff")
check("Profile of case7" in text, "no profile link")
profile_path = [a for a in text.split('"') if a.startswith("/staff/profile/")][0]
status, headers, report = desk.get(profile_path)
check(status == 200 and "case7" in report and "<svg" in report, "profile: %d" % status)
check("style-src 'sha256-" in headers.get("content-security-policy", ""), "profile policy: %s" % headers)

# scl90-score and scl90 read the file alike.
scored = subprocess.run([os.path.join(build, "scl90-score"), "CASE7"], cwd=folder, capture_output=True, timeout=30)
check(scored.returncode == 0, "scl90-score: %s" % scored.stderr)
row = next(csv.DictReader(io.StringIO(scored.stdout.decode())))
check(row["answered"] == "87", "scl90-score answered %s" % row["answered"])
session = "\n\n\n\nLOAD\nY\nCASE7\nN\nn\nn\n" + "\n" * 9 + "N\n"
loaded = subprocess.run([scl90], cwd=folder, input=session.encode(), capture_output=True, timeout=30)
totals = [line.split("=")[1].strip() for line in loaded.stdout.decode().splitlines() if line.startswith("TOTAL =")]
expected = [row[name + "_total"] for name in ("SOM", "OC", "IS", "DEP", "ANX", "HOS", "PHOB", "PAR", "PSY")]
check(loaded.returncode == 0 and totals == expected, "scl90's totals %s, scl90-score's %s" % (totals, expected))

# An existing code: refused without the tick; with it the old file stays until the new one is whole.
status, path, text = start(desk, "CASE7")
check(status == 422 and path is None and "replace the existing file" in text, "existing code: %d" % status)
status, path, text = start(desk, "Case7", replace=True)
check(status == 200 and path, "replace: %d" % status)
status, _, page = Client(server).get(path)
status, page = send(Client(server), path, page, {})
check(open(os.path.join(folder, "CASE7"), "rb").read() == saved, "CASE7 changed before the new one was complete")
# Ended by the staff after page 1: the answers given, the rest unanswered.
newer = {i: (4 if i <= 10 else None) for i in range(1, 91)}
tablet = Client(server)
status, _, page = tablet.get(path)
status, page = send(tablet, path, page, answer_fields(1, newer))
_, _, text = desk.get("/staff")
end_path = [a for a in text.split('"') if a.startswith("/staff/end/")][0]
# End asks first, and writes nothing until it is confirmed.
token = FormParser(text).hidden["token"]
status, _, text = desk.post(end_path, {"token": token})
check(status == 200 and "End the administration of Case7?" in text and "10 of 90 items are answered" in text
      and "Discard" not in text, "end's question: %d %s" % (status, text[:300]))
check(open(os.path.join(folder, "CASE7"), "rb").read() == saved, "the question before the end wrote the file")
status, _, text = desk.post(end_path, {"token": token, "confirm": "1"})
check(status == 200 and "ended" in text, "end: %d" % status)
check(open(os.path.join(folder, "CASE7"), "rb").read() == response_bytes(newer), "CASE7 not replaced by the ended one")
check(not [n for n in os.listdir(folder) if n.startswith(".CASE7") or n.endswith(".tmp")], "leftovers: %s" % os.listdir(folder))

# A code typed by mistake, nothing answered: discarded from the end's question, no file written.
status, path, text = start(desk, "MISTYPED")
_, _, text = desk.get("/staff")
mistyped = [a for a in text.split('"') if a.startswith("/staff/end/") and a not in end_path][0]
status, _, text = desk.post(mistyped, {"token": FormParser(text).hidden["token"]})
discard = [a for a in FormParser(text).actions if a.startswith("/staff/discard/")]
check(status == 200 and len(discard) == 1, "no discard for an administration without answers")
status, _, text = desk.post(discard[0], {"token": FormParser(text).hidden["token"]})
check(status == 200 and "MISTYPED: discarded" in text and not os.path.exists(os.path.join(folder, "MISTYPED")),
      "discard: %d %s" % (status, text[:300]))
check(Client(server).get(path)[0] == 404, "the discarded link still opens")

# Every response file of the folder is listed, newest first, with a filter; a file that scl90
# saved has its profile too, one that is no response file says why not.
with open(os.path.join(folder, "BYSCL90"), "wb") as f:
    f.write(response_bytes({i: 2 for i in range(1, 91)}))
with open(os.path.join(folder, "NOTES"), "wb") as f:
    f.write(b"not a response file\r\n")
os.utime(os.path.join(folder, "NOTES"), (1700000000, 1700000000))
_, _, text = desk.get("/staff")
listed = [a.split("name=", 1)[1] for a in text.split('"') if a.startswith("/staff/file?name=")]
check(listed[:1] == ["BYSCL90"] and listed[-1:] == ["NOTES"] and "CASE7" in listed, "the folder's files: %r" % listed)
_, _, text = desk.get("/staff?filter=scl")
check([a for a in text.split('"') if a.startswith("/staff/file?name=")] == ["/staff/file?name=BYSCL90"],
      "the filter: %s" % [a for a in text.split('"') if a.startswith("/staff/file")])
status, headers, report = desk.get("/staff/file?name=BYSCL90")
check(status == 200 and "BYSCL90" in report and "style-src 'sha256-" in headers.get("content-security-policy", ""),
      "the profile of a file of scl90: %d" % status)
check(desk.get("/staff/file?name=NOTES")[0] == 422, "a file that is no response file has a profile")
check(desk.get("/staff/file?name=..%2Fetc%2Fpasswd")[0] == 404, "a name outside the folder's list has a profile")
check(Client(server).get("/staff/file?name=BYSCL90")[0] == 403, "a file's profile without a session")

# SIGTERM ends it cleanly with an open administration's draft kept.
status, path, text = start(desk, "OPEN1")
drafts = [n for n in os.listdir(folder) if n.startswith(".scl90-form+")]
check(server.stop(signal.SIGTERM) == 0, "SIGTERM: not status 0")
check(sorted(drafts) == sorted(n for n in os.listdir(folder) if n.startswith(".scl90-form+")), "drafts lost at the end")
log = server.stderr()
check("stopping on SIGTERM" in log and "started code OPEN1" in log, "log: %s" % log[-500:])
finish()
