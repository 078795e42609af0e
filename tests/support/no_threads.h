#pragma once
// A child process that can start no thread, as under a tight `ulimit -u` or a
// container's limit of tasks: std::thread's constructor throws there.

#include <sys/resource.h>

#include <functional>
#include <system_error>
#include <thread>

#include "support/temp_dir.h"

namespace testing_support {

/// The exit status runWithoutThreads gives when the child could still start a thread.
inline constexpr int THREADS_NOT_REFUSED = 77;

/// Runs body in a forked child of a user (nobody, when root) whose limit of
/// processes is none, and gives its exit status: body's, THREADS_NOT_REFUSED
/// when the limit did not refuse a thread, -1 when the child did not exit (an abort).
inline int runWithoutThreads(const std::function<int()>& body) {
  return runInChild([&] {
    const rlimit none{0, 0};
    if (!becomeUnprivileged() || ::setrlimit(RLIMIT_NPROC, &none) != 0) return THREADS_NOT_REFUSED;
    try {
      std::thread([] {}).join();
      return THREADS_NOT_REFUSED;
    } catch (const std::system_error&) {
    }
    return body();
  });
}

}  // namespace testing_support
