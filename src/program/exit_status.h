#pragma once
// The exit statuses of the three programs: one set, and the one rule for the
// status of an end asked for by a signal.

#include <csignal>

namespace program {

/// The run did what it was asked: scl90's normal end, every subject scored, --help and --version.
inline constexpr int EXIT_OK = 0;
/// The run failed, in part or whole: scl90's failure ending, a subject or source that failed, a
/// server that could not start.
inline constexpr int EXIT_FAILED = 1;
/// The command line was refused; nothing was started.
inline constexpr int EXIT_USAGE = 2;

/// The status of a program ended by the signal, as the shell reports a program that the signal killed.
constexpr int exitStatusOfSignal(int signal) { return 128 + signal; }

/// scl90's break ending (Ctrl-C at a prompt): the status of SIGINT.
inline constexpr int EXIT_BREAK = exitStatusOfSignal(SIGINT);

}  // namespace program
