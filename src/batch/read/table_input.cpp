#include "batch/read/table_input.h"

#include <algorithm>

#include "batch/read/content_kind.h"
#include "batch/read/csv_reader.h"
#include "batch/read/input_files.h"
#include "batch/common/run_error.h"
#include "batch/read/table_bytes.h"
#include "batch/read/table_source.h"
#include "batch/read/workbook_reader.h"
#include "platform/directory.h"

namespace batch {

TableFile tableFileOf(const std::string& path, bool byExtension, std::optional<char> delimiter,
                      const std::string& sheet) {
  TableFile tableFile{path, TableKind::Text, delimiter, nullptr, sheet};
  if (byExtension && !isStandardInput(path)) tableFile.kind = tableKindOf(path);
  return tableFile;
}

bool namesItemColumns(const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::vector<bool>>> prefixes;
  for (const std::string& name : names) {
    const std::optional<ItemName> item = itemName(name);
    if (!item) continue;
    auto found = std::find_if(prefixes.begin(), prefixes.end(), [&](const auto& p) { return p.first == item->prefix; });
    if (found == prefixes.end()) found = prefixes.insert(prefixes.end(), {item->prefix, std::vector<bool>(core::ITEM_COUNT + 1)});
    found->second[static_cast<std::size_t>(item->item)] = true;
    if (std::count(found->second.begin(), found->second.end(), true) >= 10) return true;
  }
  return false;
}

namespace {

// Why a file read as a text table is none (an SPSS file given to --csv ...), by its first bytes; empty
// for a text. A zip archive is a workbook when it holds xl/workbook.xml, which its first line need not show.
std::string notTextOf(TableBytes& bytes, const TableFile& tableFile) {
  if (bytes.wasUtf16()) return "";
  const std::string_view first = bytes.firstLine();
  const bool standardInput = isStandardInput(tableFile.path);
  TableKind kind = binaryTableKind(first);
  if (kind == TableKind::Text && first.starts_with("PK\x03\x04") && !standardInput && isWorkbookArchive(tableFile.path))
    kind = TableKind::Workbook;
  return notTextTable(first, kind, standardInput ? TableKind::Text : tableKindOf(tableFile.path), standardInput);
}

std::optional<TableFailure> readTextTable(platform::FileReader& fs, platform::FileHandle handle, const TableFile& tableFile,
                                          const TableEvents& events) {
  TableBytes bytes(stoppingSource(fs, handle));
  if (const std::string refusal = notTextOf(bytes, tableFile); !refusal.empty()) return TableFailure{0, refusal};
  const char separator = tableFile.delimiter ? *tableFile.delimiter : sniffSeparator(bytes.firstLine());
  CsvReader reader([&](char* buffer, std::size_t size) { return bytes.read(buffer, size); }, separator);
  RowFields fields;
  bool started = false;
  for (;;) {
    const CsvReader::Status status = reader.next(fields);
    if (status == CsvReader::Status::End) {
      if (!started) return TableFailure{0, "the table is empty: no header row"};
      return std::nullopt;
    }
    if (status == CsvReader::Status::ReadError) return TableFailure{reader.line(), fileErrorText(reader.readError())};
    if (status == CsvReader::Status::Malformed || status == CsvReader::Status::Broken) {
      if (!started) return TableFailure{reader.line(), "the header row is not valid CSV: " + reader.problem() + "; table not read"};
      // A broken record's end cannot be known: nothing after it is read.
      if (status == CsvReader::Status::Broken)
        return TableFailure{reader.line(),
                            "not valid CSV: " + reader.problem() + "; this row and the rest of the table not read"};
      events.badRecord(reader.line(), "not valid CSV: " + reader.problem());
      continue;
    }
    if (!started) {
      started = true;
      const std::vector<std::string> names = fieldTexts(fields);
      if (!events.header(names, std::vector<bool>(names.size(), false), separator)) return std::nullopt;
      continue;
    }
    if (fields.size() == 1 && fields.bytes.empty()) continue;  // an empty line
    events.row(reader.line(), fields);
  }
}

// Why a table cannot be opened. A directory, or a pipe or a device (which a
// second reading of the table would find empty), is named as what it is, with what to do.
std::string openFailure(const std::string& path, platform::FileError error) {
  if (error == platform::FileError::NotFound) return "File not found";
  if (error != platform::FileError::AccessDenied) return fileErrorText(error);
  switch (platform::pathKind(path)) {
    case platform::PathKind::Directory:
      return "a directory, not a table; give it without --csv or --table to score its files";
    case platform::PathKind::Stream:
      return "a pipe or a device, not a table file; give the table on standard input (--csv -) or save it to a file";
    default: return fileErrorText(error);
  }
}

}  // namespace

std::optional<TableFailure> readTable(platform::FileReader& fs, const TableFile& tableFile, const TableEvents& events) {
  const platform::Opened opened = fs.openForReading(tableFile.path);
  if (opened.error != platform::FileError::None) return TableFailure{0, openFailure(tableFile.path, opened.error)};
  if (tableFile.kind == TableKind::Text) {
    std::optional<TableFailure> failure = readTextTable(fs, opened.handle, tableFile, events);
    fs.close(opened.handle);
    return failure;
  }
  fs.close(opened.handle);
  if (tableFile.kind == TableKind::Workbook) {
    // libzip reads the file itself, by its path; the opening above gave the failure texts.
    WorkbookRows rows{namesItemColumns,
                      [&](const std::vector<std::string>& names) {
                        return events.header(names, std::vector<bool>(names.size(), false), NO_SEPARATOR);
                      },
                      [&](long row, const RowFields& fields) {
                        events.row(row, fields);
                        return true;
                      }};
    const std::string error = readWorkbookFile(tableFile.path, tableFile.sheet, rows, tableFile.stopSignal);
    if (!error.empty()) return TableFailure{0, error};
    return std::nullopt;
  }
  // ReadStat reads the file itself, by its path; the opening above gave the failure texts.
  bool stopped = false;
  std::vector<std::string> names;
  std::vector<bool> numeric;
  StatRows rows{[&](const std::vector<StatColumn>& columns) {
                  for (const StatColumn& column : columns) {
                    names.push_back(column.name);
                    numeric.push_back(column.numeric);
                  }
                  stopped = !events.header(names, numeric, NO_SEPARATOR);
                  return !stopped;
                },
                [&](long row, const RowFields& values) {
                  events.row(row, values);
                  return true;
                }};
  if (events.dictionary) {
    rows.dictionary = std::make_shared<StatDictionary>();
    // A Stata file's value labels follow its rows: they are read first, so that
    // a group column's labels are known as the rows come.
    if (tableFile.kind == TableKind::Stata) {
      StatDictionary first;
      if (readStatDictionary(tableFile.path, tableFile.kind, first, tableFile.stopSignal).empty())
      {
        rows.dictionary->labelSets = std::move(first.labelSets);
        rows.dictionary->labelsRead = true;
      }
    }
    events.dictionary(rows.dictionary);
  }
  const std::string error = readStatFile(tableFile.path, tableFile.kind, rows, tableFile.stopSignal);
  if (!error.empty()) return TableFailure{0, error};
  return std::nullopt;
}

}  // namespace batch
