#pragma once
// The run's output: bytes gathered and handed on in large blocks to standard
// output or the file of -o, and the fault that ends it.

#include <functional>
#include <string>
#include <string_view>

namespace batch {

/// Why the output refused bytes, in the program's words; empty while it took them all.
struct OutputFault {
  std::string text;
  bool readerGone = false;  ///< a pipe whose reader went away
  bool any() const { return !text.empty(); }
};

/// Takes bytes for the output; the fault when it refuses them.
using OutputSink = std::function<OutputFault(std::string_view bytes)>;

/// The bytes gathered before they are handed on.
inline constexpr std::size_t OUTPUT_BLOCK = 64 * 1024;

/// Collects output and hands it on in large blocks; after a fault nothing more.
class BufferedOutput {
 public:
  explicit BufferedOutput(OutputSink sink) : sink_(std::move(sink)) {}
  void write(std::string_view bytes);
  /// Writes what append adds to the string it is given (the buffer itself,
  /// so that a subject's text is not copied once more).
  template <typename Append>
  void writeAppended(Append&& append) {
    if (fault_.any()) return;
    append(buffer_);
    if (buffer_.size() >= OUTPUT_BLOCK) flush();
  }
  /// Hands on what is left; the first fault of any handing on.
  OutputFault flush();
  /// Whether the output refused bytes: the run need not go on.
  bool failed() const { return fault_.any(); }

 private:
  OutputSink sink_;
  std::string buffer_;
  OutputFault fault_;
};

}  // namespace batch
