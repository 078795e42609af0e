/*
 * Lists and classifies the host's numeric addresses, drops TCP connections that stay open too
 * long, and turns stop signals into a value that one thread waits for. Each sweep finds this
 * process's sockets through /proc/self/fd and carries their ages to the next one in seen_, without
 * a lock, so sweeps must not overlap. blockStopSignals has to run before other threads start,
 * because waitForStopSignal relies on the signals being blocked in them too.
 */
#include "platform/connections.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

namespace platform {

// A failed query gives an empty list, the same as a machine without addresses.
std::vector<std::string> interfaceAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface that has no address is still listed, with a null ifa_addr.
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

// The local port of a connected TCP socket; 0 for any other descriptor, listening sockets included.
int connectionPort(int fd) {
  int listening = 0;
  socklen_t size = sizeof listening;
  // A listening socket has the same local port as the connections accepted from it; without this
  // test a sweep would shut the listener down as well.
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening != 0) return 0;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return 0;
}

}  // namespace

int ConnectionWatch::sweep() {
  const auto now = std::chrono::steady_clock::now();
  DIR* directory = ::opendir("/proc/self/fd");
  if (directory == nullptr) return 0;
  int dropped = 0;
  std::set<unsigned long> present;
  while (dirent* entry = ::readdir(directory)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Passes over "." and "..", which are not numbers, and the descriptor that is reading this
    // very directory.
    if (end == entry->d_name || *end != '\0' || fd == ::dirfd(directory)) continue;
    struct stat status {};
    if (::fstat(static_cast<int>(fd), &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
    if (connectionPort(static_cast<int>(fd)) != port_) continue;
    // A descriptor number is soon reused after a close, so the age is tied to the socket's inode
    // instead.
    const unsigned long inode = status.st_ino;
    present.insert(inode);
    // emplace leaves the time of a known inode as it was. With a limit of 10 s, a connection first
    // seen at 0 s survives a sweep at exactly 10 s and is shut down by one at 11 s.
    const auto [place, added] = seen_.emplace(inode, now);
    if (!added && now - place->second > limit_) {
      // The descriptor stays its owner's to close: shutting it down ends the owner's wait on it.
      ::shutdown(static_cast<int>(fd), SHUT_RDWR);
      ++dropped;
    }
  }
  ::closedir(directory);
  // Forgets the sockets that are gone; otherwise the map would keep growing, and a reused inode
  // number would inherit an old age.
  for (auto it = seen_.begin(); it != seen_.end();) it = present.count(it->first) ? std::next(it) : seen_.erase(it);
  return dropped;
}

void blockStopSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int waitForStopSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  int signal = 0;
  // sigwait returns its error instead of setting errno; after a failure the wait starts again.
  while (::sigwait(&set, &signal) != 0) {
  }
  return signal;
}

}  // namespace platform
