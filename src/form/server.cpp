/*
 * Puts the server together and runs it in two steps. start() loads the drafts, binds the socket,
 * works out the accepted Host values and the base of the links, then builds the HTTP shell over
 * the service and the network layer over the shell. serve() hands the socket to the network layer
 * and returns when that ends. stop() may come first: it leaves a flag under a lock, which serve()
 * checks before it begins.
 */
#include "form/server.h"

#include <unistd.h>

#include <algorithm>

#include "form/http_shell.h"
#include "form/network.h"
#include "platform/connections.h"

namespace form {

namespace {

bool isWildcard(const std::string& host) { return host == "0.0.0.0" || host == "::"; }

/// Whether a --host name gives its own port: "name:8443", "[::1]:8443".
bool hasOwnPort(const std::string& name) {
  // The port is what follows the last colon, digits only. "::1" ends that way too, but its first
  // colon is not its last, so it counts as a bare IPv6 address; a bracketed one needs the colon
  // right after the "]".
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos || colon + 1 == name.size()) return false;
  if (name.find_first_not_of("0123456789", colon + 1) != std::string::npos) return false;
  return name.front() == '[' ? name[colon - 1] == ']' : name.find(':') == colon;
}

std::string bracketed(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

}  // namespace

HostNames hostNamesOf(const FormOptions& options, int port, const std::vector<std::string>& ownAddresses) {
  HostNames names;
  std::vector<std::string>& allowed = names.allowed;
  const std::string portText = std::to_string(port);
  // Brackets keep an IPv6 address apart from its port: "::1" on 8443 is allowed as "[::1]:8443".
  auto allow = [&](const std::string& host) { allowed.push_back(lowerCase(bracketed(host) + ":" + portText)); };
  for (const std::string& address : ownAddresses) {
    allow(address);
    if (platform::isLoopbackAddress(address)) allow("localhost");
  }
  for (const std::string& name : options.hosts) {
    if (hasOwnPort(name)) allowed.push_back(lowerCase(name));
    else allow(name);
  }
  const bool tls = !options.tlsCert.empty();
  const bool defaultPort = (!tls && port == 80) || (tls && port == 443);
  if (defaultPort) {
    // Browsers leave a default port out of the Host header, so with TLS on 443 "localhost:443"
    // also adds "localhost". The count is taken first because the loop appends to the list it
    // reads.
    const std::size_t count = allowed.size();
    for (std::size_t i = 0; i < count; ++i) allowed.push_back(allowed[i].substr(0, allowed[i].size() - portText.size() - 1));
  }
  std::string urlHost = options.listenHost;
  if (!options.hosts.empty()) {
    urlHost = options.hosts.front();
  } else if (isWildcard(urlHost)) {
    urlHost = "127.0.0.1";
    for (const std::string& address : ownAddresses) {
      if (!platform::isLoopbackAddress(address) && address.find(':') == std::string::npos) {
        urlHost = address;
        break;
      }
    }
  }
  // A name with its own port keeps it in the links, even when the port bound is another.
  const bool hasPort = !options.hosts.empty() && hasOwnPort(urlHost);
  names.baseUrl = std::string(tls ? "https" : "http") + "://" +
                  (hasPort ? urlHost : bracketed(urlHost) + (defaultPort ? "" : ":" + portText));
  return names;
}

struct FormServer::State {
  FormOptions options;
  ItemWording wording;
  std::string staffKey;
  LogLine log;
  Folder folder;
  AdministrationService service;
  std::unique_ptr<HttpShell> shell;
  std::unique_ptr<NetworkServer> network;
  platform::Listening listening;
  std::string baseUrl;
  std::mutex stopLock;
  bool stopping = false;

  // Members are built in the order of their declaration: the service needs the folder and the
  // wrapped log, so both must stay above it. The wrapper passes each line through printable()
  // before the given log gets it.
  State(const FormOptions& o, ItemWording w, std::string key, platform::FileSystem& files, LogLine l)
      : options(o), wording(std::move(w)), staffKey(std::move(key)),
        log([to = std::move(l)](const std::string& line) { to(printable(line)); }), folder(files),
        service(folder, ServiceSettings{o.ticketHours, o.idleMinutes, {}}, log) {}
};

FormServer::FormServer(const FormOptions& options, ItemWording wording, std::string staffKey,
                       platform::FileSystem& files, LogLine log)
    : state_(std::make_unique<State>(options, std::move(wording), std::move(staffKey), files, std::move(log))) {}

FormServer::~FormServer() {
  stop();
  state_->network.reset();
  if (state_->listening.fd >= 0) ::close(state_->listening.fd);  // never handed to the network
}

std::string FormServer::start() {
  State& s = *state_;
  const LoadReport report = s.service.load();
  for (const std::string& name : report.unreadable) s.log("draft " + name + " cannot be read; it is left as it is");
  if (report.open > 0) s.log("resumed " + std::to_string(report.open) + " open administration(s) from their drafts");

  NetworkSettings network;
  network.connectionLimit = std::chrono::seconds(s.options.connectionSeconds);
  network.tlsCert = s.options.tlsCert;
  network.tlsKey = s.options.tlsKey;
  s.listening = platform::listenOn(s.options.listenHost, s.options.port);
  if (s.listening.fd < 0) {
    return "cannot listen on " + bracketed(s.options.listenHost) + ":" + std::to_string(s.options.port) + ": " +
           s.listening.error;
  }
  const std::vector<std::string> own =
      isWildcard(s.options.listenHost) ? platform::interfaceAddresses() : std::vector<std::string>{s.options.listenHost};
  // Takes the port actually bound, not the option's: they differ when port 0 lets the system
  // choose.
  HostNames names = hostNamesOf(s.options, s.listening.port, own);
  s.baseUrl = names.baseUrl;
  s.shell = std::make_unique<HttpShell>(s.service, s.wording,
                                        ShellSettings{!s.options.tlsCert.empty(), std::move(names.allowed), s.baseUrl,
                                                      s.staffKey},
                                        s.log);
  s.network = std::make_unique<NetworkServer>(*s.shell, network, s.log);
  return s.network->prepare();
}

int FormServer::port() const { return state_->listening.port; }

// Needs a start() that got past binding, since the shell does not exist before.
std::string FormServer::newSignInLink() { return state_->baseUrl + state_->shell->newSignInPath(); }

std::string FormServer::listeningText() const {
  return bracketed(state_->options.listenHost) + ":" + std::to_string(state_->listening.port);
}

bool FormServer::serve() {
  State& s = *state_;
  {
    // Held for the check alone: serving under this lock would block stop(), which takes it too.
    // Being stopped beforehand is no failure, hence true.
    std::lock_guard<std::mutex> guard(s.stopLock);
    if (s.stopping) return true;
  }
  platform::raiseOpenFileLimit();
  const int fd = s.listening.fd;
  s.listening.fd = -1;  // the network's from here on
  return s.network->serve(fd, s.listening.tcp6);
}

void FormServer::stop() {
  State& s = *state_;
  std::lock_guard<std::mutex> guard(s.stopLock);
  s.stopping = true;
  // There is no network layer yet if start() has not run or could not bind; the flag alone then
  // makes serve() return at once.
  if (s.network) s.network->stop();
}

}  // namespace form
