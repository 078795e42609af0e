#pragma once
// The run's output: bytes gathered and handed on in large blocks to standard
// output or the file of -o, and the fault that ends it. A file's blocks may be
// handed on by a thread of their own, so that the waits of the disk overlap
// the making of the next blocks.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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
/// The bytes of a block handed on behind, and how many such blocks wait at most.
inline constexpr std::size_t BEHIND_BLOCK = 256 * 1024;
inline constexpr std::size_t BEHIND_BLOCKS = 4;

/// Collects output and hands it on in large blocks; after a fault nothing more.
class BufferedOutput {
 public:
  explicit BufferedOutput(OutputSink sink) : sink_(std::move(sink)) {}
  ~BufferedOutput();
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;

  /// From now on the blocks go to the sink on a thread of their own, in order,
  /// BEHIND_BLOCKS at most waiting; the sink is called there alone, until
  /// flush returns. A fault shows in failed() as soon as the sink gives it.
  /// The thread starts with the first whole block: an output smaller than one
  /// is handed on by flush, on the calling thread; so is every block when no
  /// thread can be started.
  void writeBehind();
  void write(std::string_view bytes);
  /// Writes what append adds to the string it is given (the buffer itself,
  /// so that a subject's text is not copied once more).
  template <typename Append>
  void writeAppended(Append&& append) {
    if (failed()) return;
    append(buffer_);
    if (buffer_.size() >= block_) handOn();
  }
  /// Hands on what is left and waits until the sink has taken it; the first
  /// fault of any handing on.
  OutputFault flush();
  /// Whether the output refused bytes: the run need not go on.
  bool failed() const { return failed_.load(std::memory_order_acquire); }

 private:
  void handOn();
  void handOnBehind();
  void takeFault(OutputFault fault);
  void writeBlocks();  // the thread of writeBehind

  OutputSink sink_;
  std::string buffer_;
  std::size_t block_ = OUTPUT_BLOCK;
  OutputFault fault_;  // written where the sink runs; read once failed() or after flush
  std::atomic<bool> failed_{false};

  // Writing behind: the blocks waiting, the rooms of blocks written, and the thread.
  bool behind_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;
  std::vector<std::string> spare_;
  bool writing_ = false;  // the thread holds a block
  bool closing_ = false;
  std::exception_ptr thrown_;  // what the sink threw
  std::thread writer_;
};

}  // namespace batch
