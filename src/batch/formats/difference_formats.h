#pragma once
// Double-entry verification's output: the items on which two entries differ,
// and the comparison of two tables of entries, each as CSV, JSON Lines and the
// table for people.

#include <string>
#include <vector>

#include "batch/results/verify.h"

namespace batch {

/// The list as CSV (item,first,second), JSON Lines (an object per item) and
/// the table for people (with the sources and the summary line).
std::string csvDifferences(const std::vector<ItemDifference>& differences);
std::string jsonDifferences(const std::vector<ItemDifference>& differences);
std::string tableDifferences(const std::vector<ItemDifference>& differences, const std::string& firstSource,
                             const std::string& secondSource);

/// The comparison as CSV (subject,item,first,second; a subject in one table
/// only has an empty item and its row's place in its table's column), JSON
/// Lines (an object per line of the CSV) and the table for people (with the
/// sources and a closing line).
std::string csvTableComparison(const TableComparison& comparison);
std::string jsonTableComparison(const TableComparison& comparison);
std::string tableTableComparison(const TableComparison& comparison, const std::string& firstSource,
                                 const std::string& secondSource);

}  // namespace batch
