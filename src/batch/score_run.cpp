/*
 * Runs the commands that score, compare and verify response files and tables. A Scoring object
 * carries the state of one run: sources are read into raw sheets, checked, scored, given norms
 * where there are any, formatted and passed to the buffered output, while a bad subject is
 * reported and marks the run as failed without stopping the others. Tables and directories are
 * judged as a whole for their answer coding, so their subjects are held back until that is
 * settled. Binary formats are spooled and written at the end. loadNorms must come before runs that
 * use norms, since Scoring only refers to what it loaded.
 */
#include "batch/score_run.h"

#include "batch/compare.h"
#include "batch/caseness.h"
#include "batch/csv_reader.h"
#include "batch/read_ahead.h"
#include "batch/stat_output.h"
#include "batch/table_coding.h"
#include "batch/table_scan.h"
#include "batch/response_reader.h"
#include "batch/text.h"
#include "batch/verify.h"
#include "platform/directory.h"
#include "textio/failure.h"
#include "textio/file_failures.h"

namespace batch {

namespace {

// The level at which a write empties the buffer to the sink; a block can be larger, since a
// subject's text is not split.
constexpr std::size_t OUTPUT_BLOCK = 64 * 1024;
constexpr const char* STANDARD_INPUT = "-";
// The rows (or files) held while a table's (or directory's) coding is not settled.
constexpr std::size_t HOLD_LIMIT = 4096;

// "in/a.txt" gives "a.txt"; a path that ends in a slash gives an empty name.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& directory, const std::string& name) {
  return !directory.empty() && directory.back() == '/' ? directory + name : directory + "/" + name;
}

/// The state of one scoring run.
struct Scoring {
  // The reference members are borrowed: the options, output, message function and loaded norms
  // must outlive this object.
  const Options& options;
  Format format;
  RunFiles files;
  BufferedOutput& output;
  const std::function<void(std::string_view)>& message;
  const std::optional<NormTable>& norms;
  const std::optional<NormGroups>& groups;
  ScoringKey key = loadScoringKey();
  FormatSettings settings;
  // Set by fail() and not reset, so one bad subject decides the exit status of the whole run.
  bool failed = false;
  std::string subjectText;  // one subject's output, its room kept from subject to subject
  std::unique_ptr<StatScoresOutput> statOutput;  // sav and dta: spooled, written at the end
  // The first error of the spooled output; once set, score() drops further subjects, so the error
  // is reported once and not per subject.
  std::string outputError;
  std::size_t controlsReplaced = 0;

  // Only the source is made fit for the terminal here; callers pass pieces of input in text
  // through excerpt() or terminalText() themselves.
  void report(const std::string& source, const std::string& text) { message(terminalText(source) + ": " + text); }
  void fail(const std::string& source, const std::string& text) {
    report(source, text);
    failed = true;
  }

  // Checks and scores one subject's raw answers; empty when they fail the check.
  std::optional<SubjectScores> scoreChecked(core::ScoreSheet& sheet, const std::string& subject,
                                            const std::string& source, const std::string& where,
                                            const std::string* group = nullptr) {
    // The check comes before any scoring, so a sheet with a bad value yields no partial scores;
    // all its bad values go into one message.
    const std::vector<BadValue> bad = checkAnswers(sheet, options.coding);
    if (!bad.empty()) {
      fail(where, "subject " + excerpt(subject) + ": " + badValuesMessage(bad, options.coding));
      return std::nullopt;
    }
    const NormTable* normTable = norms ? &*norms : nullptr;
    // Groups replace the single table: a subject whose group is absent from the norms file is
    // refused, not scored without T-scores, so no row silently lacks them.
    if (groups) {
      // --group-by: the subject's own group; a response file has none.
      normTable = group != nullptr ? groups->find(*group) : nullptr;
      if (normTable == nullptr) {
        fail(where, "subject " + excerpt(subject) + ": " +
                        (group != nullptr ? "no norms for the group \"" + terminalText(trimmedField(*group)) + "\" in " +
                                                terminalText(options.normsPath)
                                          : std::string("no --group-by column: a response file names no norm group")) +
                        "; not scored");
        return std::nullopt;
      }
    }
    SubjectScores scores = scoreSubject(sheet, key, options.rules);
    scores.subject = subject;
    scores.source = source;
    // The norms are applied before the case decision, because that decision compares T-scores with
    // the threshold. Without norms caseness is left as scoreSubject gave it.
    if (normTable != nullptr) {
      applyNorms(scores, *normTable);
      scores.normGroup = normTable->group;
      scores.caseness = isCase(scores, options.caseT);
    }
    return scores;
  }

  // Checks and scores one subject's raw answers and writes its scores.
  void score(core::ScoreSheet& sheet, const std::string& subject, const std::string& source,
             const std::string& where, const std::vector<std::string>* kept = nullptr,
             const std::string* group = nullptr) {
    std::optional<SubjectScores> scores = scoreChecked(sheet, subject, source, where, group);
    if (!scores) return;
    if (kept != nullptr) scores->kept = *kept;
    // Sav and dta subjects go to the spool, not to output; runScoring writes them out through
    // finish() after the last source.
    if (statOutput) {
      if (!outputError.empty()) return;
      outputError = statOutput->add(*scores);
      if (!outputError.empty()) fail(where, outputError);
      return;
    }
    // Clearing keeps the string's room, so a long table does not allocate anew for each subject.
    subjectText.clear();
    controlsReplaced += appendSubject(subjectText, format, *scores, key, settings);
    output.write(subjectText);
  }

  // Reads one response file; empty when it cannot be read (reported).
  std::optional<core::ScoreSheet> readFile(const std::string& path) {
    // The path "-" picks the standard input reader; the overload below does the work for either
    // reader.
    return readFile(path, path == STANDARD_INPUT ? files.standardInput : files.host);
  }
  std::optional<core::ScoreSheet> readFile(const std::string& path, platform::FileReader& fs) {
    const bool standardInput = path == STANDARD_INPUT;
    SheetReading reading = readResponseFile(fs, path);
    const std::string shown = standardInput ? "standard input" : path;
    // Warnings go out even when the file then fails, and they leave the exit status alone.
    for (const std::string& warning : reading.warnings) report(shown, "warning: " + warning);
    if (!reading.error.empty()) {
      fail(shown, reading.error);
      return std::nullopt;
    }
    // The answers are still raw here: scoreChecked() has yet to check them against the coding, and
    // runVerify compares them as they are.
    return reading.sheet;
  }

  void scoreFile(const std::string& path, const std::string& subject) {
    if (std::optional<core::ScoreSheet> sheet = readFile(path))
      score(*sheet, subject, path, path == STANDARD_INPUT ? "standard input" : path);
  }

  // One file of a directory, read and held until the directory's coding is settled.
  struct HeldFile {
    // The name becomes the subject, while the path is the source and the place named in messages.
    std::string name;
    std::string path;
    SheetReading reading;
    bool leadsOutside = false;  // a link out of the directory, not followed
  };

  // Hands on a file of a directory: its warnings, its error or its scores.
  void passFile(HeldFile& file) {
    // A link that is not followed has an empty reading, so it must be turned away before the
    // reading is looked at. It is a warning and does not fail the run.
    if (file.leadsOutside) {
      report(file.path, "warning: a link that leads out of the directory, not followed (--follow-links follows it)");
      return;
    }
    for (const std::string& warning : file.reading.warnings) report(file.path, "warning: " + warning);
    if (!file.reading.error.empty()) fail(file.path, file.reading.error);
    else score(file.reading.sheet, file.name, file.path, file.path);
  }

  // Reads a directory's files, in order, and hands each on; returns false when
  // it stopped because the hold would grow past its limit.
  void readDirectory(const std::string& path, const std::function<bool(HeldFile&)>& each) {
    // The files are read ahead in a second thread, and read here, with the
    // program's reader, from the bytes read ahead.
    DirectoryReadAhead ahead(path, options.followLinks);
    while (!output.failed()) {
      std::optional<FileAhead> file = ahead.next();
      if (!file) break;
      HeldFile held{file->name, joinPath(path, file->name), {}, file->leadsOutside};
      if (!held.leadsOutside) {
        // Serves the bytes read ahead under the path that readResponseFile opens, with the host's
        // reader behind it.
        ReadAheadFiles served(files.host, *file, held.path);
        held.reading = readResponseFile(served, held.path);
      }
      // A stop asked for by the callback also skips the listing error below; the pass that
      // scoreDirectory then starts reports it if it occurs again.
      if (!each(held)) return;
    }
    if (output.failed()) return;
    // Reported after the files, so those listed before the error are still handed on.
    if (const platform::FileError error = ahead.listingError(); error != platform::FileError::None)
      fail(path, fileErrorText(error));
  }

  // A directory is judged as a whole, as a table is: its files are held until
  // its coding is settled, and read a second time past the hold's limit.
  void scoreDirectory(const std::string& path) {
    CodingEvidence evidence;
    std::vector<HeldFile> held;
    bool settled = false, overflowed = false;
    readDirectory(path, [&](HeldFile& file) {
      // Once settled, files are scored as they are read, with no more holding.
      if (settled) {
        passFile(file);
        return true;
      }
      // Only files that were read add evidence; the others are held too, so that their messages
      // come out in the directory's order. The evidence is taken before the file is moved into the
      // hold below.
      if (!file.leadsOutside && file.reading.error.empty()) evidence.add(file.reading.sheet, file.path);
      if (!overflowed) {
        // File 4097 empties the hold and sets overflowed. From then on files only add evidence,
        // which bounds the memory.
        if (held.size() < HOLD_LIMIT) held.push_back(std::move(file));
        else overflowed = true, held.clear();
      }
      if (codingSettled(evidence, options.coding)) {
        // The held files are gone, so scoring from here would lose the earlier ones. settled stays
        // false, which leads on to the second pass below.
        if (overflowed) return false;  // read again from the start
        settled = true;
        // The held files, the current one among them, go out before any later file, which keeps
        // the order.
        for (HeldFile& h : held) passFile(h);
        held.clear();
      }
      return true;
    });
    // Settled means that the first pass has already handed everything on.
    if (settled) return;
    // Reached when the evidence never settled or the hold overflowed. A refusal covers the whole
    // directory: none of its files has been scored yet, so none is.
    if (const std::optional<std::string> refusal = codingRefusal(evidence, options.coding)) {
      fail(path, *refusal);
      return;
    }
    // A small directory that stayed unsettled but is not refused is scored from the hold, without
    // a second read.
    if (!overflowed) {
      for (HeldFile& h : held) passFile(h);
      return;
    }
    // The first pass handed nothing on after an overflow, so starting over scores no file twice.
    readDirectory(path, [&](HeldFile& file) {
      passFile(file);
      return true;
    });
  }

  void scoreOperand(const std::string& path) {
    // "-" is tested first, so it is not looked up as a path.
    if (path != STANDARD_INPUT && platform::pathKind(path) == platform::PathKind::Directory) {
      scoreDirectory(path);
      return;
    }
    scoreFile(path, path == STANDARD_INPUT ? std::string(STANDARD_INPUT) : baseName(path));
  }

  void scoreTable(const Source& source) {
    const bool standardInput = source.path == STANDARD_INPUT;
    platform::FileReader& fs = standardInput ? files.standardInput : files.host;
    const std::string shown = standardInput ? "standard input" : source.path;
    // Carries what the scan needs to hold rows back until the coding is settled; for a file the
    // hold ends at 4096 rows.
    TableReading reading{options.columns, options.missing, options.coding, HOLD_LIMIT};
    // Standard input cannot be read twice: its rows are held whatever their number.
    if (standardInput) reading.holdLimit = static_cast<std::size_t>(-1);
    const TableSpec spec = tableSpecOf(source.path, source.byExtension, options.delimiter);
    // Lives outside the callback so that its storage is reused from row to row.
    std::string where;
    TableScanEvents events{
        [&](const TableSubject& row) {
          if (output.failed()) return;  // nothing more can be written
          where = source.path + ":" + std::to_string(row.line);
          // A row with an error of its own is reported and skipped; the rows after it are still
          // scored.
          if (!row.row.error.empty()) {
            fail(where, "subject " + excerpt(row.row.subject) + ": " + row.row.error);
            return;
          }
          // A copy, because the row is const and score() takes a sheet it may change.
          core::ScoreSheet sheet = row.row.sheet;
          // "data.csv:12" serves both as the subject's source in the output and as the place in
          // messages. The group is passed only with --group-by, so a null pointer means that no
          // column was asked for.
          score(sheet, row.row.subject, where, where, &row.kept, groups ? &row.group : nullptr);
        },
        [&](long line, const std::string& text) {
          fail(line > 0 ? source.path + ":" + std::to_string(line) : shown, text);
        }};
    scanTable(fs, spec, reading, events);
  }
};

}  // namespace

void BufferedOutput::write(std::string_view bytes) {
  // After a fault the bytes are dropped, so callers may go on writing; they ask failed() where
  // stopping early saves work.
  if (fault_.any()) return;
  buffer_.append(bytes);
  // The last part of the output stays in the buffer below this size until flush() is called, and
  // only that call's result tells whether it was written.
  if (buffer_.size() >= OUTPUT_BLOCK) flush();
}

OutputFault BufferedOutput::flush() {
  // The first fault is kept and the sink is not called again after it, so no later block can
  // follow a gap in the output.
  if (!buffer_.empty() && !fault_.any()) fault_ = sink_(buffer_);
  buffer_.clear();
  return fault_;
}

std::string outputErrorText(platform::FileError error) {
  switch (error) {
    // These two causes get wording of their own for writes; the rest share the text used for
    // reading.
    case platform::FileError::NoSpace: return "no space left on the device";
    case platform::FileError::DeviceError: return "input/output error of the device";
    default: return fileErrorText(error);
  }
}

// The blocks of an open file for a reader; a signal that asks the program to stop ends the run.
CsvReader::BlockSource stoppingSource(platform::FileReader& fs, platform::FileHandle handle) {
  // The handle is copied but the reader is held by reference: fs must outlive the returned source,
  // and the file must stay open while it is used.
  return [&fs, handle](char* buffer, std::size_t size) {
    const platform::BlockRead block = fs.read(handle, buffer, size);
    // Thrown through the CSV reader, so that a stop request is not mistaken for a read error or
    // the end of the file. Other errors travel in the block.
    if (block.error == platform::FileError::Interrupted) throw textio::TerminationRequest{block.signal};
    return block;
  };
}

std::string fileErrorText(platform::FileError error) {
  if (error == platform::FileError::None) return "no error";
  return std::string(textio::failureText(textio::fileFailure(error, textio::FileOperation::Any)));
}

namespace {

Scoring startScoring(const Options& options, Format format, RunFiles files, const NormsLoad& norms,
                     BufferedOutput& output, const std::function<void(std::string_view)>& message) {
  // The values follow the order of Scoring's members; a member added there needs its place here
  // too.
  Scoring scoring{options, format, files, output, message, norms.norms, norms.groups, loadScoringKey(),
                  FormatSettings{}, false, {}, {}, {}, 0};
  scoring.settings.withT = norms.norms.has_value() || norms.groups.has_value();
  // With a group per subject there is no common name; scoreChecked() puts the group into each
  // subject's scores.
  if (norms.norms) scoring.settings.normGroup = norms.norms->group;
  scoring.settings.keptNames = options.columns.keep;
  scoring.settings.caseT = options.caseT;
  // Comes after the settings are filled in, because the spooled output is built from them.
  if (isBinaryFormat(format))
    scoring.statOutput = std::make_unique<StatScoresOutput>(format == Format::Sav ? StatFormat::Sav : StatFormat::Dta,
                                                            scoring.key, scoring.settings);
  return scoring;
}

std::string subjectOf(const std::string& path) {
  return path == STANDARD_INPUT ? std::string(STANDARD_INPUT) : baseName(path);
}

}  // namespace

int runCompare(const Options& options, Format format, RunFiles files, const NormsLoad& norms,
               BufferedOutput& output, const std::function<void(std::string_view)>& message) {
  Scoring scoring = startScoring(options, format, files, norms, output, message);
  std::vector<SubjectScores> administrations;
  for (const Source& source : options.sources) {
    std::optional<core::ScoreSheet> sheet = scoring.readFile(source.path);
    // Goes on after a file that cannot be read, so one run reports the faults of all the files.
    if (!sheet) continue;
    const std::string shown = source.path == STANDARD_INPUT ? "standard input" : source.path;
    if (std::optional<SubjectScores> scores = scoring.scoreChecked(*sheet, subjectOf(source.path), source.path, shown))
      administrations.push_back(*scores);
  }
  // A single failed administration stops the comparison, since changes worked out over a gap would
  // pair the wrong administrations.
  if (scoring.failed) {
    message("nothing compared: every administration must be read and scored");
    return EXIT_SOME_FAILED;
  }
  output.write(formatProgress(format, compareAdministrations(administrations, scoring.key, ChangeNorms{norms.norms, {}, {}}),
                                scoring.settings));
  return EXIT_ALL_SCORED;
}

int runVerify(const Options& options, Format format, RunFiles files, BufferedOutput& output,
              const std::function<void(std::string_view)>& message) {
  // Verifying compares answers only, so no norms are loaded; this empty set must live as long as
  // scoring, which refers to it.
  const NormsLoad none;
  Scoring scoring = startScoring(options, format, files, none, output, message);
  std::vector<core::ScoreSheet> entries;
  for (const Source& source : options.sources)
    if (std::optional<core::ScoreSheet> sheet = scoring.readFile(source.path)) entries.push_back(*sheet);
  // Anything but two readable entries ends here with status 2; a file that could not be read has
  // been reported by readFile().
  if (entries.size() != 2) return EXIT_USAGE;
  const std::vector<ItemDifference> differences = differingItems(entries[0], entries[1]);
  // HTML is written as the plain table here. The entries are compared as read, without the coding
  // check.
  output.write(formatDifferences(format == Format::Html ? Format::Table : format, differences,
                                 options.sources[0].path, options.sources[1].path));
  // Differing entries give status 1, the same value as a failed subject in a scoring run.
  return differences.empty() ? EXIT_ALL_SCORED : EXIT_SOME_FAILED;
}

NormsLoad loadNorms(const Options& options, RunFiles files) {
  NormsLoad load;
  // No norms asked for: both results stay empty and so does the error, which callers must tell
  // from a failed load.
  if (options.normsPath.empty()) return load;
  const bool standardInput = options.normsPath == STANDARD_INPUT;
  platform::FileReader& fs = standardInput ? files.standardInput : files.host;
  const std::string shown = terminalText(standardInput ? "standard input" : options.normsPath);
  if (!options.columns.groupColumn.empty()) {
    // Every group of the file, each checked as --group checks one.
    std::string bytes;
    bool tooLong = false;
    // The read is bounded, and an overlong file is flagged apart from host errors because it has a
    // message of its own.
    if (const platform::FileError error = readWholeFile(fs, options.normsPath, NORMS_FILE_LIMIT, bytes, tooLong);
        error != platform::FileError::None) {
      load.error = shown + ": " + fileErrorText(error);
      return load;
    }
    if (tooLong) {
      load.error = shown + ": longer than 1 MiB: not a norms file";
      return load;
    }
    NormGroupsReading reading = readNormGroups(bytes);
    if (!reading.groups) {
      // The line is named only when the reading knows it: "norms.csv:3: ..." against "norms.csv:
      // ...".
      load.error = shown + (reading.line > 0 ? ":" + std::to_string(reading.line) : "") + ": " + reading.error;
      return load;
    }
    load.groups = std::move(reading.groups);
    return load;
  }
  // A single group is read through the CSV reader block by block, so the file is not held whole.
  const platform::Opened opened = fs.openForReading(options.normsPath);
  if (opened.error != platform::FileError::None) {
    load.error = shown + ": " + fileErrorText(opened.error);
    return load;
  }
  CsvReader reader(stoppingSource(fs, opened.handle));
  NormsReading reading = readNorms(reader, options.normGroup);
  // The table is complete by now, so the file is closed before the result is judged and both
  // outcomes below leave it closed.
  fs.close(opened.handle);
  if (!reading.table) {
    load.error = shown + (reading.line > 0 ? ":" + std::to_string(reading.line) : "") + ": " + reading.error;
    return load;
  }
  load.norms = reading.table;
  return load;
}

int runScoring(const Options& options, Format format, RunFiles files, const NormsLoad& norms,
               BufferedOutput& output, const std::function<void(std::string_view)>& message) {
  Scoring scoring = startScoring(options, format, files, norms, output, message);
  // The format's opening text goes out even if no subject is scored later.
  output.write(formatBegin(format, scoring.key, scoring.settings));
  for (const Source& source : options.sources) {
    if (output.failed()) break;  // nothing more can be written
    if (source.table) scoring.scoreTable(source);
    else scoring.scoreOperand(source.path);
  }
  if (scoring.statOutput) {
    // The callback reports success whatever happens, because BufferedOutput remembers a fault
    // itself and drops what follows.
    const std::string error = scoring.statOutput->finish([&](std::string_view bytes) {
      output.write(bytes);
      return true;
    });
    if (!error.empty()) {
      message(error);
      return EXIT_SOME_FAILED;
    }
  }
  output.write(formatEnd(format, scoring.settings));
  // One warning with the total at the end, in place of one for each replaced character.
  if (scoring.controlsReplaced > 0)
    scoring.report(options.outputPath.empty() ? "standard output" : options.outputPath,
                   "warning: " + std::to_string(scoring.controlsReplaced) + " control character" +
                       (scoring.controlsReplaced == 1 ? "" : "s") + " of the CSV's text fields replaced by U+FFFD");
  // Status 1 can go with usable output: the subjects that passed have been written.
  return scoring.failed ? EXIT_SOME_FAILED : EXIT_ALL_SCORED;
}

std::string outputClash(const Options& options) {
  if (options.outputPath.empty()) return {};
  // Files are compared by identity and not by name, so another spelling of the path or a link to
  // the same file is found too. An empty result means no clash.
  const std::optional<platform::FileIdentity> output = platform::identityOf(options.outputPath);
  if (!output) return {};  // a new file: nothing reads it
  std::vector<std::string> inputs;
  for (const Source& source : options.sources) inputs.push_back(source.path);
  // The norms file counts as an input, since writing the output over it would destroy it as well.
  if (!options.normsPath.empty()) inputs.push_back(options.normsPath);
  for (const std::string& input : inputs) {
    const bool standardInput = input == STANDARD_INPUT;
    // Standard input has no path, so descriptor 0 is asked; this catches a file redirected into
    // the program and also named as output.
    const std::optional<platform::FileIdentity> identity =
        standardInput ? platform::identityOfDescriptor(0) : platform::identityOf(input);
    // An input that cannot be identified is passed over here; reading it later reports what is
    // wrong.
    if (!identity) continue;
    const std::string named = standardInput ? "standard input" : "'" + terminalText(input) + "'";
    if (output->sameFileAs(*identity))
      return "the output '" + terminalText(options.outputPath) + "' is the same file as the input " + named;
    // An output inside an input directory could be taken for a response file. Outputs with a
    // hidden name are exempt from this test.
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
    // Pads the short name to six columns; a longer one would make the unsigned difference wrap, so
    // short names must stay within six characters.
    std::string line = std::string(SCALE_SHORT_NAMES[i]) + std::string(6 - std::string(SCALE_SHORT_NAMES[i]).size(), ' ');
    // Names fill 27 columns, and one that is as long or longer still gets a single blank before
    // the count.
    line += key.names[i] + std::string(key.names[i].size() < 27 ? 27 - key.names[i].size() : 1, ' ');
    // Aligns counts of one and two digits: 9 is written as " 9 items:" and 12 as "12 items:".
    line += (key.items[i].size() < 10 ? " " : "") + std::to_string(key.items[i].size()) + " items:";
    for (int item : key.items[i]) line += " " + std::to_string(item);
    text += line + "\n";
  }
  return text;
}

}  // namespace batch
