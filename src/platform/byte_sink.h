#pragma once
// Where bytes for the terminal go: a file descriptor, or memory in tests.

#include <string>
#include <string_view>

namespace platform {

/// Takes the bytes of one operation at a time.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Sends all of the bytes, as one write where the output allows.
  virtual void write(std::string_view bytes) = 0;
  /// Sends what a buffering sink still holds.
  virtual void flush() {}
};

/// A sink on a file descriptor it does not own. Screen output cannot fail:
/// what the output refuses is dropped, and the first refusal is kept for the
/// end of the program to report. After it nothing more is written.
class FdByteSink : public ByteSink {
 public:
  explicit FdByteSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;
  void flush() override;
  /// While on, bytes are kept and written in large blocks: at flush(), or
  /// when OUTPUT_BLOCK bytes have gathered.
  void setBuffered(bool on);
  /// The errno of the first write the output refused; 0 while none was.
  int error() const { return error_; }

 private:
  void send(std::string_view bytes);

  int fd_;
  bool buffered_ = false;
  std::string buffer_;
  int error_ = 0;
};

/// The bytes a buffering FdByteSink gathers before it writes them.
inline constexpr std::size_t OUTPUT_BLOCK = 64 * 1024;

/// Writes every byte to fd with one write() call, more only after a partial
/// write or an interruption. A non-blocking output that is full is waited for
/// (poll). Once a signal that ends the program came, only what the output takes
/// without waiting goes out (a blocked write returns when that signal comes):
/// the rest is dropped and errno is ECANCELED. False when the output refuses
/// the bytes, with errno.
bool writeAll(int fd, std::string_view bytes);

/// The program's own words for an errno of a failed write.
std::string writeErrorText(int error);

}  // namespace platform
