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

/// Why the output refused bytes, in the program's words; empty while it took them all.
struct OutputFault {
  std::string text;
  bool readerGone = false;  ///< a pipe whose reader went away
  bool any() const { return !text.empty(); }
};

/// Takes bytes for the output; the fault when it refuses them.
using OutputSink = std::function<OutputFault(std::string_view bytes)>;

/// The files the run reads: the host's, and standard input's for "-".
struct RunFiles {
  platform::FileReader& host;
  platform::FileReader& standardInput;
};

/// Collects output and hands it on in large blocks; after a fault nothing more.
class BufferedOutput {
 public:
  explicit BufferedOutput(OutputSink sink) : sink_(std::move(sink)) {}
  void write(std::string_view bytes);
  /// Hands on what is left; the first fault of any handing on.
  OutputFault flush();
  /// Whether the output refused bytes: the run need not go on.
  bool failed() const { return fault_.any(); }

 private:
  OutputSink sink_;
  std::string buffer_;
  OutputFault fault_;
};

/// The blocks of an open file for a reader; a signal that asks the program to
/// stop ends the run (textio::TerminationRequest).
std::function<platform::BlockRead(char*, std::size_t)> stoppingSource(platform::FileReader& fs,
                                                                      platform::FileHandle handle);

/// The text of a host's refusal, as the program's failure texts name it.
std::string fileErrorText(platform::FileError error);
/// The text of a refused write of the output: the cause by name.
std::string outputErrorText(platform::FileError error);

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

/// The usage error when the output file of -o is also one of the run's inputs
/// (the same file, through links too, or a file of a directory operand); empty
/// when it is none of them. Looked at before anything is read.
std::string outputClash(const Options& options);

/// Prints the scoring key: the nine subscales and the additional items.
std::string keyText(const ScoringKey& key);

}  // namespace batch
