#pragma once
// A pseudo-terminal for tests: the program's side (the slave, a real
// terminal) and the side that types and reads the screen bytes (the master).

#include <fcntl.h>
#include <termios.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace platform::testing_pty {

struct Pty {
  int master = -1;
  int slave = -1;

  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    const char* name = ::ptsname(master);
    if (name != nullptr) slave = ::open(name, O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master >= 0 && slave >= 0; }
  /// Puts the terminal in raw mode, as the program does, with the given erase byte
  /// (-1 keeps the terminal's own); false when the terminal refuses.
  bool makeRaw(int eraseByte = -1) const {
    termios settings{};
    if (::tcgetattr(slave, &settings) != 0) return false;
    cfmakeraw(&settings);
    if (eraseByte >= 0) settings.c_cc[VERASE] = static_cast<cc_t>(eraseByte);
    return ::tcsetattr(slave, TCSANOW, &settings) == 0;
  }
  /// Types bytes as the terminal's keyboard would send them.
  void type(std::string_view bytes) const { [[maybe_unused]] auto n = ::write(master, bytes.data(), bytes.size()); }
  /// Everything the program has written so far, waiting briefly for it.
  std::string screenBytes() const {
    std::string out;
    pollfd fd{master, POLLIN, 0};
    while (::poll(&fd, 1, 50) > 0) {
      char buffer[512];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
};

}  // namespace platform::testing_pty
