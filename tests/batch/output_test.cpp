/*
 * Checks how BufferedOutput gathers writes into blocks and hands them to a sink, on the caller's
 * thread or, after writeBehind, on another one. The sinks here record bytes, calls and thread in
 * plain variables, which the tests read only after flush, when nothing is being handed on any
 * more. A fault returned by the sink is kept and comes out of flush. The slow sink is looked at
 * while it runs, so its test uses atomics.
 */
#include "batch/formats/output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/no_threads.h"

namespace batch {
namespace {

// The text of n bytes from a counter, so that a block out of order or lost shows.
std::string counted(std::size_t from, std::size_t n) {
  std::string text;
  // The text overshoots n and is then cut: counted(10, 4) builds "10,11," and returns "10,1". With
  // n = 0 it is empty.
  for (std::size_t i = from; text.size() < n; ++i) text += std::to_string(i) + ",";
  return text.substr(0, n);
}

TEST(BufferedOutput, BlocksWrittenBehindComeWholeAndInOrderOnAThreadOfTheirOwn) {
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind);
    std::string taken;
    std::size_t calls = 0;
    std::thread::id where;
    BufferedOutput output([&](std::string_view bytes) {
      taken.append(bytes);
      ++calls;
      where = std::this_thread::get_id();
      return OutputFault{};
    });
    if (behind) output.writeBehind();
    std::string written;
    for (std::size_t i = 0; i < 3000; ++i) {
      // Sizes run from 1 to 1500 bytes, twice over, so pieces fall across block ends at ever new
      // places; the total is 2,251,500 bytes.
      const std::string piece = counted(i, 1 + i % 1500);
      written += piece;
      // Both ways of writing take turns, so their bytes have to land in one buffer in the order of
      // the calls.
      if (i % 2 == 0) output.write(piece);
      else output.writeAppended([&](std::string& buffer) { buffer += piece; });
    }
    EXPECT_FALSE(output.flush().any());
    EXPECT_EQ(taken, written);
    EXPECT_EQ(where != std::this_thread::get_id(), behind);
    // The + 1 is the rest handed on by flush. It holds because the total is no multiple of the
    // block size.
    EXPECT_EQ(calls, behind ? written.size() / BEHIND_BLOCK + 1 : written.size() / OUTPUT_BLOCK + 1);
  }
}

// Where no thread can be started the blocks are written here, whole and in order.
TEST(BufferedOutput, WithoutAThreadBlocksAreWrittenHere) {
  // The body reports through its status, 0 when all is right, and leaves the EXPECT to the caller.
  const int status = testing_support::runWithoutThreads([] {
    std::string taken;
    bool elsewhere = false;
    const std::thread::id here = std::this_thread::get_id();
    BufferedOutput output([&](std::string_view bytes) {
      taken.append(bytes);
      elsewhere = elsewhere || std::this_thread::get_id() != here;
      return OutputFault{};
    });
    output.writeBehind();
    // Three full blocks and 5 bytes, so the flush has a rest to write too.
    const std::string written = counted(0, 3 * BEHIND_BLOCK + 5);
    for (std::size_t at = 0; at < written.size(); at += 1000) output.write(written.substr(at, 1000));
    const bool fault = output.flush().any();
    return !fault && !elsewhere && taken == written ? 0 : 1;
  });
  if (status == testing_support::THREADS_NOT_REFUSED) GTEST_SKIP() << "threads are not refused here";
  EXPECT_EQ(status, 0);
}

TEST(BufferedOutput, AnOutputSmallerThanABlockIsHandedOnByTheFlushHere) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, BEHIND_BLOCK - 1}) {
    SCOPED_TRACE(size);
    std::string taken;
    std::size_t calls = 0;
    std::thread::id where;
    // The sink takes the bytes and still reports a fault, so the fault of the flush shows whether
    // the sink was called: for size 0 it is not, and there is none.
    BufferedOutput output([&](std::string_view bytes) -> OutputFault {
      taken.append(bytes);
      ++calls;
      where = std::this_thread::get_id();
      return {"refused"};
    });
    output.writeBehind();
    output.write(counted(0, size));
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(output.flush().any(), size > 0);
    EXPECT_EQ(taken, counted(0, size));
    EXPECT_EQ(calls, size > 0 ? 1u : 0u);
    if (size > 0) {
      EXPECT_EQ(where, std::this_thread::get_id());
    }
  }
}

TEST(BufferedOutput, AFaultBehindEndsTheWritingAndIsTheFlushsFault) {
  std::string taken;
  std::size_t calls = 0;
  BufferedOutput output([&](std::string_view bytes) -> OutputFault {
    // Counted before the comparison, so two blocks are taken and the third call fails without
    // keeping its bytes.
    if (++calls == 3) return {"no space left on the disk"};
    EXPECT_LT(calls, 3u) << "a block handed on after the fault";
    taken.append(bytes);
    return {};
  });
  output.writeBehind();
  const std::string block(BEHIND_BLOCK, 'x');
  // Far more blocks than may wait: once the sink has failed, write must return instead of waiting
  // for room that never comes.
  for (int i = 0; i < 40; ++i) output.write(block);
  const OutputFault fault = output.flush();
  EXPECT_EQ(fault.text, "no space left on the disk");
  EXPECT_TRUE(output.failed());
  EXPECT_EQ(taken.size(), 2 * BEHIND_BLOCK);
  output.write("more");  // nothing more is handed on
  // The fault stays, so a second flush reports it again.
  EXPECT_EQ(output.flush().text, "no space left on the disk");
  EXPECT_EQ(calls, 3u);
}

TEST(BufferedOutput, AFewBlocksWaitAtMostWhileTheSinkIsSlow) {
  std::atomic<bool> release{false};
  std::atomic<std::size_t> taken{0};
  BufferedOutput output([&](std::string_view bytes) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    taken += bytes.size();
    return OutputFault{};
  });
  output.writeBehind();
  std::atomic<std::size_t> accepted{0};
  // The writing blocks once the queue is full, so it needs its own thread while this one looks on.
  std::thread writing([&] {
    const std::string block(BEHIND_BLOCK, 'x');
    for (int i = 0; i < 20; ++i) {
      output.write(block);
      ++accepted;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // One block in the sink, BEHIND_BLOCKS waiting, one being made: the writing waits.
  EXPECT_LE(accepted.load(), BEHIND_BLOCKS + 1);
  // Relies on the 100 ms being enough for the writing thread to fill the queue.
  EXPECT_GE(accepted.load(), BEHIND_BLOCKS);
  // Must come before the join: until then the sink never returns and the writing thread would wait
  // for ever.
  release = true;
  writing.join();
  EXPECT_FALSE(output.flush().any());
  EXPECT_EQ(taken.load(), 20 * BEHIND_BLOCK);
}

}  // namespace
}  // namespace batch
