#include "platform/byte_sink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "platform/signals_posix.h"

namespace platform {
namespace {

double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void nonBlockingWrites() const { ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK); }
  std::string readAll(std::size_t limit) const {
    std::string out;
    char buffer[65536];
    while (out.size() < limit) {
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
};

// A non-blocking output whose reader is slow is waited for, not spun on: the
// writer spends almost no processor time while the reader sleeps.
TEST(WriteAll, NonBlockingOutputThatIsFullIsWaitedFor) {
  Pipe pipe;
  pipe.nonBlockingWrites();
  const std::string bytes(1 << 20, 'x');  // many times what the pipe holds
  std::string got;
  std::thread reader([&] {
    for (int i = 0; i < 4; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      got += pipe.readAll(bytes.size() / 4);
    }
    got += pipe.readAll(bytes.size() - got.size());
  });
  const double before = threadCpuSeconds();
  EXPECT_TRUE(writeAll(pipe.fds[1], bytes));
  const double spent = threadCpuSeconds() - before;
  reader.join();
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_LT(spent, 0.1) << "the writer spun for " << spent << " s of processor time";
}

// A signal that ends the program ends the wait: the rest is dropped, and it is
// no write error of the output.
TEST(WriteAll, AStopSignalEndsTheWaitForAFullOutput) {
  clearRecordedSignals();
  auto undo = installSignalRecorders();
  Pipe pipe;
  pipe.nonBlockingWrites();
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGTERM);
  });
  FdByteSink sink(pipe.fds[1]);
  sink.write(std::string(1 << 20, 'x'));
  later.join();
  EXPECT_EQ(sink.error(), 0);
  undo();
  clearRecordedSignals();
}

TEST(FdByteSink, TheFirstRefusalIsKeptAndNothingIsWrittenAfterIt) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  FdByteSink sink(full);
  sink.write("screen");
  EXPECT_EQ(sink.error(), ENOSPC);
  ::close(full);

  // A descriptor open only for reading, as a closed standard output becomes.
  const int readOnly = ::open("/dev/null", O_RDONLY);
  FdByteSink closedOutput(readOnly);
  closedOutput.write("screen");
  EXPECT_EQ(closedOutput.error(), EBADF);
  ::close(readOnly);

  Pipe pipe;
  FdByteSink afterError(pipe.fds[1]);
  ::close(pipe.fds[0]);
  pipe.fds[0] = -1;
  std::signal(SIGPIPE, SIG_IGN);
  afterError.write("a");
  afterError.write("b");
  std::signal(SIGPIPE, SIG_DFL);
  EXPECT_EQ(afterError.error(), EPIPE);
  EXPECT_FALSE(writeErrorText(EPIPE).empty());
}

// Buffered, the bytes go out in blocks: at a flush, or when a block has gathered.
TEST(FdByteSink, BufferedBytesGoOutAtAFlushOrInBlocks) {
  Pipe pipe;
  ::fcntl(pipe.fds[0], F_SETFL, ::fcntl(pipe.fds[0], F_GETFL) | O_NONBLOCK);
  ASSERT_GE(::fcntl(pipe.fds[1], F_SETPIPE_SZ, static_cast<int>(4 * OUTPUT_BLOCK)), static_cast<int>(2 * OUTPUT_BLOCK));
  FdByteSink sink(pipe.fds[1]);
  sink.setBuffered(true);
  sink.write("ITEM # 1 ? ");
  sink.write("3\n");
  EXPECT_EQ(pipe.readAll(100), "");
  sink.flush();
  EXPECT_EQ(pipe.readAll(100), "ITEM # 1 ? 3\n");

  sink.write(std::string(OUTPUT_BLOCK - 1, 'a'));
  EXPECT_EQ(pipe.readAll(OUTPUT_BLOCK), "");
  sink.write("b");  // the block is full: out it goes
  EXPECT_EQ(pipe.readAll(2 * OUTPUT_BLOCK), std::string(OUTPUT_BLOCK - 1, 'a') + "b");
}

}  // namespace
}  // namespace platform
