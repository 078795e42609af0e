#pragma once
// The files a run reads: standard input for the operand "-", the host's
// files for any other path, each read so that a stop signal ends the run.

#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace batch {

/// The operand that stands for standard input.
inline constexpr const char* STANDARD_INPUT = "-";

/// Whether a path is the operand of standard input: the one place it is compared.
inline bool isStandardInput(std::string_view path) { return path == STANDARD_INPUT; }

/// The files the run reads: the host's, and standard input's for "-".
struct RunFiles {
  platform::FileReader& host;
  platform::FileReader& standardInput;
  int (*stopSignal)() = nullptr;  ///< a stop signal that has come (0: none), for the reading that bypasses host
};

/// A path as messages name it: "standard input" for "-", else the path.
std::string sourceName(const std::string& path);

/// The reader of a path: standard input's for "-", else the host's.
platform::FileReader& readerOf(const std::string& path, RunFiles files);

/// The blocks of an open file for a reader; a signal that asks the program to
/// stop ends the run (textio::TerminationRequest).
std::function<platform::BlockRead(char*, std::size_t)> stoppingSource(platform::FileReader& fs,
                                                                      platform::FileHandle handle);

}  // namespace batch
