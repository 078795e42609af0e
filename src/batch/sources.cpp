/*
 * Resolves the sources of a run and reads them as one stream of subjects, and also loads the norms
 * and checks the output path against the inputs. The stream holds at most one open directory or
 * table; while one is open, each call to next continues it, and only when it is used up is the
 * next input taken. Failures go to the shared diagnostics and the stream moves on, whereas a
 * signal to stop leaves the reading as an exception.
 */
#include "batch/sources.h"

#include "batch/csv_reader.h"
#include "batch/read_ahead.h"
#include "batch/response_reader.h"
#include "batch/table_source.h"
#include "batch/text.h"
#include "platform/directory.h"
#include "textio/failure.h"

namespace batch {

namespace {

/// The blocks of an open file for a reader; a signal that asks the program to stop ends the run.
CsvReader::BlockSource stoppingSource(platform::FileSystem& fs, platform::FileHandle handle) {
  // fs is captured by reference and the handle by value, so the file system must outlive the
  // returned source, and the handle must stay open while it is used.
  return [&fs, handle](char* buffer, std::size_t size) {
    const platform::BlockRead block = fs.read(handle, buffer, size);
    // Thrown rather than returned, so that a request to stop is not handled as one more unreadable
    // input after which the stream goes on.
    if (block.error == platform::FileError::Interrupted) throw textio::TerminationRequest{block.signal};
    return block;
  };
}

platform::FileSystem& filesOf(const std::string& path, RunFiles files) {
  return path == STANDARD_INPUT ? files.standardInput : files.host;
}

// Reads one response file through fs into subject; false when it cannot be read (reported).
bool readInto(Subject& subject, platform::FileSystem& fs, const std::string& path, Diagnostics& diagnostics) {
  // The sheet and warnings are overwritten even when the reading fails, so the subject is only
  // usable after true. On success the warnings stay in the subject for the caller to report; on
  // failure they are reported here, ahead of the error, because the caller gets no subject to
  // report them from.
  SheetReading reading = readResponseFile(fs, path);
  subject.sheet = reading.sheet;
  subject.warnings = std::move(reading.warnings);
  if (reading.error.empty()) return true;
  reportWarnings(subject, diagnostics);
  diagnostics.fail({sourceName(path), 0, reading.error});
  return false;
}

}  // namespace

std::string sourceName(const std::string& path) { return path == STANDARD_INPUT ? "standard input" : path; }

std::string baseName(const std::string& path) {
  // "data/a.txt" gives "a.txt"; a path without a slash is returned whole, and one that ends in a
  // slash gives an empty name.
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& directory, const std::string& name) {
  return !directory.empty() && directory.back() == '/' ? directory + name : directory + "/" + name;
}

Input resolveInput(const Source& source) {
  // The order matters: a table on "-" must stay a table, and "-" must be recognised before the
  // host is asked about a path of that name.
  if (source.table) return {InputKind::Table, source.path};
  if (source.path == STANDARD_INPUT) return {InputKind::StandardInput, source.path};
  if (platform::pathKind(source.path) == platform::PathKind::Directory) return {InputKind::Directory, source.path};
  return {InputKind::ResponseFile, source.path};
}

void reportWarnings(const Subject& subject, Diagnostics& diagnostics) {
  for (const std::string& warning : subject.warnings) diagnostics.warn(sourceName(subject.source), warning);
}

std::optional<Subject> readResponseSubject(const std::string& path, RunFiles files, Diagnostics& diagnostics) {
  Subject subject;
  subject.source = path;
  subject.name = path == STANDARD_INPUT ? std::string(STANDARD_INPUT) : baseName(path);
  if (!readInto(subject, filesOf(path, files), path, diagnostics)) return std::nullopt;
  return subject;
}

/// A directory being read: its files read ahead in a second thread, and read
/// here, with the program's reader, from the bytes read ahead.
struct SubjectStream::DirectoryReading {
  std::string path;
  DirectoryReadAhead ahead;
  // path is declared before ahead and so is initialised first; it copies the name before the move
  // empties it.
  DirectoryReading(std::string directory, bool followLinks) : path(directory), ahead(std::move(directory), followLinks) {}
};

/// A table being read, row by row.
struct SubjectStream::TableReading {
  std::string path;
  platform::FileSystem& fs;
  platform::FileHandle handle;
  CsvReader reader;
  std::optional<TableLayout> layout;
  std::vector<std::string> fields;
  // Takes over the opened handle, which is closed when this object goes. The reader's source is
  // built from the parameters, and the file system behind them must outlive the table.
  TableReading(std::string table, platform::FileSystem& files, platform::FileHandle opened)
      : path(std::move(table)), fs(files), handle(opened), reader(stoppingSource(files, opened)) {}
  ~TableReading() { fs.close(handle); }
};

SubjectStream::SubjectStream(std::vector<Input> inputs, StreamSettings settings, RunFiles files,
                             Diagnostics& diagnostics)
    : inputs_(std::move(inputs)), settings_(std::move(settings)), files_(files), diagnostics_(diagnostics) {}

// Defined here because destroying the unique_ptr members needs the full DirectoryReading and
// TableReading, which the header only declares.
SubjectStream::~SubjectStream() = default;

bool SubjectStream::next(Subject& subject) {
  // False from nextOfDirectory or nextOfTable means that this step gave no subject, not that the
  // stream is over. The loop then looks again: the same directory or table goes on if it is still
  // open, else the next input is taken.
  for (;;) {
    if (directory_) {
      if (nextOfDirectory(subject)) return true;
      continue;
    }
    if (table_) {
      if (nextOfTable(subject)) return true;
      continue;
    }
    if (next_ == inputs_.size()) return false;
    // Moved on before the input is read, so one that fails is not tried again.
    const Input& input = inputs_[next_++];
    switch (input.kind) {
      case InputKind::Directory:
        directory_ = std::make_unique<DirectoryReading>(input.path, settings_.followLinks);
        break;
      case InputKind::Table: startTable(input); break;
      case InputKind::ResponseFile:
      case InputKind::StandardInput:
        subject.source = input.path;
        subject.name = input.kind == InputKind::StandardInput ? std::string(STANDARD_INPUT) : baseName(input.path);
        if (readInto(subject, filesOf(input.path, files_), input.path, diagnostics_)) return true;
        break;
    }
  }
}

bool SubjectStream::nextOfDirectory(Subject& subject) {
  std::optional<FileAhead> file = directory_->ahead.next();
  if (!file) {
    // An error of the listing is asked for once no file is left, so the files found before it are
    // still read.
    if (const platform::FileError error = directory_->ahead.listingError(); error != platform::FileError::None)
      diagnostics_.fail({directory_->path, 0, fileErrorText(error)});
    directory_.reset();
    return false;
  }
  const std::string filePath = joinPath(directory_->path, file->name);
  // The directory stays open, so the loop in next goes on with the file after this link.
  if (file->leadsOutside) {
    diagnostics_.warn(filePath, "a link that leads out of the directory, not followed (--follow-links follows it)");
    return false;
  }
  ReadAheadFiles served(files_.host, *file, filePath);
  subject.source = filePath;
  subject.name = file->name;
  return readInto(subject, served, filePath, diagnostics_);
}

void SubjectStream::startTable(const Input& input) {
  platform::FileSystem& fs = filesOf(input.path, files_);
  const platform::Opened opened = fs.openForReading(input.path);
  if (opened.error != platform::FileError::None) {
    diagnostics_.fail({sourceName(input.path), 0,
                       opened.error == platform::FileError::NotFound ? "File not found" : fileErrorText(opened.error)});
    return;
  }
  table_ = std::make_unique<TableReading>(input.path, fs, opened.handle);
}

void SubjectStream::endTable() { table_.reset(); }

bool SubjectStream::nextOfTable(Subject& subject) {
  // Refers into table_, so it dangles after endTable; each failure must be reported before the
  // table is ended, as fail uses the table's path.
  TableReading& table = *table_;
  const CsvReader::Status status = table.reader.next(table.fields);
  const long line = table.reader.line();
  auto fail = [&](long at, std::string message) {
    diagnostics_.fail({at > 0 ? table.path : sourceName(table.path), at, std::move(message)});
  };
  switch (status) {
    case CsvReader::Status::End:
      // A table with a header but no rows ends without an error; only one that never gave a header
      // is reported.
      if (!table.layout) fail(0, "the table is empty: no header row");
      endTable();
      return false;
    case CsvReader::Status::ReadError:
      fail(line, fileErrorText(table.reader.readError()));
      endTable();
      return false;
    case CsvReader::Status::Malformed:
    case CsvReader::Status::Broken:
      // Without a header no column is known, so either status ends the table. After it, a
      // malformed row costs only itself, while a broken one ends the table because the rest cannot
      // be read.
      if (!table.layout) {
        fail(line, "the header row is not valid CSV: " + table.reader.problem() + "; table not read");
        endTable();
      } else if (status == CsvReader::Status::Broken) {
        fail(line, "not valid CSV: " + table.reader.problem() + "; this row and the rest of the table not read");
        endTable();
      } else {
        fail(line, "not valid CSV: " + table.reader.problem() + "; not scored");
      }
      return false;
    case CsvReader::Status::Record: break;
  }
  // The first record is the header; it sets the layout for the rows after it and gives no subject
  // itself.
  if (!table.layout) {
    LayoutReading reading = readTableLayout(table.fields);
    if (!reading.layout) {
      fail(0, reading.error);
      endTable();
      return false;
    }
    table.layout = reading.layout;
    return false;
  }
  if (table.fields.size() == 1 && table.fields[0].empty()) return false;  // an empty line
  RowReading row = readTableRow(*table.layout, table.fields, settings_.missing);
  if (!row.error.empty()) {
    fail(line, "subject " + excerpt(row.subject) + ": " + row.error);
    return false;
  }
  subject.source = table.path + ":" + std::to_string(line);
  subject.name = std::move(row.subject);
  subject.sheet = row.sheet;
  // The caller may pass the same subject again, so warnings from an earlier response file must not
  // stick to this row.
  subject.warnings.clear();
  return true;
}

NormsLoad loadNorms(const Options& options, RunFiles files) {
  NormsLoad load;
  // Neither norms nor an error in the result means that no norms were asked for.
  if (options.normsPath.empty()) return load;
  platform::FileSystem& fs = filesOf(options.normsPath, files);
  const std::string shown = sourceName(options.normsPath);
  const platform::Opened opened = fs.openForReading(options.normsPath);
  if (opened.error != platform::FileError::None) {
    load.error = RunError{shown, 0, fileErrorText(opened.error), EXIT_USAGE};
    return load;
  }
  CsvReader reader(stoppingSource(fs, opened.handle));
  NormsReading reading = readNorms(reader, options.normGroup);
  // Closed before the result is looked at, so a failed reading closes the file too.
  fs.close(opened.handle);
  if (!reading.table) {
    load.error = RunError{shown, reading.line, reading.error, EXIT_USAGE};
    return load;
  }
  load.norms = reading.table;
  return load;
}

std::string outputClash(const Options& options) {
  if (options.outputPath.empty()) return {};
  // Files are compared by identity, not by path text, so two spellings of a path or a link to the
  // file still count as the same.
  const std::optional<platform::FileIdentity> output = platform::identityOf(options.outputPath);
  if (!output) return {};  // a new file: nothing reads it
  std::vector<std::string> inputs;
  for (const Source& source : options.sources) inputs.push_back(source.path);
  if (!options.normsPath.empty()) inputs.push_back(options.normsPath);
  for (const std::string& input : inputs) {
    const bool standardInput = input == STANDARD_INPUT;
    // Descriptor 0 is looked at directly, so a file redirected into standard input is also
    // recognised when -o names it.
    const std::optional<platform::FileIdentity> identity =
        standardInput ? platform::identityOfDescriptor(0) : platform::identityOf(input);
    // An input without an identity cannot be matched here and is passed over.
    if (!identity) continue;
    const std::string named = standardInput ? sourceName(input) : "'" + terminalText(input) + "'";
    if (output->sameFileAs(*identity))
      return "the output '" + terminalText(options.outputPath) + "' is the same file as the input " + named;
    // Catches an output directly in an operand directory: with "data" as input, "data/out.csv"
    // clashes once it exists. An output with hiddenName set is exempt.
    if (!standardInput && !output->hiddenName && output->inFolder(*identity) &&
        platform::pathKind(input) == platform::PathKind::Directory)
      return "the output '" + terminalText(options.outputPath) + "' is a file of the directory " + named +
             ", which is read";
  }
  return {};
}

}  // namespace batch
