/*
 * Compares two entries of the same answers, either as two sheets or as two tables whose rows are
 * paired by subject. Reading a table gathers its good rows and its errors side by side, and
 * doubled subjects are looked for once all rows are in. The comparison then takes two such row
 * lists and lists differing items as well as subjects found on one side only.
 */
#include "batch/verify.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "batch/text.h"

namespace batch {

namespace {

std::optional<float> valueOf(float value) {
  if (value == core::NULL_SCORE) return std::nullopt;
  return value;
}


}  // namespace

// Equal items are skipped, two unanswered ones included, so a listed difference has a value on at
// least one side: 2 against unanswered gives 2 and empty.
std::vector<ItemDifference> differingItems(const core::ScoreSheet& first, const core::ScoreSheet& second) {
  std::vector<ItemDifference> differences;
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
    // Compared as stored, so 2 and 2.0 agree; -9999 is unanswered on both sides.
    if (first[item] == second[item]) continue;
    differences.push_back({item, valueOf(first[item]), valueOf(second[item])});
  }
  return differences;
}


TableComparison compareTables(const std::vector<EntryRow>& first, const std::vector<EntryRow>& second) {
  TableComparison comparison;
  std::unordered_map<std::string_view, const EntryRow*> seconds;
  // The keys are views into the rows' own subjects, so both vectors must stay unchanged during the
  // call. For a doubled subject emplace keeps the first row.
  for (const EntryRow& row : second) seconds.emplace(row.subject, &row);
  std::unordered_set<std::string_view> firsts;
  for (const EntryRow& row : first) {
    firsts.insert(row.subject);
    const auto match = seconds.find(row.subject);
    if (match == seconds.end()) {
      // Item 0 stands for a whole row without a partner, as real items start at 1; the empty place
      // shows which table lacks the subject.
      comparison.differences.push_back({row.subject, 0, std::nullopt, std::nullopt, row.where, ""});
      continue;
    }
    ++comparison.matched;
    for (const ItemDifference& d : differingItems(row.sheet, match->second->sheet))
      comparison.differences.push_back({row.subject, d.item, d.first, d.second, row.where, match->second->where});
  }
  for (const EntryRow& row : second)
    if (!firsts.count(row.subject))
      comparison.differences.push_back({row.subject, 0, std::nullopt, std::nullopt, "", row.where});
  return comparison;
}

EntryTable readEntryTable(platform::FileReader& fs, const TableFile& tableFile, const ColumnChoice& columns,
                          const MissingMarkers& missing) {
  EntryTable table;
  std::optional<TableLayout> layout;
  const auto error = [&](long line, std::string message) {
    table.errors.push_back({tableFile.path, line, std::move(message), EXIT_USAGE});
  };
  TableEvents events{
      [&](const std::vector<std::string>& names, const std::vector<bool>&, char separator) {
        LayoutReading reading = readTableLayout(names, columns, separator);
        if (!reading.layout) error(0, reading.error);
        layout = reading.layout;
        return layout.has_value();
      },
      [&](long line, const RowFields& fields) {
        RowReading row = readTableRow(*layout, fields, missing);
        if (!layout->subjectColumn) row.subject = std::to_string(line);
        // A row with an error is reported but not kept, so a later comparison sees its subject as
        // absent from this table.
        if (!row.error.empty()) {
          error(line, "subject " + excerpt(row.subject) + ": " + row.error);
          return;
        }
        table.rows.push_back({std::move(row.subject), tableFile.path + ":" + std::to_string(line), row.sheet});
      },
      [&](long line, const std::string& problem) { error(line, problem); }};
  if (const std::optional<TableFailure> failure = readTable(fs, tableFile, events)) error(failure->line, failure->message);
  for (const std::string& doubled : doubledSubjects(table.rows))
    error(0, "subject " + doubled + ": a subject can be matched by one row only");
  return table;
}

std::vector<std::string> doubledSubjects(const std::vector<EntryRow>& rows) {
  std::vector<std::string> doubled;
  std::unordered_map<std::string_view, const EntryRow*> seen;
  for (const EntryRow& row : rows) {
    const auto [at, added] = seen.emplace(row.subject, &row);
    if (!added) doubled.push_back(terminalText(row.subject) + ": rows " + at->second->where + " and " + row.where);
  }
  return doubled;
}


}  // namespace batch
