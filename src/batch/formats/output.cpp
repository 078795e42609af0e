/*
 * Gathers bytes in a buffer and passes them to the sink in blocks, on the calling thread or, after
 * writeBehind, on a writer thread. There the blocks move through waiting_ to writeBlocks, and
 * their strings come back through spare_ for reuse, both guarded by mutex_. A fault or an
 * exception from the sink drops the blocks still waiting. Call flush before destruction, which
 * discards what is left.
 */
#include "batch/formats/output.h"

#include <system_error>

namespace batch {

BufferedOutput::~BufferedOutput() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    waiting_.clear();  // a run that ends early drops what waits
  }
  changed_.notify_all();
  writer_.join();
}

void BufferedOutput::writeBehind() {
  if (behind_) return;
  behind_ = true;
  block_ = BEHIND_BLOCK;
}

void BufferedOutput::write(std::string_view bytes) {
  if (failed()) return;
  buffer_.append(bytes);
  if (buffer_.size() >= block_) handOn();
}

void BufferedOutput::takeFault(OutputFault fault) {
  if (!fault.any()) return;
  fault_ = std::move(fault);
  // Stored after fault_ with release order, so a thread that sees failed() true also sees the
  // fault.
  failed_.store(true, std::memory_order_release);
}

void BufferedOutput::handOn() {
  if (behind_) return handOnBehind();
  if (!buffer_.empty() && !failed()) takeFault(sink_(buffer_));
  buffer_.clear();
}

void BufferedOutput::handOnBehind() {
  // The thread starts with the first whole block: a smaller output is written at the flush, here.
  if (!writer_.joinable()) {
    try {
      writer_ = std::thread([this] { writeBlocks(); });
    } catch (const std::system_error&) {
      // No thread to be had (a limit of processes): the blocks are written here.
      behind_ = false;
      block_ = OUTPUT_BLOCK;
      // buffer_ is still untouched, and with behind_ false this call takes the direct path.
      return handOn();
    }
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.size() < BEHIND_BLOCKS || failed(); });
  if (thrown_) std::rethrow_exception(thrown_);
  if (buffer_.empty() || failed()) {
    buffer_.clear();
    return;
  }
  waiting_.push_back(std::move(buffer_));
  if (!spare_.empty()) {
    buffer_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    buffer_ = std::string();
    // Bytes are appended before the size is tested, so a block can pass 256 KiB; the extra 64 KiB
    // absorbs a modest overshoot without reallocating.
    buffer_.reserve(BEHIND_BLOCK + OUTPUT_BLOCK);
  }
  lock.unlock();
  changed_.notify_all();
}

void BufferedOutput::writeBlocks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    std::string block = std::move(waiting_.front());
    waiting_.pop_front();
    writing_ = true;
    // Unlocked while the sink runs, so the caller can queue more blocks meanwhile.
    lock.unlock();
    OutputFault fault;
    std::exception_ptr thrown;
    try {
      if (!failed()) fault = sink_(block);
    } catch (...) {
      thrown = std::current_exception();
    }
    block.clear();
    lock.lock();
    writing_ = false;
    takeFault(std::move(fault));
    if (thrown && !thrown_) thrown_ = thrown;
    if (failed() || thrown_) waiting_.clear();
    if (spare_.size() < BEHIND_BLOCKS) spare_.push_back(std::move(block));
    changed_.notify_all();
  }
}

OutputFault BufferedOutput::flush() {
  if (behind_ && !writer_.joinable()) {
    if (!buffer_.empty() && !failed()) takeFault(sink_(buffer_));
    buffer_.clear();
    return fault_;
  }
  handOn();
  if (behind_) {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough: the last block may be taken out but still in the sink, which
    // writing_ shows.
    changed_.wait(lock, [&] { return waiting_.empty() && !writing_; });
    if (thrown_) std::rethrow_exception(thrown_);
  }
  return fault_;
}

}  // namespace batch
