#include "batch/score_run.h"

#include "batch/compare.h"
#include "batch/csv_reader.h"
#include "batch/read_ahead.h"
#include "batch/response_reader.h"
#include "batch/text.h"
#include "batch/verify.h"
#include "platform/directory.h"
#include "textio/failure.h"
#include "textio/file_failures.h"

namespace batch {

namespace {

constexpr std::size_t OUTPUT_BLOCK = 64 * 1024;
constexpr const char* STANDARD_INPUT = "-";

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& directory, const std::string& name) {
  return !directory.empty() && directory.back() == '/' ? directory + name : directory + "/" + name;
}

/// The blocks of an open file for a reader; a signal that asks the program to stop ends the run.
CsvReader::BlockSource stoppingSource(platform::FileSystem& fs, platform::FileHandle handle) {
  return [&fs, handle](char* buffer, std::size_t size) {
    const platform::BlockRead block = fs.read(handle, buffer, size);
    if (block.error == platform::FileError::Interrupted) throw textio::TerminationRequest{block.signal};
    return block;
  };
}

/// The state of one scoring run.
struct Scoring {
  const Options& options;
  Format format;
  RunFiles files;
  BufferedOutput& output;
  const std::function<void(std::string_view)>& message;
  const std::optional<NormTable>& norms;
  ScoringKey key = loadScoringKey();
  FormatSettings settings;
  bool failed = false;
  std::string subjectText;  // one subject's output, its room kept from subject to subject
  std::size_t controlsReplaced = 0;

  void report(const std::string& source, const std::string& text) { message(terminalText(source) + ": " + text); }
  void fail(const std::string& source, const std::string& text) {
    report(source, text);
    failed = true;
  }

  // Checks and scores one subject's raw answers; empty when they fail the check.
  std::optional<SubjectScores> scoreChecked(core::ScoreSheet& sheet, const std::string& subject,
                                            const std::string& source, const std::string& where) {
    const std::vector<BadValue> bad = checkAnswers(sheet, options.coding);
    if (!bad.empty()) {
      fail(where, "subject " + excerpt(subject) + ": " + badValuesMessage(bad, options.coding));
      return std::nullopt;
    }
    SubjectScores scores = scoreSubject(sheet, key, options.rules);
    scores.subject = subject;
    scores.source = source;
    if (norms) applyNorms(scores, *norms);
    return scores;
  }

  // Checks and scores one subject's raw answers and writes its scores.
  void score(core::ScoreSheet& sheet, const std::string& subject, const std::string& source,
             const std::string& where) {
    if (std::optional<SubjectScores> scores = scoreChecked(sheet, subject, source, where)) {
      subjectText.clear();
      controlsReplaced += appendSubject(subjectText, format, *scores, key, settings);
      output.write(subjectText);
    }
  }

  // Reads one response file; empty when it cannot be read (reported).
  std::optional<core::ScoreSheet> readFile(const std::string& path) {
    return readFile(path, path == STANDARD_INPUT ? files.standardInput : files.host);
  }
  std::optional<core::ScoreSheet> readFile(const std::string& path, platform::FileSystem& fs) {
    const bool standardInput = path == STANDARD_INPUT;
    SheetReading reading = readResponseFile(fs, path);
    const std::string shown = standardInput ? "standard input" : path;
    for (const std::string& warning : reading.warnings) report(shown, "warning: " + warning);
    if (!reading.error.empty()) {
      fail(shown, reading.error);
      return std::nullopt;
    }
    return reading.sheet;
  }

  void scoreFile(const std::string& path, const std::string& subject) {
    if (std::optional<core::ScoreSheet> sheet = readFile(path))
      score(*sheet, subject, path, path == STANDARD_INPUT ? "standard input" : path);
  }

  void scoreOperand(const std::string& path) {
    if (path != STANDARD_INPUT && platform::pathKind(path) == platform::PathKind::Directory) {
      // The files are read ahead in a second thread, and read here, with the
      // program's reader, from the bytes read ahead.
      DirectoryReadAhead ahead(path, options.followLinks);
      while (!output.failed()) {
        std::optional<FileAhead> file = ahead.next();
        if (!file) break;
        const std::string filePath = joinPath(path, file->name);
        if (file->leadsOutside) {
          report(filePath, "warning: a link that leads out of the directory, not followed (--follow-links follows it)");
          continue;
        }
        ReadAheadFiles served(files.host, *file, filePath);
        if (std::optional<core::ScoreSheet> sheet = readFile(filePath, served))
          score(*sheet, file->name, filePath, filePath);
      }
      if (output.failed()) return;
      if (const platform::FileError error = ahead.listingError(); error != platform::FileError::None)
        fail(path, fileErrorText(error));
      return;
    }
    scoreFile(path, path == STANDARD_INPUT ? std::string(STANDARD_INPUT) : baseName(path));
  }

  void scoreTable(const std::string& path) {
    const bool standardInput = path == STANDARD_INPUT;
    platform::FileSystem& fs = standardInput ? files.standardInput : files.host;
    const std::string shown = standardInput ? "standard input" : path;
    const platform::Opened opened = fs.openForReading(path);
    if (opened.error != platform::FileError::None) {
      fail(shown, opened.error == platform::FileError::NotFound ? "File not found" : fileErrorText(opened.error));
      return;
    }
    CsvReader reader(stoppingSource(fs, opened.handle));
    std::vector<std::string> fields;
    std::optional<TableLayout> layout;
    while (!output.failed()) {
      const CsvReader::Status status = reader.next(fields);
      const std::string where = path + ":" + std::to_string(reader.line());
      if (status == CsvReader::Status::End) {
        if (!layout) fail(shown, "the table is empty: no header row");
        break;
      }
      if (status == CsvReader::Status::ReadError) {
        fail(where, fileErrorText(reader.readError()));
        break;
      }
      if (status == CsvReader::Status::Malformed || status == CsvReader::Status::Broken) {
        if (!layout) {
          fail(where, "the header row is not valid CSV: " + reader.problem() + "; table not read");
          break;
        }
        if (status == CsvReader::Status::Broken) {
          fail(where, "not valid CSV: " + reader.problem() + "; this row and the rest of the table not read");
          break;
        }
        fail(where, "not valid CSV: " + reader.problem() + "; not scored");
        continue;
      }
      if (!layout) {
        LayoutReading reading = readTableLayout(fields);
        if (!reading.layout) {
          fail(shown, reading.error);
          break;
        }
        layout = reading.layout;
        continue;
      }
      if (fields.size() == 1 && fields[0].empty()) continue;  // an empty line
      RowReading row = readTableRow(*layout, fields, options.missing);
      if (!row.error.empty()) {
        fail(where, "subject " + excerpt(row.subject) + ": " + row.error);
        continue;
      }
      score(row.sheet, row.subject, where, where);
    }
    fs.close(opened.handle);
  }
};

}  // namespace

void BufferedOutput::write(std::string_view bytes) {
  if (fault_.any()) return;
  buffer_.append(bytes);
  if (buffer_.size() >= OUTPUT_BLOCK) flush();
}

OutputFault BufferedOutput::flush() {
  if (!buffer_.empty() && !fault_.any()) fault_ = sink_(buffer_);
  buffer_.clear();
  return fault_;
}

std::string outputErrorText(platform::FileError error) {
  switch (error) {
    case platform::FileError::NoSpace: return "no space left on the device";
    case platform::FileError::DeviceError: return "input/output error of the device";
    default: return fileErrorText(error);
  }
}

std::string fileErrorText(platform::FileError error) {
  if (error == platform::FileError::None) return "no error";
  return std::string(textio::failureText(textio::fileFailure(error, textio::FileOperation::Any)));
}

namespace {

Scoring startScoring(const Options& options, Format format, RunFiles files, const std::optional<NormTable>& norms,
                     BufferedOutput& output, const std::function<void(std::string_view)>& message) {
  Scoring scoring{options, format, files, output, message, norms, loadScoringKey(), FormatSettings{}, false, {}, 0};
  scoring.settings.withT = norms.has_value();
  if (norms) scoring.settings.normGroup = norms->group;
  return scoring;
}

std::string subjectOf(const std::string& path) {
  return path == STANDARD_INPUT ? std::string(STANDARD_INPUT) : baseName(path);
}

}  // namespace

int runCompare(const Options& options, Format format, RunFiles files, const std::optional<NormTable>& norms,
               BufferedOutput& output, const std::function<void(std::string_view)>& message) {
  Scoring scoring = startScoring(options, format, files, norms, output, message);
  std::vector<SubjectScores> administrations;
  for (const Source& source : options.sources) {
    std::optional<core::ScoreSheet> sheet = scoring.readFile(source.path);
    if (!sheet) continue;
    const std::string shown = source.path == STANDARD_INPUT ? "standard input" : source.path;
    if (std::optional<SubjectScores> scores = scoring.scoreChecked(*sheet, subjectOf(source.path), source.path, shown))
      administrations.push_back(*scores);
  }
  if (scoring.failed) {
    message("nothing compared: every administration must be read and scored");
    return EXIT_SOME_FAILED;
  }
  output.write(formatProgress(format, compareAdministrations(administrations, scoring.key, ChangeNorms{norms, {}, {}}),
                                scoring.settings));
  return EXIT_ALL_SCORED;
}

int runVerify(const Options& options, Format format, RunFiles files, BufferedOutput& output,
              const std::function<void(std::string_view)>& message) {
  const std::optional<NormTable> none;
  Scoring scoring = startScoring(options, format, files, none, output, message);
  std::vector<core::ScoreSheet> entries;
  for (const Source& source : options.sources)
    if (std::optional<core::ScoreSheet> sheet = scoring.readFile(source.path)) entries.push_back(*sheet);
  if (entries.size() != 2) return EXIT_USAGE;
  const std::vector<ItemDifference> differences = differingItems(entries[0], entries[1]);
  output.write(formatDifferences(format == Format::Html ? Format::Table : format, differences,
                                 options.sources[0].path, options.sources[1].path));
  return differences.empty() ? EXIT_ALL_SCORED : EXIT_SOME_FAILED;
}

NormsLoad loadNorms(const Options& options, RunFiles files) {
  NormsLoad load;
  if (options.normsPath.empty()) return load;
  const bool standardInput = options.normsPath == STANDARD_INPUT;
  platform::FileSystem& fs = standardInput ? files.standardInput : files.host;
  const std::string shown = terminalText(standardInput ? "standard input" : options.normsPath);
  const platform::Opened opened = fs.openForReading(options.normsPath);
  if (opened.error != platform::FileError::None) {
    load.error = shown + ": " + fileErrorText(opened.error);
    return load;
  }
  CsvReader reader(stoppingSource(fs, opened.handle));
  NormsReading reading = readNorms(reader, options.normGroup);
  fs.close(opened.handle);
  if (!reading.table) {
    load.error = shown + (reading.line > 0 ? ":" + std::to_string(reading.line) : "") + ": " + reading.error;
    return load;
  }
  load.norms = reading.table;
  return load;
}

int runScoring(const Options& options, Format format, RunFiles files, const std::optional<NormTable>& norms,
               BufferedOutput& output, const std::function<void(std::string_view)>& message) {
  Scoring scoring = startScoring(options, format, files, norms, output, message);
  output.write(formatBegin(format, scoring.key, scoring.settings));
  for (const Source& source : options.sources) {
    if (output.failed()) break;  // nothing more can be written
    if (source.table) scoring.scoreTable(source.path);
    else scoring.scoreOperand(source.path);
  }
  output.write(formatEnd(format, scoring.settings));
  if (scoring.controlsReplaced > 0)
    scoring.report(options.outputPath.empty() ? "standard output" : options.outputPath,
                   "warning: " + std::to_string(scoring.controlsReplaced) + " control character" +
                       (scoring.controlsReplaced == 1 ? "" : "s") + " of the CSV's text fields replaced by U+FFFD");
  return scoring.failed ? EXIT_SOME_FAILED : EXIT_ALL_SCORED;
}

std::string outputClash(const Options& options) {
  if (options.outputPath.empty()) return {};
  const std::optional<platform::FileIdentity> output = platform::identityOf(options.outputPath);
  if (!output) return {};  // a new file: nothing reads it
  std::vector<std::string> inputs;
  for (const Source& source : options.sources) inputs.push_back(source.path);
  if (!options.normsPath.empty()) inputs.push_back(options.normsPath);
  for (const std::string& input : inputs) {
    const bool standardInput = input == STANDARD_INPUT;
    const std::optional<platform::FileIdentity> identity =
        standardInput ? platform::identityOfDescriptor(0) : platform::identityOf(input);
    if (!identity) continue;
    const std::string named = standardInput ? "standard input" : "'" + terminalText(input) + "'";
    if (output->sameFileAs(*identity))
      return "the output '" + terminalText(options.outputPath) + "' is the same file as the input " + named;
    if (!standardInput && !output->hiddenName && output->inFolder(*identity) &&
        platform::pathKind(input) == platform::PathKind::Directory)
      return "the output '" + terminalText(options.outputPath) + "' is a file of the directory " + named +
             ", which is read";
  }
  return {};
}

std::string keyText(const ScoringKey& key) {
  std::string text = "The scoring key of scl90: nine subscales and the additional items.\n\n";
  for (int i = 0; i < SCALE_COUNT; ++i) {
    std::string line = std::string(SCALE_SHORT_NAMES[i]) + std::string(6 - std::string(SCALE_SHORT_NAMES[i]).size(), ' ');
    line += key.names[i] + std::string(key.names[i].size() < 27 ? 27 - key.names[i].size() : 1, ' ');
    line += (key.items[i].size() < 10 ? " " : "") + std::to_string(key.items[i].size()) + " items:";
    for (int item : key.items[i]) line += " " + std::to_string(item);
    text += line + "\n";
  }
  return text;
}

}  // namespace batch
