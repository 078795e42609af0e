"""scl90-form against hostile clients on loopback, each kind from addresses of its own
(127.0.0.2 and up): floods of tiny header lines are answered 431 with the server's memory
bounded, slow clients and many wrong guessers do not stall a patient's pages, one address
cannot hold more than its share of connections, and a head that stops coming is dropped.
Every loop is bounded in rounds and time."""
import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from form_lib import Client, Server, check, finish, send, staff, start

build = os.path.dirname(os.path.abspath(sys.argv[1]))
work = sys.argv[2]
folder = os.path.join(work, "clinic")
os.mkdir(folder)
server = Server(os.path.join(build, "scl90-form"), folder)
host = "%s:%d" % (server.host, server.port)
PER_ADDRESS = 32


def resident_kib():
    for line in open("/proc/%d/status" % server.process.pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def connect(source, timeout=10):
    return socket.create_connection((server.host, server.port), timeout=timeout, source_address=(source, 0))


def status_of(sock, wait=10):
    """The status of the answer on a socket; 0 when it was closed or none came in time."""
    answer, ends = b"", time.time() + wait
    try:
        while b"\r\n" not in answer and time.time() < ends:
            chunk = sock.recv(4096)
            if not chunk:
                break
            answer += chunk
    except OSError:
        pass
    line = answer.split(b"\r\n")[0].decode(errors="replace")
    return int(line.split()[1]) if line.startswith("HTTP/") else 0


def patient_pages(code, pages):
    """Times of a patient's pages (the opening, the instructions and item pages) on a link of its own."""
    desk = staff(server)
    _, path, _ = start(desk, code)
    tablet = Client(server)
    times = []
    began = time.time()
    _, _, page = tablet.get(path)
    times.append(time.time() - began)
    for _ in range(pages):
        began = time.time()
        status, page = send(tablet, path, page, {})
        times.append(time.time() - began)
        check(status == 200, "%s: a page answered %d" % (code, status))
    return times


# A head that stops coming is dropped at its deadline (10 s), whatever else goes on meanwhile.
stalled = connect("127.0.0.2", timeout=20)
stalled.sendall(("GET /staff HTTP/1.1\r\nHost: %s\r\n" % host).encode())
stalled_since = time.time()

# Floods of tiny header lines: each is refused (431) once its head passes the bound, long before
# its 5 MB are sent, and the server's memory stays small.
floods, peak = [], [resident_kib()]


def flood(number):
    sock = connect("127.0.0.%d" % (10 + number))
    sent = 0
    try:
        sock.sendall(("GET /staff HTTP/1.1\r\nHost: %s\r\n" % host).encode())
        while sent < 5_000_000:
            sock.sendall(b"a:b\r\n" * 2000)
            sent += 10000
    except OSError:
        pass
    floods.append((status_of(sock), sent))
    sock.close()


threads = [threading.Thread(target=flood, args=(n,)) for n in range(4)]
for thread in threads:
    thread.start()
while any(thread.is_alive() for thread in threads):
    peak.append(resident_kib())
    time.sleep(0.05)
check(len(floods) == 4 and all(status == 431 for status, _ in floods), "header floods: %r" % floods)
check(all(sent < 5_000_000 for _, sent in floods), "a flood was read to its end: %r" % floods)
check(max(peak) < 64 * 1024, "the server took %d KiB during the floods" % max(peak))

# Slow clients (a header byte every 0.3 s) and wrong guessers, more of each than the server has
# workers, while a patient answers: every page within a second.
stop = threading.Event()


def slow(number):
    sock = connect("127.0.0.%d" % (20 + number))
    head = ("GET /staff HTTP/1.1\r\nHost: %s\r\nX-Slow: %s\r\n\r\n" % (host, "y" * 100)).encode()
    for byte in head:
        if stop.is_set():
            break
        try:
            sock.send(bytes([byte]))
        except OSError:
            break
        time.sleep(0.3)
    sock.close()


guessed = []


def guesser(number):
    for round in range(20):
        if stop.is_set():
            break
        try:
            sock = connect("127.0.0.%d" % (100 + number))
            sock.sendall(("GET /p/%032x HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n" % (round, host)).encode())
            guessed.append(status_of(sock))
            sock.close()
        except OSError:
            pass


crowd = [threading.Thread(target=slow, args=(n,)) for n in range(70)]
crowd += [threading.Thread(target=guesser, args=(n,)) for n in range(70)]
for thread in crowd:
    thread.start()
time.sleep(3)  # the guessers are well into their delays
times = patient_pages("PATIENT1", 4)
check(max(times) < 1.0, "a patient's page took %.2f s beside slow clients and guessers" % max(times))
stop.set()
for thread in crowd:
    thread.join(timeout=30)
check(guessed and all(status == 404 for status in guessed), "the guesses: %r" % sorted(set(guessed)))

# One address holds at most its share of connections; the rest are closed at once, others are served.
held = [connect("127.0.0.200") for _ in range(PER_ADDRESS + 8)]
time.sleep(0.5)
closed = 0
for sock in held:
    sock.settimeout(0.2)
    try:
        closed += 1 if sock.recv(1) == b"" else 0
    except socket.timeout:
        pass
    except OSError:
        closed += 1
check(closed == 8, "of %d connections from one address %d were closed, not 8" % (len(held), closed))
other = connect("127.0.0.201")
other.sendall(("GET /form.css HTTP/1.1\r\nHost: %s\r\n\r\n" % host).encode())
check(status_of(other) == 200, "another address was not served beside the full one")
other.close()
for sock in held:
    sock.close()
time.sleep(0.3)
again = connect("127.0.0.200")
again.sendall(("GET /form.css HTTP/1.1\r\nHost: %s\r\n\r\n" % host).encode())
check(status_of(again) == 200, "the address was not served again once its connections closed")
again.close()

# The stalled head: closed at about 10 s after it began, without an answer.
stalled.settimeout(max(1, 14 - (time.time() - stalled_since)))
try:
    ended = stalled.recv(1) == b""
except OSError:
    ended = True
waited = time.time() - stalled_since
check(ended and 9 <= waited <= 13, "a stalled head was dropped after %.1f s (ended %s)" % (waited, ended))
stalled.close()
check(server.stop() == 0, "the server did not end cleanly")
finish()
