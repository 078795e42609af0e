#include "batch/read/table_scan.h"

#include <optional>

#include "batch/common/text.h"
#include "batch/read/table_coding.h"

namespace batch {

namespace {

// The administration's date of a row's date field: an ISO date, a DD.MM.YYYY
// one (always day first), or a slashed one (the year first always, others as
// --date-order reads them); empty for any other field.
std::string administrationDate(std::string_view field, DateOrder order) {
  std::string iso = isoDateOf(field);
  return iso.empty() ? isoOfWrittenDate(field, order) : iso;
}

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
  // The kept columns' dates: each column's values so far, and once the whole
  // table was seen the order that rewrites a column as ISO dates (Unset: as it stands).
  std::vector<DateEvidence> keptDates;
  std::vector<DateOrder> rewrite;
  bool judged = false;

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
    for (Held& event : held) {
      if (!event.failed) rewriteDates(event.subject);
      pass(event);
    }
    held.clear();
  }

  // Whether a kept column may still be one of dates to rewrite, which only the whole column tells.
  bool datesPending() const {
    if (judged) return false;
    for (const DateEvidence& column : keptDates)
      if (mayBeRewrittenDates(column, reading.dateOrder)) return true;
    return false;
  }

  // The kept columns judged on the whole table's evidence, and the warnings of
  // columns copied as they stand that look like dates.
  void judgeKeptDates() {
    judged = true;
    if (keptDates.empty()) return;
    rewrite.assign(keptDates.size(), DateOrder::Unset);
    const char* rows = tableFile.kind == TableKind::Text ? "line" : "row";
    for (std::size_t i = 0; i < keptDates.size(); ++i) {
      const std::string& name = reading.columns.keep[i];
      const DateJudgement judgement = batch::judgeDates(keptDates[i], reading.dateOrder);
      if (judgement.verdict == DateJudgement::Rewritten) rewrite[i] = judgement.order;
      std::string warning =
          judgement.verdict == DateJudgement::Ambiguous
              ? "kept column \"" + terminalText(name) + "\" holds dates such as " + judgement.ambiguous.text +
                    " whose day and month cannot be told apart, copied as they stand; give --date-order=dmy or "
                    "--date-order=mdy to have them written as ISO 8601 dates"
              : nearlyDatesWarning(keptDates[i], reading.dateOrder, name, rows);
      if (!warning.empty() && events.warning) events.warning(warning);
    }
    subject.keptDictionary = keptDictionaryOf(subject.keptDictionary);
    for (Held& event : held) event.subject.keptDictionary = subject.keptDictionary;
  }

  // The kept fields of a row, those of a column of dates as ISO dates (a value
  // that is none, in a file that changed between two readings, as it stands).
  void rewriteDates(TableSubject& row) const {
    for (std::size_t i = 0; i < rewrite.size(); ++i) {
      if (rewrite[i] == DateOrder::Unset || trimmedField(row.kept[i]).empty()) continue;
      if (std::string iso = isoOfWrittenDate(row.kept[i], rewrite[i]); !iso.empty()) row.kept[i] = std::move(iso);
    }
  }

  // A statistical file's kept dictionary that names the columns rewritten as dates.
  std::shared_ptr<const KeptDictionary> keptDictionaryOf(const std::shared_ptr<const KeptDictionary>& given) const {
    if (!given || rewrite.empty()) return given;
    KeptDictionary marked = *given;
    marked.rewrittenDates.clear();
    for (DateOrder order : rewrite) marked.rewrittenDates.push_back(order != DateOrder::Unset);
    return std::make_shared<const KeptDictionary>(std::move(marked));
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
    // A workbook's cells have types of their own, which its texts no longer show: an id
    // column is numeric there when its ids are numbers (the writer checks each).
    subject.idNumeric = layout->subjectColumn &&
                        (tableFile.kind == TableKind::Workbook ||
                         (*layout->subjectColumn < types.size() && types[*layout->subjectColumn]));
    if (dictionary && (!layout->keptColumns.empty() || layout->subjectColumn))
      subject.keptDictionary = keptDictionaryOf(
          std::make_shared<const KeptDictionary>(KeptDictionary{dictionary, layout->keptColumns, layout->subjectColumn}));
    if (reading.keptDates && !judged) keptDates.assign(layout->keptColumns.size(), DateEvidence{});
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
    subject.date = whole && layout->dateColumn ? administrationDate(fields[*layout->dateColumn], reading.dateOrder)
                                               : std::string();
    if (!judged)
      for (std::size_t i = 0; i < keptDates.size(); ++i) addDateValue(keptDates[i], subject.kept[i], line);
    if (settled) {
      rewriteDates(subject);
      events.subject(subject);
      return;
    }
    if (subject.row.error.empty())
      evidence.add(subject.row.sheet, (tableFile.kind == TableKind::Text ? "line " : "row ") + std::to_string(line));
    hold(Held{false, subject, {}});
    if (!overflowed && codingSettled(evidence, reading.coding) && !datesPending()) settle();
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
  Scan scan{tableFile, reading, events, {}, {}, {}, {}, false, false, {}, {}, {}, {}, false};
  std::optional<TableFailure> failure = scan.read(fs);
  if (!scan.layout) {
    if (failure) events.failure(failure->line, failure->message);
    return;
  }
  if (scan.settled) {
    scan.judgeKeptDates();  // rows handed on as they came: no column of dates to rewrite, only warnings
  } else {
    if (const std::optional<std::string> refusal = codingRefusal(scan.evidence, reading.coding)) {
      events.failure(0, *refusal);
      return;
    }
    scan.judgeKeptDates();
    if (scan.overflowed) {
      // Too many rows to hold: the table is read again, every row passed at once
      // (up to the same fault, if it had one).
      Scan again{tableFile, reading, events, {}, {}, {}, {}, true, false, {}, {}, {}, scan.rewrite, true};
      failure = again.read(fs);
    } else {
      scan.settle();
    }
  }
  if (failure) events.failure(failure->line, failure->message);
}

}  // namespace batch
