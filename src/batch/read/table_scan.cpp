#include "batch/read/table_scan.h"

#include <optional>

#include "batch/read/table_coding.h"

namespace batch {

namespace {

// A row or a record's failure, held until the coding is settled.
struct Held {
  bool failed = false;
  TableSubject subject;
  std::string message;
};

struct Scan {
  const TableFile& tableFile;
  const TableReading& reading;
  const TableScanEvents& events;
  std::optional<TableLayout> layout;
  std::vector<bool> numeric;
  std::shared_ptr<const StatDictionary> dictionary;
  CodingEvidence evidence;
  bool settled = false;
  bool overflowed = false;
  std::vector<Held> held;
  TableSubject subject;  // the room of the row being read, kept from row to row

  void pass(const Held& event) {
    if (event.failed) events.failure(event.subject.line, event.message);
    else events.subject(event.subject);
  }
  void hold(Held event) {
    if (overflowed) return;
    if (held.size() >= reading.holdLimit) {
      overflowed = true;
      held.clear();
      held.shrink_to_fit();
      return;
    }
    held.push_back(std::move(event));
  }
  void settle() {
    settled = true;
    for (const Held& event : held) pass(event);
    held.clear();
  }

  bool header(const std::vector<std::string>& names, const std::vector<bool>& types, char separator) {
    LayoutReading layoutReading = readTableLayout(names, reading.columns, separator);
    if (!layoutReading.layout) {
      events.failure(0, layoutReading.error);
      return false;
    }
    layout = layoutReading.layout;
    numeric = types;
    subject.idName = layout->subjectColumn ? std::string(trimmedField(names[*layout->subjectColumn])) : std::string();
    subject.idNumeric = layout->subjectColumn && *layout->subjectColumn < types.size() && types[*layout->subjectColumn];
    if (dictionary && !layout->keptColumns.empty())
      subject.keptDictionary = std::make_shared<const KeptDictionary>(KeptDictionary{dictionary, layout->keptColumns});
    return true;
  }

  void row(long line, const RowFields& fields) {
    subject.line = line;
    readTableRow(*layout, fields, reading.missing, subject.row);
    if (!layout->subjectColumn) subject.row.subject = std::to_string(line);
    subject.kept.clear();
    subject.keptNumeric.clear();
    const bool whole = fields.size() == layout->columns;
    for (std::size_t column : layout->keptColumns) {
      subject.kept.emplace_back(whole ? fields[column] : std::string_view());
      subject.keptNumeric.push_back(numeric[column]);
    }
    subject.group = whole && layout->groupColumn ? fields[*layout->groupColumn] : std::string_view();
    subject.groupCode.clear();
    if (dictionary && layout->groupColumn && !subject.group.empty())
      if (const std::string* label = statValueLabel(*dictionary, *layout->groupColumn, trimmedField(subject.group))) {
        subject.groupCode = std::move(subject.group);
        subject.group = *label;
      }
    subject.date = whole && layout->dateColumn ? isoDateOf(fields[*layout->dateColumn]) : std::string();
    if (settled) {
      events.subject(subject);
      return;
    }
    if (subject.row.error.empty())
      evidence.add(subject.row.sheet, (tableFile.kind == TableKind::Text ? "line " : "row ") + std::to_string(line));
    hold(Held{false, subject, {}});
    if (codingSettled(evidence, reading.coding) && !overflowed) settle();
  }

  void badRecord(long line, const std::string& problem) {
    Held event{true, {}, problem + "; not scored"};
    event.subject.line = line;
    if (settled) pass(event);
    else hold(std::move(event));
  }

  std::optional<TableFailure> read(platform::FileReader& fs) {
    TableEvents tableEvents{
        [this](const std::vector<std::string>& names, const std::vector<bool>& types, char separator) {
          return header(names, types, separator);
        },
        [this](long line, const RowFields& fields) { row(line, fields); },
        [this](long line, const std::string& problem) { badRecord(line, problem); },
        [this](const std::shared_ptr<const StatDictionary>& given) { dictionary = given; }};
    return readTable(fs, tableFile, tableEvents);
  }
};

}  // namespace

void scanTable(platform::FileReader& fs, const TableFile& tableFile, const TableReading& reading,
               const TableScanEvents& events) {
  Scan scan{tableFile, reading, events, {}, {}, {}, {}, false, false, {}, {}};
  std::optional<TableFailure> failure = scan.read(fs);
  if (!scan.layout) {
    if (failure) events.failure(failure->line, failure->message);
    return;
  }
  if (!scan.settled) {
    if (const std::optional<std::string> refusal = codingRefusal(scan.evidence, reading.coding)) {
      events.failure(0, *refusal);
      return;
    }
    if (scan.overflowed) {
      // Too many rows to hold: the table is read again, every row passed at once
      // (up to the same fault, if it had one).
      Scan again{tableFile, reading, events, {}, {}, {}, {}, true, false, {}, {}};
      failure = again.read(fs);
    } else {
      scan.settle();
    }
  }
  if (failure) events.failure(failure->line, failure->message);
}

}  // namespace batch
