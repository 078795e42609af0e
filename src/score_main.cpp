// scl90-score: batch scoring of saved answers with scl90's own reader, key
// and scoring. Reads the command line, sets up the output and runs the command.

#include <cerrno>
#include <csignal>
#include <new>
#include <string>

#include "batch/cli/command_line.h"
#include "batch/cli/commands.h"
#include "batch/common/text.h"
#include "core/number_text.h"
#include "platform/byte_sink.h"
#include "platform/descriptor_files.h"
#include "platform/directory.h"
#include "platform/files_posix.h"
#include "platform/replace_file.h"
#include "platform/signals_posix.h"
#include "program/exit_status.h"
#include "program/messages.h"
#include "textio/failure.h"

namespace {

constexpr const char* PROGRAM = "scl90-score";

void writeError(std::string_view message) { program::reportError(PROGRAM, message); }

batch::OutputFault writeStandardOutput(std::string_view bytes) {
  if (platform::writeAll(1, bytes)) return {};
  const int error = errno;
  return {platform::writeErrorText(error), error == EPIPE};
}

// The end of a run whose output was refused: a reader that went away ends it
// quietly, as SIGPIPE ends a pipeline's writer; any other fault is reported.
int outputFailed(const batch::OutputFault& fault, const std::string& target, bool toFile) {
  if (fault.readerGone) return platform::endAsByBrokenPipe();
  writeError(target + ": " + fault.text + (toFile ? "; nothing written" : ""));
  return program::EXIT_FAILED;
}

int writeWhole(const std::string& text) {
  const batch::OutputFault fault = writeStandardOutput(text);
  return fault.any() ? outputFailed(fault, "standard output", false) : program::EXIT_OK;
}

int usageError(const std::string& message) { return program::usageError(PROGRAM, message); }

// Where the output's blocks go: a device, a FIFO or a terminal written where it
// stands, the new file that replaces -o's, or standard output.
batch::OutputSink outputSink(bool toFile, bool inPlace, platform::InPlaceFile& direct, platform::FileReplacement& file) {
  if (inPlace)
    return [&direct](std::string_view bytes) -> batch::OutputFault {
      if (direct.write(bytes)) return {};
      const int error = errno;
      return {platform::writeErrorText(error), error == EPIPE};
    };
  if (toFile)
    return [&file](std::string_view bytes) -> batch::OutputFault {
      const platform::FileError error = file.write(bytes);
      if (error == platform::FileError::None) return {};
      return {batch::outputErrorText(error)};
    };
  return writeStandardOutput;
}

int run(int argc, char** argv) {
  const batch::CommandLine line = batch::parseCommandLine(argc, argv);
  const batch::Options& options = line.options;
  if (!line.usageError.empty()) return usageError(line.usageError);
  if (options.help) return writeWhole(batch::helpText());
  if (options.version) return writeWhole(batch::versionText());
  const batch::CommandEntry& command = batch::commandEntry(options.command);
  const batch::ScoringKey key = batch::loadScoringKey();
  batch::Diagnostics diagnostics(writeError);

  // An output that is also an input would be lost: refused before anything is read.
  if (!command.standalone)
    if (const std::string clash = batch::outputClash(options); !clash.empty()) return usageError(clash);
  if (!command.standalone)
    if (const std::string unusable = batch::unusableFiles(options); !unusable.empty()) return usageError(unusable);

  // SIGINT, SIGTERM and SIGHUP end a run at its next read or write, without the output file:
  // its new file is dropped, and the old one stays as it was.
  if (!command.standalone) platform::installStopRecorders({SIGINT, SIGTERM, SIGHUP});
  platform::PosixFileSystem host{platform::PosixFileOptions{true, platform::recordedStopSignal}};
  platform::DescriptorReader standardInput(0, platform::recordedStopSignal);
  const batch::RunFiles files{host, standardInput, platform::recordedStopSignal};
  // The norms are read first: a fault in them scores nothing.
  batch::NormsLoad norms;
  if (!command.standalone) norms = batch::loadNorms(options, files);
  if (norms.error) {
    diagnostics.fail(*norms.error);
    return diagnostics.exitStatus();
  }

  const bool toFile = !command.standalone && !options.outputPath.empty();
  // A device, a FIFO or a terminal is written where it stands; a regular file is replaced.
  const bool inPlace = toFile && platform::writtenInPlace(options.outputPath);
  // -o's extension gives the format; without -o, a terminal gets the table and a pipe CSV.
  const batch::Format format = options.format.value_or(
      toFile ? batch::formatOfPath(options.outputPath)
             : platform::isTerminal(1) ? batch::Format::Table : batch::Format::Csv);
  const batch::FormatRow& formatRow = batch::formatRow(format);
  if (!command.standalone && formatRow.binary && !toFile && platform::isTerminal(1))
    return usageError("a " + batch::formatNames([](const batch::FormatRow& row) { return row.binary; }) +
                      " file is not for a terminal: give -o FILE or redirect the output");
  platform::PathPlace place;
  platform::FileReplacement file;
  platform::InPlaceFile direct;
  if (toFile) {
    platform::FileError error = platform::FileError::None;
    if (inPlace) {
      error = direct.open(options.outputPath, platform::recordedStopSignal);
      if (error == platform::FileError::Interrupted) return program::exitStatusOfSignal(platform::recordedStopSignal());
      if (error == platform::FileError::None && formatRow.binary && direct.isTerminal())
        return usageError("a sav or dta file is not for a terminal: give -o FILE or redirect the output");
    } else {
      error = platform::placeOfPath(options.outputPath, place);
      if (error == platform::FileError::None) error = file.begin(place.directory, place.name);
    }
    if (error != platform::FileError::None) {
      diagnostics.fail({options.outputPath, 0, batch::fileErrorText(error)});
      return diagnostics.exitStatus();
    }
  }
  batch::BufferedOutput output(outputSink(toFile, inPlace, direct, file));
  // A file that replaces another is written by a thread of its own while the
  // next blocks are made (its faults show at the next subject). Standard output
  // and a file written in place are written here, so that a reader that goes
  // away ends the run at the write that found it.
  if (toFile && !inPlace) output.writeBehind();

  batch::FormatSettings settings = batch::formatSettings(options, norms);
  // A kept column named like a computed one is renamed: the computed name never changes.
  if (const std::string renamed = batch::keptRenameWarning(batch::nameKeptColumns(settings));
      !renamed.empty() && options.command == batch::Command::Score)
    diagnostics.warn("--keep", renamed);
  // A share written as a proportion (0.8 for 80 %) is a percentage of almost nothing.
  if (const double percent = options.rules.minAnsweredPercent; percent > 0 && percent < 1 && !command.standalone) {
    const std::string given = core::shortestNumber(static_cast<float>(percent));
    diagnostics.warn("--min-answered", given + " is a percentage, " + given + " % of the items; for a share of " + given +
                                           " write --min-answered=" + core::shortestNumber(static_cast<float>(percent * 100)));
  }
  const std::unique_ptr<batch::ScoreWriter> writer = batch::makeWriter(format, key, settings, output);
  batch::RunContext context{options, files, key, norms, *writer, formatRow, settings, output, diagnostics};
  const int status = diagnostics.exitStatus(command.run(context));
  if (const int signal = platform::recordedStopSignal(); signal != 0) return program::exitStatusOfSignal(signal);
  // A command that could not read its files, or that writes nothing when it failed, writes nothing.
  if (status == program::EXIT_USAGE || (status != program::EXIT_OK && !command.writesWhenFailed)) return status;

  const std::string target = toFile ? batch::terminalText(options.outputPath) : "standard output";
  // A run that scored no subject keeps an earlier result: the file is left as it was.
  if (toFile && !inPlace && context.subjectsWritten == std::size_t{0}) {
    writeError(target + ": no subject scored: " +
               (platform::identityOf(options.outputPath) ? "the file is left as it was" : "no file written"));
    return status;
  }
  batch::OutputFault fault = output.flush();
  if (const int signal = platform::recordedStopSignal(); signal != 0) return program::exitStatusOfSignal(signal);
  if (toFile && !inPlace && !fault.any())
    if (const platform::FileError error = file.commit(); error != platform::FileError::None)
      fault = {batch::outputErrorText(error)};
  if (fault.any()) return outputFailed(fault, target, toFile && !inPlace);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const textio::TerminationRequest&) {
    // A read cut short by a signal; the output file in the making went with the unwinding.
    return program::exitStatusOfSignal(platform::recordedStopSignal());
  } catch (const std::bad_alloc&) {
    writeError("out of memory");
    return program::EXIT_FAILED;
  }
}
