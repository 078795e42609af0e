"""Load of scl90-form beside the floor of its durable saves, in one run.

Phase 1, tablets: 1, 50, 100 and 200 simulated tablets (threads in 8 client processes, each
tablet from a loopback address of its own, 127.0.1.N, as devices on a clinic's network would be) answer all 90 items at once, each
page a POST; a tablet reconnects as a browser does (a request whose kept-alive connection was
closed before an answer is sent again on a new one) and any other failure is a client error.
Every response file must hold exactly what its tablet sent. Beside each, the floor: the durable
save of one page (a draft's bytes written to a new file, fsynced, renamed over the last one, the
directory fsynced), made by as many threads at once as there are tablets, 9 saves each.

Phase 2, hostile clients: 150 slow clients (a header byte every 2 to 4 s, reconnecting when
dropped), 100 guessers of patient links and 4 clients that send endless tiny header lines, from
loopback addresses of their own (127.0.0.2 and up), while one patient answers a whole form.

The server's resident memory is sampled every 0.1 s through both phases."""
import http.client
import multiprocessing
import os
import random
import re
import socket
import statistics
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from form_lib import Server, response_bytes, staff, start

binary, folder = sys.argv[1], sys.argv[2]
COUNTS = [int(n) for n in os.environ.get("BENCH_TABLETS", "1 50 100 200").split()]
ROUNDS = int(os.environ.get("BENCH_ROUNDS", "3"))
HIDDEN = re.compile(r'<input type="hidden" name="(\w+)" value="([^"]*)">')

server = Server(binary, folder)
desk = staff(server)
host_header = "%s:%d" % (server.host, server.port)
lock = threading.Lock()


class Memory(threading.Thread):
    """The server's resident memory, sampled until stopped."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.peak, self.running = pid, 0, True

    def run(self):
        while self.running:
            try:
                for line in open("/proc/%d/status" % self.pid):
                    if line.startswith("VmRSS:"):
                        self.peak = max(self.peak, int(line.split()[1]))
            except OSError:
                return
            time.sleep(0.1)


class Tablet:
    """One browser: a kept-alive connection from its own address, reopened as a browser reopens it;
    its cookies kept, a redirect after a page followed."""

    def __init__(self, source):
        self.source, self.connection, self.reconnects, self.cookies = source, None, 0, {}

    def request(self, method, path, body=None):
        for _ in range(4):
            status, location, text = self.once(method, path, body)
            if status != 303:
                return status, text
            method, path, body = "GET", location, None
        raise RuntimeError("redirected too often")

    def once(self, method, path, body):
        headers = {"Host": host_header}
        if body is not None:
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        if self.cookies:
            headers["Cookie"] = "; ".join("%s=%s" % kv for kv in self.cookies.items())
        for attempt in range(2):
            fresh = self.connection is None
            if fresh:
                self.connection = http.client.HTTPConnection(server.host, server.port, timeout=30,
                                                             source_address=(self.source, 0))
            try:
                self.connection.request(method, path, body=body, headers=headers)
                response = self.connection.getresponse()
                text = response.read().decode()
                for name, value in response.getheaders():
                    if name.lower() == "set-cookie":
                        key, _, val = value.split(";", 1)[0].partition("=")
                        self.cookies[key.strip()] = val.strip()
                if response.getheader("Connection", "").lower() == "close":
                    self.connection.close()
                    self.connection = None
                return response.status, response.getheader("Location", ""), text
            except (http.client.RemoteDisconnected, BrokenPipeError, ConnectionResetError):
                self.connection.close()
                self.connection = None
                if fresh:
                    raise
                self.reconnects += 1
        raise RuntimeError("no answer")


def answer_all(tablet, link, sheet, times, ends):
    status, page = tablet.request("GET", link)
    if status != 200:
        raise RuntimeError("opening: status %d" % status)
    for position in range(0, 11):
        if time.time() > ends:
            raise RuntimeError("out of time")
        fields = dict(HIDDEN.findall(page))
        data = {k: fields[k] for k in ("token", "device", "page")}
        if 1 <= position <= 9:
            for item in range(10 * position - 9, 10 * position + 1):
                if sheet[item] is not None:
                    data["item%d" % item] = str(sheet[item])
        data["go"] = "finish" if position == 10 else "next"
        started = time.perf_counter()
        status, page = tablet.request("POST", link, urllib.parse.urlencode(data))
        elapsed = time.perf_counter() - started
        if status != 200:
            raise RuntimeError("page %d: status %d" % (position, status))
        if 1 <= position <= 9:
            times.append(elapsed)


def links_for(prefix, count):
    links = []
    for t in range(count):
        status, path, _ = start(desk, "%s%03d" % (prefix, t))
        if not path:
            raise RuntimeError("start %s%03d: %d" % (prefix, t, status))
        links.append(path)
    return links


def p(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(q * (len(ordered) - 1))))] if ordered else float("nan")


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


def floor(count):
    """count threads at once, 9 durable saves each on a file of its own."""
    times = []
    barrier = threading.Barrier(count)

    def saver(number):
        barrier.wait()
        mine = [durable_save("floor%03d" % number) for _ in range(9)]
        with lock:
            times.extend(mine)

    threads = [threading.Thread(target=saver, args=(t,)) for t in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return times


PROCESSES = int(os.environ.get("BENCH_PROCESSES", "8"))


def tablets(count, prefix):
    """count tablets at once, in up to PROCESSES client processes (threads within each), so that
    the clients' own Python does not queue them behind one interpreter lock."""
    links = links_for(prefix, count)
    rng = random.Random(count)
    sheets = [{i: (None if rng.random() < 0.05 else rng.randrange(5)) for i in range(1, 91)} for _ in range(count)]
    barrier = multiprocessing.Barrier(count)
    results = multiprocessing.Queue()
    ends = time.time() + 120

    def client(numbers):
        times, errors, reconnects = [], [], 0
        mine_lock = threading.Lock()

        def run(number):
            nonlocal reconnects
            mine, device = [], Tablet("127.0.1.%d" % (number + 1))
            try:
                barrier.wait(timeout=30)
                answer_all(device, links[number], sheets[number], mine, ends)
            except Exception as error:  # noqa: BLE001 - every failure is counted
                with mine_lock:
                    errors.append("tablet %d: %r" % (number, error))
            with mine_lock:
                times.extend(mine)
                reconnects += device.reconnects

        threads = [threading.Thread(target=run, args=(n,)) for n in numbers]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        results.put((times, errors, reconnects))

    groups = [list(range(count))[g::min(PROCESSES, count)] for g in range(min(PROCESSES, count))]
    processes = [multiprocessing.get_context("fork").Process(target=client, args=(g,)) for g in groups]
    for process in processes:
        process.start()
    times, errors, reconnects = [], [], 0
    for _ in processes:
        got_times, got_errors, got_reconnects = results.get(timeout=180)
        times += got_times
        errors += got_errors
        reconnects += got_reconnects
    for process in processes:
        process.join()
    wrong = sum(1 for t in range(count)
                if open(os.path.join(folder, "%s%03d" % (prefix, t)), "rb").read() != response_bytes(sheets[t]))
    return times, errors, wrong, reconnects


memory = Memory(server.process.pid)
memory.start()
ms = lambda v: "%7.2f" % (v * 1000)
print("phase 1: tablets at once, item pages; floor: as many durable saves at once (ms);")
print("%d rounds, floor and tablets in turn (the floor first in odd rounds); ratios: medians of the rounds'" % ROUNDS)
print("tablets |  page p50   p99 | floor p50   p99 | ratio p50  p99 | errors files wrong reconnects")
for index, count in enumerate(COUNTS):
    rounds = []
    for number in range(ROUNDS):
        measure_floor = lambda: floor(count) if count > 1 else [durable_save("floor") for _ in range(90)]
        if number % 2 == 0:
            floor_times = measure_floor()
            result = tablets(count, "T%d%d" % (index, number))
        else:
            result = tablets(count, "T%d%d" % (index, number))
            floor_times = measure_floor()
        rounds.append((result, floor_times))
    times = [t for (result, _) in rounds for t in result[0]]
    floor_all = [t for (_, f) in rounds for t in f]
    ratio50 = statistics.median(p(r[0], .5) / p(f, .5) for r, f in rounds)
    ratio99 = statistics.median(p(r[0], .99) / p(f, .99) for r, f in rounds)
    errors = [e for (result, _) in rounds for e in result[1]]
    print("%7d | %s %s | %s %s |     %5.2f %4.2f | %6d %11d %10d" % (
        count, ms(p(times, .5)), ms(p(times, .99)), ms(p(floor_all, .5)), ms(p(floor_all, .99)), ratio50, ratio99,
        len(errors), sum(r[2] for r, _ in rounds), sum(r[3] for r, _ in rounds)))
    for error in errors[:3]:
        print("  error: " + error)
print("peak server memory in phase 1: %.1f MiB" % (memory.peak / 1024))

# Phase 2: hostile clients beside one patient.
hostile_end = time.time() + float(os.environ.get("BENCH_HOSTILE_SECONDS", "30"))
stop_hostile = threading.Event()
hostile_counts = {"slow connections": 0, "guesses": 0, "tiny header lines sent (MB)": 0}


def slow_clients(count):
    """count connections, each from its own address, a header byte every 2 to 4 s; reopened when dropped."""
    rng = random.Random(2)
    head = ("GET /staff HTTP/1.1\r\nHost: %s\r\nX-Slow: %s\r\n\r\n" % (host_header, "y" * 200)).encode()
    clients = {}
    while not stop_hostile.is_set():
        for number in range(count):
            client = clients.get(number)
            if client is None or client["next"] <= time.time():
                try:
                    if client is None:
                        sock = socket.socket()
                        sock.bind(("127.0.0.%d" % (2 + number), 0))
                        sock.setblocking(False)
                        sock.connect_ex((server.host, server.port))
                        clients[number] = client = {"socket": sock, "sent": 0, "next": time.time()}
                        hostile_counts["slow connections"] += 1
                    client["socket"].send(head[client["sent"] % len(head):][:1])
                    client["sent"] += 1
                    client["next"] = time.time() + rng.uniform(2, 4)
                except OSError:
                    client["socket"].close() if client else None
                    clients.pop(number, None)
        time.sleep(0.05)
    for client in clients.values():
        client["socket"].close()


def guesser(number):
    source = "127.0.0.%d" % (152 + number)
    while not stop_hostile.is_set():
        try:
            connection = http.client.HTTPConnection(server.host, server.port, timeout=10, source_address=(source, 0))
            connection.request("GET", "/p/" + "%032x" % random.getrandbits(128), headers={"Host": host_header})
            connection.getresponse().read()
            connection.close()
            with lock:
                hostile_counts["guesses"] += 1
        except OSError:
            time.sleep(0.05)


def header_flood(number):
    source = "127.0.0.%d" % (252 + number)
    chunk = b"a:b\r\n" * 4000
    while not stop_hostile.is_set():
        try:
            sock = socket.create_connection((server.host, server.port), timeout=5, source_address=(source, 0))
            sock.sendall(("GET /staff HTTP/1.1\r\nHost: %s\r\n" % host_header).encode())
            for _ in range(250):  # at most 5 MB a connection
                sock.sendall(chunk)
                with lock:
                    hostile_counts["tiny header lines sent (MB)"] += len(chunk) / 1e6
        except OSError:
            pass
        finally:
            sock.close()


hostile = [threading.Thread(target=slow_clients, args=(150,))]
hostile += [threading.Thread(target=guesser, args=(g,)) for g in range(100)]
hostile += [threading.Thread(target=header_flood, args=(f,)) for f in range(4)]
for thread in hostile:
    thread.start()
time.sleep(12)  # the slow clients hold their connections; the guessers are at their longest delay
patient_times, rounds, failures = [], 0, []
while time.time() < hostile_end or rounds == 0:
    link = links_for("P%d" % rounds, 1)[0]
    try:
        answer_all(Tablet("127.0.1.250"), link, {i: i % 5 for i in range(1, 91)}, patient_times, time.time() + 60)
    except Exception as error:  # noqa: BLE001
        failures.append(repr(error))
    rounds += 1
stop_hostile.set()
for thread in hostile:
    thread.join(timeout=20)
memory.running = False
print()
print("phase 2: 150 slow clients, 100 guessers, 4 floods of tiny header lines; one patient at a time")
print("patient item pages %d (%d forms): p50 %s ms, p99 %s ms, max %s ms; failures %d" % (
    len(patient_times), rounds, ms(p(patient_times, .5)), ms(p(patient_times, .99)),
    ms(max(patient_times) if patient_times else float("nan")), len(failures)))
print("hostile: %d slow connections opened, %d guesses answered, %.0f MB of tiny header lines sent" % (
    hostile_counts["slow connections"], hostile_counts["guesses"], hostile_counts["tiny header lines sent (MB)"]))
print("peak server memory through both phases: %.1f MiB" % (memory.peak / 1024))
for failure in failures[:3]:
    print("  failure: " + failure)
server.stop()
