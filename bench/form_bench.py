"""Load of scl90-form: TABLETS simulated tablets answer all 90 items at once on
loopback, each through its own keep-alive connection; every response file must
hold exactly what its tablet sent. Beside it, in the same run and the same
folder, the floor: the durable save of one page alone (a draft's bytes written
to a new file, fsynced, renamed over the last one, the directory fsynced),
made as many times as the tablets sent pages, one after another."""
import http.client
import os
import random
import re
import statistics
import subprocess
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from form_lib import Server, response_bytes, staff, start

binary, folder = sys.argv[1], sys.argv[2]
TABLETS = int(os.environ.get("BENCH_TABLETS", "50"))
DEADLINE = float(os.environ.get("BENCH_SECONDS", "120"))
HIDDEN = re.compile(r'<input type="hidden" name="(\w+)" value="([^"]*)">')

server = Server(binary, folder)
desk = staff(server)
links = []
for t in range(TABLETS):
    status, path, _ = start(desk, "LOAD%02d" % t)
    links.append(path)

rng = random.Random(90)
sheets = [{i: (None if rng.random() < 0.05 else rng.randrange(5)) for i in range(1, 91)} for _ in range(TABLETS)]
page_times = []
errors = []
lock = threading.Lock()
barrier = threading.Barrier(TABLETS)
ends = time.time() + DEADLINE


def tablet(number):
    try:
        connection = http.client.HTTPConnection(server.host, server.port, timeout=30)
        host = "%s:%d" % (server.host, server.port)

        def request(method, body=None):
            headers = {"Host": host}
            if body is not None:
                headers["Content-Type"] = "application/x-www-form-urlencoded"
            connection.request(method, links[number], body=body, headers=headers)
            response = connection.getresponse()
            return response.status, response.read().decode()

        status, page = request("GET")
        barrier.wait(timeout=30)
        for number_of_page in range(0, 11):
            if time.time() > ends:
                raise RuntimeError("out of time")
            fields = dict(HIDDEN.findall(page))
            data = {k: fields[k] for k in ("token", "device", "page")}
            if 1 <= number_of_page <= 9:
                for item in range(10 * number_of_page - 9, 10 * number_of_page + 1):
                    if sheets[number][item] is not None:
                        data["item%d" % item] = str(sheets[number][item])
            data["go"] = "finish" if number_of_page == 10 else "next"
            started = time.perf_counter()
            status, page = request("POST", urllib.parse.urlencode(data))
            elapsed = time.perf_counter() - started
            if status != 200:
                raise RuntimeError("page %d: status %d" % (number_of_page, status))
            if 1 <= number_of_page <= 9:
                with lock:
                    page_times.append(elapsed)
        connection.close()
    except Exception as error:  # noqa: BLE001 - every failure is counted
        with lock:
            errors.append("tablet %d: %s" % (number, error))


started = time.perf_counter()
threads = [threading.Thread(target=tablet, args=(t,)) for t in range(TABLETS)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join(timeout=DEADLINE + 30)
wall = time.perf_counter() - started
server.stop()

lost = [t for t in range(TABLETS)
        if not os.path.exists(os.path.join(folder, "LOAD%02d" % t))
        or open(os.path.join(folder, "LOAD%02d" % t), "rb").read() != response_bytes(sheets[t])]

# The floor: the durable save of one page's draft, as the server makes it (a new file
# written, fsynced, renamed over the last one, the directory fsynced), alone one after another,
# and at once from as many threads as tablets, each on a file of its own, as many as they sent.
draft = b"x" * 456
directory = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)


def durable_save(name):
    t0 = time.perf_counter()
    temporary = os.path.join(folder, "." + name + ".tmp")
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    os.write(fd, draft)
    os.fsync(fd)
    os.close(fd)
    os.rename(temporary, os.path.join(folder, "." + name))
    os.fsync(directory)
    return time.perf_counter() - t0


floor = [durable_save("floor") for _ in range(max(len(page_times), 1))]
together = []


def saver(number):
    times = [durable_save("floor%02d" % number) for _ in range(9)]
    with lock:
        together.extend(times)


started = time.perf_counter()
savers = [threading.Thread(target=saver, args=(t,)) for t in range(TABLETS)]
for thread in savers:
    thread.start()
for thread in savers:
    thread.join()
together_wall = time.perf_counter() - started
os.close(directory)


def p99(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.99 * (len(ordered) - 1))))] if ordered else float("nan")


ms = lambda v: "%8.2f" % (v * 1000)
print("tablets %d, item pages sent %d, wall %.2f s, errors %d, files lost or different %d"
      % (TABLETS, len(page_times), wall, len(errors), len(lost)))
print("                      median      p99   (ms)")
print("page time          %s %s" % (ms(statistics.median(page_times)) if page_times else "     n/a", ms(p99(page_times))))
print("floor, one save    %s %s   (%d in a row: %.2f s)" % (ms(statistics.median(floor)), ms(p99(floor)), len(floor),
                                                           sum(floor)))
print("floor, %d at once  %s %s   (%d saves: %.2f s)" % (TABLETS, ms(statistics.median(together)), ms(p99(together)),
                                                        len(together), together_wall))
for error in errors[:5]:
    print("error: " + error)
