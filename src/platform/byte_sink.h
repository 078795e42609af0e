#pragma once
// Where bytes for the terminal go: a file descriptor, or memory in tests.

#include <string_view>

namespace platform {

/// Takes the bytes of one operation at a time.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Sends all of the bytes, as one write where the output allows.
  virtual void write(std::string_view bytes) = 0;
};

/// A sink on a file descriptor it does not own.
class FdByteSink : public ByteSink {
 public:
  explicit FdByteSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
};

/// Writes every byte to fd with one write() call, more only after a partial
/// write or an interruption; false when the output refuses them. Screen
/// output cannot fail, so callers drop what a closed output refuses.
bool writeAll(int fd, std::string_view bytes);

}  // namespace platform
