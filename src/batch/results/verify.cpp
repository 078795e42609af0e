/*
 * Compares two entries of the same forms, either as two sheets or as two tables matched by
 * subject. The table comparison looks up each subject of the first table in the second and runs
 * the sheet comparison on the pair. Its lookups hold views and pointers into the caller's rows,
 * which therefore must stay unchanged during a call.
 */
#include "batch/results/verify.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "batch/common/text.h"

namespace batch {

namespace {

std::optional<float> valueOf(float value) {
  if (value == core::NULL_SCORE) return std::nullopt;
  return value;
}


}  // namespace

std::vector<ItemDifference> differingItems(const core::ScoreSheet& first, const core::ScoreSheet& second) {
  std::vector<ItemDifference> differences;
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
    // Compared as stored, so 2 and 2.0 agree; -9999 is unanswered on both sides.
    if (first[item] == second[item]) continue;
    // An answer of 2 against an unanswered item gives 2 and empty.
    differences.push_back({item, valueOf(first[item]), valueOf(second[item])});
  }
  return differences;
}


TableComparison compareTables(const std::vector<EntryRow>& first, const std::vector<EntryRow>& second) {
  TableComparison comparison;
  std::unordered_map<std::string_view, const EntryRow*> seconds;
  // emplace keeps the first row of a name, so the result relies on each subject being named once;
  // doubledSubjects finds the names that break this.
  for (const EntryRow& row : second) seconds.emplace(row.subject, &row);
  std::unordered_set<std::string_view> firsts;
  for (const EntryRow& row : first) {
    firsts.insert(row.subject);
    const auto match = seconds.find(row.subject);
    if (match == seconds.end()) {
      // Item 0 cannot be mistaken for a real item, since those start at 1.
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

std::vector<std::string> doubledSubjects(const std::vector<EntryRow>& rows) {
  std::vector<std::string> doubled;
  std::unordered_map<std::string_view, const EntryRow*> seen;
  for (const EntryRow& row : rows) {
    // The first row of a name stays in the map, so rows A, B and C of one subject give two
    // entries: A and B, then A and C.
    const auto [at, added] = seen.emplace(row.subject, &row);
    if (!added) doubled.push_back(terminalText(row.subject) + ": rows " + at->second->where + " and " + row.where);
  }
  return doubled;
}


}  // namespace batch
