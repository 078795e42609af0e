#pragma once
// What the form server needs of the host's network beside its HTTP library:
// the machine's own addresses, its listening socket, and the stop signals.

#include <string>
#include <vector>

namespace platform {

/// The numeric addresses of the machine's interfaces (IPv4 and IPv6, loopback included).
std::vector<std::string> interfaceAddresses();

/// Whether a numeric address is a loopback address.
bool isLoopbackAddress(const std::string& address);

/// A socket that listens on an address.
struct Listening {
  int fd = -1;             ///< owned by the caller; -1 when it failed
  int port = 0;            ///< the port bound (the one the system chose for port 0)
  bool tcp6 = false;       ///< an IPv6 socket
  int backlog = 0;         ///< the queue of connections not yet accepted: the system's largest
  std::string error;       ///< why it failed: "address already in use", or the system's reason in words
};

/// Binds a TCP socket to the host (a numeric address or a name) and port and
/// listens with the system's largest backlog. Never shares the port with
/// another listener: a port in use is refused.
Listening listenOn(const std::string& host, int port);

/// Raises the limit of open descriptors to the most the system allows this process.
void raiseOpenFileLimit();

/// Blocks SIGINT, SIGTERM, SIGHUP and SIGUSR1 in the calling thread and the
/// threads it starts after, and ignores SIGPIPE, so that one thread can wait for them.
void blockStopSignals();

/// Waits until SIGINT, SIGTERM, SIGHUP or SIGUSR1 arrives; returns its number.
int waitForStopSignal();

}  // namespace platform
