#pragma once
// What the form server needs of the host's network beside its HTTP library:
// the machine's own addresses, and a watch that drops connections held open
// too long (a client that sends its request a byte at a time).

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace platform {

/// The numeric addresses of the machine's interfaces (IPv4 and IPv6, loopback included).
std::vector<std::string> interfaceAddresses();

/// Whether a numeric address is a loopback address.
bool isLoopbackAddress(const std::string& address);

/// Shuts down every TCP connection of this process on a local port once it has
/// been open longer than a limit. sweep() is called regularly from one thread;
/// a connection's age counts from the first sweep that saw it.
class ConnectionWatch {
 public:
  ConnectionWatch(int port, std::chrono::milliseconds limit) : port_(port), limit_(limit) {}
  /// Looks at the open connections once; returns how many were shut down.
  int sweep();

 private:
  int port_;
  std::chrono::milliseconds limit_;
  std::map<unsigned long, std::chrono::steady_clock::time_point> seen_;  ///< by socket inode
};

/// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread and the threads it
/// starts after, and ignores SIGPIPE, so that one thread can wait for them.
void blockStopSignals();

/// Waits until SIGINT, SIGTERM or SIGHUP arrives; returns its number.
int waitForStopSignal();

}  // namespace platform
