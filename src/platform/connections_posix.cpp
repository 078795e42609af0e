/*
 * Wraps the host's socket, interface and signal calls, so that callers get plain values and worded
 * errors instead of system structures. A listening socket is resolved, bound, set listening and
 * asked for its real port in that order, and passes to the caller only when all of it worked. The
 * signal half relies on order too: the stop signals have to be blocked before other threads start,
 * and one thread then waits for the same set.
 */
#include "platform/connections.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/resource.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/small_files.h"

namespace platform {

// Gives an empty list when the system cannot report its interfaces.
std::vector<std::string> interfaceAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface without an address is still listed by getifaddrs, with a null pointer here.
    if (entry->ifa_addr == nullptr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(entry->ifa_addr)->sin6_addr, text, sizeof text);
    } else {
      continue;
    }
    addresses.emplace_back(text);
  }
  ::freeifaddrs(list);
  return addresses;
}

bool isLoopbackAddress(const std::string& address) {
  in_addr v4{};
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, address.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

namespace {

/// The system's largest backlog of a listening socket.
int largestBacklog() {
  std::string text;
  int value = 0;
  if (readSmallFile("/proc/sys/net/core/somaxconn", 64, true, text) == FileError::None) {
    // Reads the leading digits and stops at the newline: "4096" grows as 4, 40, 409, 4096.
    // Stopping once past 1048576 keeps the multiplication from overflowing an int.
    for (const char c : text) {
      if (c < '0' || c > '9') break;
      value = value * 10 + (c - '0');
      if (value > 1 << 20) break;
    }
  }
  // An unreadable file, or one that gives no positive number, falls back to the constant of the
  // system headers.
  return value > 0 ? value : SOMAXCONN;
}

}  // namespace

// Only the first address that the host resolves to is tried. On failure fd stays -1, error is set
// and the socket is already closed.
Listening listenOn(const std::string& host, int port) {
  Listening listening;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    listening.error = "no such address";
    return listening;
  }
  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int one = 1;
  // SO_REUSEADDR lets a restarted server bind while old connections linger; on this system it
  // never lets two sockets listen on one port (SO_REUSEPORT would, and is not set).
  if (fd >= 0) (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) != 0) {
    // errno is saved at once, since later calls may overwrite it.
    const int error = errno;
    listening.error = error == EADDRINUSE ? "address already in use"
                      : error == EACCES   ? "permission denied"
                      : error == EADDRNOTAVAIL ? "not an address of this machine"
                                               : "cannot bind";
    if (fd >= 0) ::close(fd);
    ::freeaddrinfo(found);
    return listening;
  }
  // The family is read before freeaddrinfo releases the result it stands in.
  listening.tcp6 = found->ai_family == AF_INET6;
  ::freeaddrinfo(found);
  listening.backlog = largestBacklog();
  // Large enough for either family. For port 0 getsockname is what tells the port the system
  // chose.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (::listen(fd, listening.backlog) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    // Two sockets with SO_REUSEADDR may both bind a port while neither listens, so the clash can
    // show up only at listen.
    listening.error = errno == EADDRINUSE ? "address already in use" : "cannot listen";
    ::close(fd);
    return listening;
  }
  listening.port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                     : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  listening.fd = fd;
  return listening;
}

// A process may raise its soft limit up to the hard one without privileges; if that fails, the old
// limit simply stays.
void raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Threads inherit the mask of the thread that starts them, so a thread started before this call
// could still take a stop signal and end the process by its default action.
void blockStopSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// This set must match the one in blockStopSignals: sigwait needs its signals blocked beforehand.
int waitForStopSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGUSR1);
  int signal = 0;
  // sigwait returns an error number instead of setting errno; anything but 0 means no signal was
  // taken, so it waits again.
  while (::sigwait(&set, &signal) != 0) {
  }
  return signal;
}

}  // namespace platform
