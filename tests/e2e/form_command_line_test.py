"""scl90-form's command line: --help, --version, usage errors and start failures
with their statuses, the staff key kept in a file, HTTPS with a certificate of
its own, the warning and the Host rule on 0.0.0.0, and SIGHUP's clean end."""
import http.client
import os
import re
import signal
import ssl
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from form_lib import Server, check, finish

build = os.path.dirname(os.path.abspath(sys.argv[1]))
work = sys.argv[2]
form = os.path.join(build, "scl90-form")
version = re.search(r'PROGRAM_VERSION = "(.*)"', open(os.path.join(build, "generated", "version.h")).read()).group(1)
folder = os.path.join(work, "clinic")
os.mkdir(folder)


def run(*args):
    done = subprocess.run([form] + list(args), capture_output=True, timeout=20, cwd=work)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


status, out, err = run("--help")
check(status == 0 and out.startswith("Usage: scl90-form") and not err, "--help: %d %s" % (status, err))
check(run("--version")[:2] == (0, "scl90-form %s\n" % version), "--version: %r" % (run("--version"),))

short = os.path.join(work, "short.txt")
with open(short, "w") as f:
    f.write("[instructions]\nx\n[answers]\na\nb\nc\nd\ne\n[items]\n" + "i\n" * 89)
hint = "Try 'scl90-form --help' for more information.\n"
cases = [
    (["--bogus"], 2, "scl90-form: unrecognized option '--bogus'\n" + hint),
    (["--listen"], 2, "scl90-form: option '--listen' requires an argument\n" + hint),
    (["--listen=8090"], 2, "scl90-form: --listen: '8090' is not HOST:PORT\n" + hint),
    (["--listen=::1:80"], 2, "scl90-form: --listen: '::1:80' is not HOST:PORT\n" + hint),
    (["--listen=127.0.0.1:70000"], 2, "scl90-form: --listen: '127.0.0.1:70000' is not HOST:PORT\n" + hint),
    (["--ticket-hours=0"], 2, "scl90-form: --ticket-hours: '0' is not a number of hours above 0\n" + hint),
    (["--connection-seconds=x"], 2, "scl90-form: --connection-seconds: 'x' is not a whole number from 1 to 3600\n" + hint),
    (["--tls-cert=a.pem"], 2, "scl90-form: --tls-cert and --tls-key go together\n" + hint),
    (["A", "B"], 2, "scl90-form: only one folder may be given, not also 'B'\n" + hint),
    (["--items=" + short, folder], 1, "scl90-form: %s: 89 items, not 90\n" % short),
    (["--items=" + work, folder], 1, "scl90-form: %s: cannot read the wording file\n" % work),
    (["--listen=127.0.0.1:0", os.path.join(work, "none")], 1,
     "scl90-form: %s: cannot serve this folder (it is not a directory that may be entered)\n" % os.path.join(work, "none")),
    (["--tls-cert=" + short, "--tls-key=" + short, folder], 1, "scl90-form: cannot use the TLS certificate and key given\n"),
]
for args, want_status, want_err in cases:
    status, out, err = run(*args)
    check((status, err) == (want_status, want_err), "%s: %d %r" % (args, status, err))

# The staff key kept in a file: made once (mode 0600), the same at the next start.
key_file = os.path.join(work, "staff-key")
first = Server(form, folder, "--staff-key-file=" + key_file)
first.stop(signal.SIGHUP)
check(oct(os.stat(key_file).st_mode & 0o777) == "0o600", "the key file's mode is %o" % os.stat(key_file).st_mode)
kept = open(key_file).read().strip()
check(re.fullmatch(r"[0-9a-f]{32}", kept) is not None, "the key file holds %r" % kept)
second = Server(form, folder, "--staff-key-file=" + key_file)
check(open(key_file).read().strip() == kept, "the kept key changed")
# The key signs in through the sign-in form (it is in no link); a wrong one does not.
for typed, want in ((kept, 303), ("0" * 32, 403)):
    connection = http.client.HTTPConnection(second.host, second.port, timeout=10)
    connection.request("POST", "/staff/sign-in", body="key=" + typed,
                       headers={"Host": "%s:%d" % (second.host, second.port),
                                "Content-Type": "application/x-www-form-urlencoded"})
    check(connection.getresponse().status == want, "signing in with the key %s: not %d" % (typed, want))
    connection.close()
check(second.stop(signal.SIGHUP) == 0 and "stopping on SIGHUP" in second.stderr(), "SIGHUP: not a clean end")

# A key file that others may write, or a link in its place, is refused.
os.chmod(key_file, 0o622)
status, out, err = run("--staff-key-file=" + key_file, "--listen=127.0.0.1:0", folder)
check((status, err) == (1, "scl90-form: %s: the staff key file may be written by others (chmod 600 it)\n" % key_file),
      "a key file others may write: %d %r" % (status, err))
os.chmod(key_file, 0o600)
dangling = os.path.join(work, "dangling-key")
os.symlink(os.path.join(work, "nowhere"), dangling)
status, out, err = run("--staff-key-file=" + dangling, "--listen=127.0.0.1:0", folder)
check((status, err) == (1, "scl90-form: %s: cannot read the staff key file\n" % dangling) and
      not os.path.exists(os.path.join(work, "nowhere")), "a dangling link as the key file: %d %r" % (status, err))

# One server per port and per folder: a second one is refused, and the first goes on serving.
other_folder = os.path.join(work, "other")
os.mkdir(other_folder)
third_folder = os.path.join(work, "third")
os.mkdir(third_folder)
first = Server(form, folder)
for args, want in (
        (["--listen=127.0.0.1:%d" % first.port, other_folder],
         "scl90-form: cannot listen on 127.0.0.1:%d: address already in use\n" % first.port),
        (["--listen=127.0.0.1:0", folder], "scl90-form: %s: another scl90-form serves this folder already\n" % folder)):
    status, out, err = run(*args)
    check((status, out, err) == (1, "", want), "%s: %d %r %r" % (args, status, out, err))
connection = http.client.HTTPConnection(first.host, first.port, timeout=10)
connection.request("GET", "/form.css", headers={"Host": "%s:%d" % (first.host, first.port)})
check(connection.getresponse().status == 200, "the first server stopped serving beside the refused ones")
connection.close()
first.stop()
# Once the first has ended, its folder and port are free again.
again = Server(form, folder, "--listen=127.0.0.1:%d" % first.port)
check(again.port == first.port, "the port was not free again: %d" % again.port)
again.stop()

# HTTPS with a certificate of its own; the cookie is Secure.
cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "1",
                "-subj", "/CN=127.0.0.1"], capture_output=True, timeout=60, check=True)
secure = Server(form, folder, "--tls-cert=" + cert, "--tls-key=" + key)
check(secure.staff_url.startswith("https://127.0.0.1:"), "staff URL: " + secure.staff_url)
context = ssl.create_default_context(cafile=cert)
context.check_hostname = False
connection = http.client.HTTPSConnection(secure.host, secure.port, timeout=10, context=context)
connection.request("GET", secure.staff_path)
response = connection.getresponse()
cookie = response.getheader("Set-Cookie") or ""
check(response.status == 303 and "Secure" in cookie and "HttpOnly" in cookie and "SameSite=Strict" in cookie,
      "https staff sign-in: %d %s" % (response.status, cookie))
connection.close()
secure.stop()

# Beyond loopback without TLS: a warning; the machine's own address is a good Host, a name is not.
wide = subprocess.Popen([form, "--listen=0.0.0.0:0", folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
line = wide.stdout.readline().decode()
port = int(line.rsplit(":", 1)[1])
for host, want in (("127.0.0.1:%d" % port, 200), ("localhost:%d" % port, 200), ("example.org:%d" % port, 421)):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.request("GET", "/form.css", headers={"Host": host})
    got = connection.getresponse().status
    check(got == want, "on 0.0.0.0, Host %s: %d, not %d" % (host, got, want))
    connection.close()
wide.send_signal(signal.SIGTERM)
_, err = wide.communicate(timeout=10)
check("without TLS: the answers cross the network in the clear" in err.decode(), "no warning: %s" % err.decode())
finish()
