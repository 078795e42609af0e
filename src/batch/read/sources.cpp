#include "batch/read/sources.h"
#include "batch/read/norms_file.h"

#include "batch/read/content_kind.h"
#include "batch/read/csv_reader.h"
#include "batch/read/read_ahead.h"
#include "batch/read/response_reader.h"
#include "batch/read/scan_ahead.h"
#include "batch/read/table_coding.h"
#include "batch/read/table_input.h"
#include "batch/read/table_notes.h"
#include "batch/read/table_scan.h"
#include "batch/read/table_source.h"
#include "batch/common/text.h"
#include "batch/read/workbook_reader.h"
#include "platform/directory.h"
#include "platform/replace_file.h"
#include "textio/failure.h"

namespace batch {

namespace {

// Reads one response file through fs into subject; false when it cannot be read (reported).
bool readInto(Subject& subject, platform::FileReader& fs, const std::string& path, Diagnostics& diagnostics) {
  SheetReading reading = readResponseFile(fs, path);
  subject.sheet = reading.sheet;
  subject.warnings = std::move(reading.warnings);
  if (reading.error.empty()) return true;
  reportWarnings(subject, diagnostics);
  diagnostics.fail({sourceName(path), 0, reading.error});
  return false;
}

}  // namespace

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& directory, const std::string& name) {
  return !directory.empty() && directory.back() == '/' ? directory + name : directory + "/" + name;
}

namespace {

// An input of a file's kind by its first bytes; a zip archive is a workbook
// when it holds xl/workbook.xml, which its first bytes need not show.
Input inputOfContent(const std::string& path, std::string_view first) {
  ContentLook look = lookAtContent(first);
  if (look.kind == ContentLook::Kind::Refused && first.starts_with("PK\x03\x04") && isWorkbookArchive(path))
    look = {ContentLook::Kind::Table, TableKind::Workbook, {}};
  switch (look.kind) {
    case ContentLook::Kind::Table: return {InputKind::Table, path, false, look.tableKind, {}};
    case ContentLook::Kind::Refused: return {InputKind::Refused, path, false, {}, look.refusal};
    case ContentLook::Kind::ResponseFile: break;
  }
  return {InputKind::ResponseFile, path, false, {}, {}};
}

}  // namespace

Input resolveInput(const Source& source) {
  if (source.table) return {InputKind::Table, source.path, source.byExtension, {}, {}};
  if (isStandardInput(source.path)) return {InputKind::StandardInput, source.path, false, {}, {}};
  if (platform::pathKind(source.path) == platform::PathKind::Directory) return {InputKind::Directory, source.path, false, {}, {}};
  // Only a regular file is looked at: the first bytes of a pipe would be gone. A file that
  // cannot be opened is a response file, whose reading names the failure.
  platform::EntryOpened opened = platform::openFileForReading(source.path, nullptr);
  if (!opened.file.isOpen()) return {InputKind::ResponseFile, source.path, false, {}, {}};
  std::string first(CONTENT_LOOK_BYTES, '\0');
  std::size_t have = 0;
  while (have < first.size()) {
    const platform::BlockRead block = opened.file.read(first.data() + have, first.size() - have);
    if (block.error != platform::FileError::None || block.count == 0) break;
    have += block.count;
  }
  first.resize(have);
  return inputOfContent(source.path, first);
}

void reportWarnings(const Subject& subject, Diagnostics& diagnostics) {
  for (const std::string& warning : subject.warnings) diagnostics.warn(sourceName(subject.source), warning);
}

std::optional<Subject> readResponseSubject(const std::string& path, RunFiles files, Diagnostics& diagnostics) {
  Subject subject;
  subject.source = path;
  subject.name = isStandardInput(path) ? std::string(STANDARD_INPUT) : baseName(path);
  if (!readInto(subject, readerOf(path, files), path, diagnostics)) return std::nullopt;
  if (!isStandardInput(path)) subject.date = platform::modifiedDate(path);
  return subject;
}

namespace {

// The rows (or files) held while a table's (or directory's) coding is not settled.
constexpr std::size_t HOLD_LIMIT = 4096;

// A table file from this size on is read on a second thread while its rows are
// scored: below it, the thread's start costs more than it saves. Standard input
// is read here, so that a wait for its bytes is never a wait between two threads.
constexpr unsigned long long SCAN_AHEAD_FILE_BYTES = 2 * 1024 * 1024;

bool worthScanningAhead(const std::string& path) {
  if (isStandardInput(path)) return false;
  const std::optional<unsigned long long> size = platform::regularFileSize(path);
  return size && *size >= SCAN_AHEAD_FILE_BYTES;
}

// One file of a directory, read and held until the directory's coding is settled.
struct HeldFile {
  std::string name;
  std::string path;
  SheetReading reading;
  bool leadsOutside = false;  // a link out of the directory, not followed
  Input byContent{};  // a table or a refused file by its first bytes; a response file else
  bool responseFile() const { return byContent.kind == InputKind::ResponseFile; }
};

void readTableSubjects(const Input& input, const StreamSettings& settings, RunFiles files, Diagnostics& diagnostics,
                       const std::function<bool()>& stop, const SubjectHandler& each);

// Reads a directory's subjects: each file read ahead in a second thread, and
// read here, with the program's reader, from the bytes read ahead.
struct DirectoryReading {
  const std::string& path;
  const StreamSettings& settings;
  RunFiles files;
  Diagnostics& diagnostics;
  const std::function<bool()>& stop;
  const SubjectHandler& each;
  Subject subject;

  // Hands on a file: its warnings and its error, or the subject.
  void pass(HeldFile& file) {
    if (stop()) return;
    if (file.leadsOutside) {
      diagnostics.warn(file.path, "a link that leads out of the directory, not followed (--follow-links follows it)");
      return;
    }
    // A table of the directory is read as a table, judged on its own.
    if (file.byContent.kind == InputKind::Table) {
      readTableSubjects(file.byContent, settings, files, diagnostics, stop, each);
      return;
    }
    if (file.byContent.kind == InputKind::Refused) {
      diagnostics.fail({file.path, 0, file.byContent.refusal});
      return;
    }
    subject.name = file.name;
    subject.source = file.path;
    subject.date = platform::modifiedDate(file.path);
    subject.sheet = file.reading.sheet;
    subject.warnings = std::move(file.reading.warnings);
    if (!file.reading.error.empty()) {
      reportWarnings(subject, diagnostics);
      diagnostics.fail({file.path, 0, file.reading.error});
      return;
    }
    each(subject);
  }

  // Reads the files in order and hands each to visit, until visit returns false.
  void read(const std::function<bool(HeldFile&)>& visit) {
    DirectoryReadAhead ahead(path, settings.followLinks, files.stopSignal);
    while (!stop()) {
      std::optional<FileAhead> file = ahead.next();
      if (!file) break;
      HeldFile held{file->name, joinPath(path, file->name), {}, file->leadsOutside};
      if (!held.leadsOutside && file->openError == platform::FileError::None)
        held.byContent = inputOfContent(held.path, file->bytes);
      if (!held.leadsOutside && held.responseFile()) {
        ReadAheadFiles served(*file);
        held.reading = readResponseFile(served, held.path);
      }
      if (!visit(held)) return;
    }
    if (stop()) return;
    const platform::FileError error = ahead.listingError();
    if (error == platform::FileError::Interrupted && files.stopSignal != nullptr)
      throw textio::TerminationRequest{files.stopSignal()};
    if (error != platform::FileError::None) diagnostics.fail({path, 0, fileErrorText(error)});
  }

  // The hidden files left out (a response file whose code begins with "."),
  // told in one warning that says how to score them; a killed save's
  // temporary and a draft of scl90-form are no response files.
  void warnOfHidden() {
    std::size_t count = 0;
    std::string first;
    platform::forEachHiddenRegularFile(path, [&](std::string_view name) {
      if (name.ends_with(".scl90.tmp") || name.starts_with(".scl90-form+")) return;
      if (count++ == 0 || name < first) first = name;
    }, files.stopSignal);
    if (count == 0 || stop()) return;
    diagnostics.warn(path, std::to_string(count) + (count == 1 ? " file whose name begins" : " files whose names begin") +
                               " with \".\" left out (" + terminalText(first) + (count > 1 ? ", ..." : "") +
                               "); to score one, name it: scl90-score " + terminalText(joinPath(path, first)));
  }

  // A directory is judged as a whole, as a table is: its files are held until
  // its coding is settled, and read a second time past the hold's limit.
  void run() {
    runFiles();
    warnOfHidden();
  }

  void runFiles() {
    CodingEvidence evidence;
    std::vector<HeldFile> held;
    bool settled = false, overflowed = false;
    read([&](HeldFile& file) {
      if (settled) {
        pass(file);
        return true;
      }
      if (!file.leadsOutside && file.responseFile() && file.reading.error.empty())
        evidence.add(file.reading.sheet, file.path);
      if (!overflowed) {
        if (held.size() < HOLD_LIMIT) held.push_back(std::move(file));
        else overflowed = true, held.clear();
      }
      if (codingSettled(evidence, settings.coding)) {
        if (overflowed) return false;  // read again from the start
        settled = true;
        for (HeldFile& h : held) pass(h);
        held.clear();
      }
      return true;
    });
    if (settled) return;
    if (const std::optional<std::string> refusal = codingRefusal(evidence, settings.coding)) {
      diagnostics.fail({path, 0, *refusal});
      // Its tables are judged on their own.
      const auto ofItsOwn = [&](HeldFile& file) {
        if (!file.leadsOutside && !file.responseFile()) pass(file);
        return true;
      };
      if (!overflowed) std::for_each(held.begin(), held.end(), ofItsOwn);
      else read(ofItsOwn);
      return;
    }
    if (!overflowed) {
      for (HeldFile& h : held) pass(h);
      return;
    }
    read([&](HeldFile& file) {
      pass(file);
      return true;
    });
  }
};

void readTableSubjects(const Input& input, const StreamSettings& settings, RunFiles files, Diagnostics& diagnostics,
                       const std::function<bool()>& stop, const SubjectHandler& each) {
  TableReading reading{settings.columns, settings.missing, settings.coding, HOLD_LIMIT, settings.keptDates,
                       settings.dateOrder};
  // Standard input cannot be read twice: its rows are held whatever their number.
  if (isStandardInput(input.path)) reading.holdLimit = static_cast<std::size_t>(-1);
  TableFile tableFile = input.byContent ? TableFile{input.path, *input.byContent, settings.delimiter, nullptr, settings.sheet}
                                        : tableFileOf(input.path, input.byExtension, settings.delimiter, settings.sheet);
  tableFile.stopSignal = files.stopSignal;
  const bool groupBy = !settings.columns.groupColumn.empty();
  Subject subject;
  TableNotes notes;
  notes.checkSubjects = settings.uniqueSubjects;
  TableScanEvents events{
      [&](const TableSubject& row) {
        if (stop()) return;  // nothing more can be written
        noteTableRow(notes, row.line, row.row, settings.coding, row.date);
        if (!row.row.error.empty()) {
          // The fields outside the coding count among the row's faults.
          const std::string error =
              row.row.notNumbers.empty() ? row.row.error : notNumberError(row.row, outOfRangeCount(row.row.sheet, settings.coding));
          diagnostics.fail({input.path, row.line, "subject " + excerpt(row.row.subject) + ": " + error});
          return;
        }
        subject.name = row.row.subject;
        subject.source.assign(input.path).append(":").append(std::to_string(row.line));
        subject.sheet = row.row.sheet;
        subject.kept = row.kept;
        if (groupBy) subject.group = row.group;
        if (groupBy) subject.groupCode = row.groupCode;
        subject.date = row.date;
        subject.idName = row.idName;
        subject.idNumeric = row.idNumeric;
        subject.keptDictionary = row.keptDictionary;
        each(subject);
      },
      [&](long line, const std::string& text) {
        diagnostics.fail({line > 0 ? input.path : sourceName(input.path), line, text});
      },
      [&](const std::string& text) { diagnostics.warn(sourceName(input.path), text); }};
  if (worthScanningAhead(input.path)) scanTableAhead(readerOf(input.path, files), tableFile, reading, events);
  else scanTable(readerOf(input.path, files), tableFile, reading, events);
  if (const std::optional<std::string> hint = missingCodeHint(notes)) diagnostics.warn(sourceName(input.path), *hint);
  if (const std::optional<std::string> warning =
          repeatedSubjectsWarning(notes, tableFile.kind == TableKind::Text ? "lines" : "rows"))
    diagnostics.warn(sourceName(input.path), *warning);
}

}  // namespace


void readSubjects(const std::vector<Input>& inputs, const StreamSettings& settings, RunFiles files,
                  Diagnostics& diagnostics, const std::function<bool()>& stop, const SubjectHandler& each) {
  for (const Input& input : inputs) {
    if (stop()) return;
    switch (input.kind) {
      case InputKind::Directory:
        DirectoryReading{input.path, settings, files, diagnostics, stop, each, {}}.run();
        break;
      case InputKind::Table: readTableSubjects(input, settings, files, diagnostics, stop, each); break;
      case InputKind::Refused: diagnostics.fail({input.path, 0, input.refusal}); break;
      case InputKind::ResponseFile:
      case InputKind::StandardInput:
        if (std::optional<Subject> subject = readResponseSubject(input.path, files, diagnostics)) each(*subject);
        break;
    }
  }
}

namespace {

// Why the norms file cannot be read; a directory is named as what it is, as a table's is.
std::string normsFileFailure(const std::string& path, platform::FileError error) {
  if (error == platform::FileError::AccessDenied && !isStandardInput(path) &&
      platform::pathKind(path) == platform::PathKind::Directory)
    return "a directory, not a norms file; give --norms a file of group,scale,mean,sd rows";
  return fileErrorText(error);
}

}  // namespace

NormsLoad loadNorms(const NormsChoice& choice, RunFiles files) {
  NormsLoad load;
  if (choice.path.empty()) return load;
  platform::FileReader& fs = readerOf(choice.path, files);
  const std::string shown = sourceName(choice.path);
  auto fault = [&](long line, const std::string& message) { load.error = RunError{shown, line, message, program::EXIT_USAGE}; };
  if (choice.groupColumn.empty() && choice.clinicalGroup.empty()) {
    // One group, read as the file streams by.
    const platform::Opened opened = fs.openForReading(choice.path);
    if (opened.error != platform::FileError::None) {
      fault(0, normsFileFailure(choice.path, opened.error));
      return load;
    }
    CsvReader reader(stoppingSource(fs, opened.handle));
    NormsReading reading = readNorms(reader, choice.group);
    fs.close(opened.handle);
    load.norms = reading.table;
    if (reading.table) return load;
    // A data file given as norms is named as what it is (standard input cannot be read again).
    std::string bytes;
    bool tooLong = false;
    if (!isStandardInput(choice.path) &&
        readWholeFile(fs, choice.path, NORMS_FILE_LIMIT, bytes, tooLong) == platform::FileError::None)
      if (const std::string refusal = notNormsFile(bytes); !refusal.empty()) {
        fault(0, refusal);
        return load;
      }
    fault(reading.line, reading.error);
    return load;
  }
  // Several groups: the file is read once (standard input cannot be read again).
  std::string bytes;
  bool tooLong = false;
  if (const platform::FileError error = readWholeFile(fs, choice.path, NORMS_FILE_LIMIT, bytes, tooLong);
      error != platform::FileError::None) {
    fault(0, normsFileFailure(choice.path, error));
    return load;
  }
  if (const std::string refusal = notNormsFile(bytes); !refusal.empty()) {
    fault(0, refusal);
    return load;
  }
  if (tooLong) {
    fault(0, "longer than 1 MiB: not a norms file");
    return load;
  }
  if (!choice.groupColumn.empty()) {
    // Every group of the file, each checked as --group checks one.
    NormGroupsReading reading = readNormGroups(bytes);
    if (!reading.groups) fault(reading.line, reading.error);
    load.groups = std::move(reading.groups);
    return load;
  }
  // --group (when given), --clinical and --normal, each checked as --group checks one.
  for (const auto& [group, table] : {std::pair{&choice.group, &load.norms},
                                     std::pair{&choice.clinicalGroup, &load.clinical},
                                     std::pair{&choice.normalGroup, &load.normal}}) {
    if (group->empty()) continue;
    CsvReader reader(bytesSource(bytes));
    NormsReading reading = readNorms(reader, *group);
    if (!reading.table) {
      fault(reading.line, reading.error);
      return load;
    }
    *table = reading.table;
  }
  return load;
}

std::string outputClash(const std::string& outputPath, const std::vector<std::string>& inputs) {
  if (outputPath.empty()) return {};
  if (platform::writtenInPlace(outputPath)) return {};  // a device or FIFO: nothing to lose
  const std::optional<platform::FileIdentity> output = platform::identityOf(outputPath);
  if (!output) return {};  // a new file: nothing reads it
  for (const std::string& input : inputs) {
    const bool standardInput = isStandardInput(input);
    const std::optional<platform::FileIdentity> identity =
        standardInput ? platform::identityOfDescriptor(0) : platform::identityOf(input);
    if (!identity) continue;
    const std::string named = standardInput ? sourceName(input) : "'" + terminalText(input) + "'";
    if (output->sameFileAs(*identity))
      return "the output '" + terminalText(outputPath) + "' is the same file as the input " + named;
    if (!standardInput && !output->hiddenName && output->inFolder(*identity) &&
        platform::pathKind(input) == platform::PathKind::Directory)
      return "the output '" + terminalText(outputPath) + "' is a file of the directory " + named +
             ", which is read";
  }
  return {};
}

}  // namespace batch
