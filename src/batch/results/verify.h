#pragma once
// Double-entry verification: two entries of the same form compared item by
// item, as the program stores the values (single precision).

#include <optional>
#include <string>
#include <vector>

#include "core/sheet.h"

namespace batch {

/// One item on which the entries differ; empty for unanswered.
struct ItemDifference {
  int item = 0;
  std::optional<float> first;
  std::optional<float> second;
};

/// The items 1 to 90 on which the two sheets differ, in item order.
std::vector<ItemDifference> differingItems(const core::ScoreSheet& first, const core::ScoreSheet& second);

/// One subject's row of a table of entries.
struct EntryRow {
  std::string subject;
  std::string where;  ///< the row's place: TABLE:LINE
  core::ScoreSheet sheet{};
};

/// A difference between two tables of entries: an item on which a subject's
/// answers differ (empty for unanswered), or, with item 0, a subject that only
/// one table holds.
struct EntryDifference {
  std::string subject;
  int item = 0;  ///< 0: the subject is in one table only
  std::optional<float> first;
  std::optional<float> second;
  std::string firstWhere;   ///< the subject's row in the first table; empty when it has none
  std::string secondWhere;  ///< the subject's row in the second table; empty when it has none
};

/// Two tables matched by subject.
struct TableComparison {
  std::vector<EntryDifference> differences;  ///< in the first table's order, then the second's subjects of its own
  long matched = 0;                          ///< subjects in both tables
};

/// Compares two tables whose subjects are each named once.
TableComparison compareTables(const std::vector<EntryRow>& first, const std::vector<EntryRow>& second);

/// The subjects named by more than one row, each as "SUBJECT: rows WHERE and WHERE".
std::vector<std::string> doubledSubjects(const std::vector<EntryRow>& rows);

}  // namespace batch
