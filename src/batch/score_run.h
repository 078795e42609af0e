#pragma once
// A run of the companion: the sources read and scored one subject at a time,
// the output written as it goes, every error reported with its source.

#include <functional>
#include <string>
#include <string_view>

#include "batch/command_line.h"
#include "batch/norm_groups.h"
#include "batch/norms.h"
#include "platform/files.h"

namespace batch {

/// The exit statuses.
inline constexpr int EXIT_ALL_SCORED = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

/// Where the run writes: its output, and its messages (one line each, without
/// the program's name). The output returns an error when it cannot take the bytes.
struct RunStreams {
  std::function<platform::FileError(std::string_view bytes)> output;
  std::function<void(std::string_view message)> message;
};

/// The files the run reads: the host's, and standard input's for "-".
struct RunFiles {
  platform::FileSystem& host;
  platform::FileSystem& standardInput;
};

/// Collects output and hands it on in large blocks.
class BufferedOutput {
 public:
  explicit BufferedOutput(std::function<platform::FileError(std::string_view)> sink) : sink_(std::move(sink)) {}
  void write(std::string_view bytes);
  /// Hands on what is left; the first error of any handing on.
  platform::FileError flush();

 private:
  std::function<platform::FileError(std::string_view)> sink_;
  std::string buffer_;
  platform::FileError error_ = platform::FileError::None;
};

/// The blocks of an open file for a reader; a signal that asks the program to
/// stop ends the run (textio::TerminationRequest).
std::function<platform::BlockRead(char*, std::size_t)> stoppingSource(platform::FileSystem& fs,
                                                                      platform::FileHandle handle);

/// The text of a host's refusal, as the program's failure texts name it.
std::string fileErrorText(platform::FileError error);

/// The norms of the run, read before anything is scored: one group (--group),
/// or every group of the file (--group-by); the error is "SOURCE[:LINE]: message".
struct NormsLoad {
  std::optional<NormTable> norms;
  std::optional<NormGroups> groups;
  std::string error;
};

/// Scores every source of the options in the given format; the exit status.
int runScoring(const Options& options, Format format, RunFiles files, const NormsLoad& norms,
               BufferedOutput& output, const std::function<void(std::string_view)>& message);

/// Compares the administrations (the operands, in order): exit 0, or 1 when
/// one cannot be read or scored (then nothing is written).
int runCompare(const Options& options, Format format, RunFiles files, const NormsLoad& norms,
               BufferedOutput& output, const std::function<void(std::string_view)>& message);

/// Verifies two entries of one form: exit 0 when they agree, 1 when they
/// differ, 2 when one cannot be read.
int runVerify(const Options& options, Format format, RunFiles files, BufferedOutput& output,
              const std::function<void(std::string_view)>& message);

NormsLoad loadNorms(const Options& options, RunFiles files);

/// Prints the scoring key: the nine subscales and the additional items.
std::string keyText(const ScoringKey& key);

}  // namespace batch
