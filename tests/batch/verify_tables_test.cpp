/*
 * Tests the comparison of two tables in which each row holds a subject, the place it was read from
 * and a full answer sheet. compareTables pairs the rows by subject, and its one result is then
 * written as CSV, JSON lines and a readable table. doubledSubjects looks within a single table for
 * names that occur more than once.
 */
#include <gtest/gtest.h>

#include "batch/formats/difference_formats.h"
#include "batch/results/verify.h"

namespace batch {
namespace {

using core::NULL_SCORE;

// Items count from 1 and hold 1 unless changes says otherwise, so two rows differ only at the
// items a test names.
EntryRow rowOf(const std::string& subject, const std::string& where, std::vector<std::pair<int, float>> changes = {}) {
  EntryRow row{subject, where, {}};
  for (int item = 1; item <= core::ITEM_COUNT; ++item) row.sheet[item] = 1;
  for (auto [item, value] : changes) row.sheet[item] = value;
  return row;
}

TEST(CompareTables, MatchesSubjectsByNameNotByPlace) {
  // The second table holds the same subjects in another order, one answer
  // different, one unanswered, one written 2.0 for 2; C is in the first only, DD in the second.
  const std::vector<EntryRow> first = {rowOf("A", "a.csv:2", {{7, 2}}), rowOf("B", "a.csv:3", {{12, 3}}),
                                       rowOf("C", "a.csv:4")};
  const std::vector<EntryRow> second = {rowOf("DD", "b.csv:2"), rowOf("B", "b.csv:3", {{12, 4}, {90, NULL_SCORE}}),
                                        rowOf("A", "b.csv:4", {{7, 2.0f}})};
  // A and B are in both tables. A's 2 and 2.0 are the same value, so only B adds differing
  // answers, at items 12 and 90.
  const TableComparison comparison = compareTables(first, second);
  EXPECT_EQ(comparison.matched, 2);
  // An empty item marks a subject found in one table only; its place then stands in the column of
  // the table that has it.
  EXPECT_EQ(csvTableComparison(comparison),
            "subject,item,first,second\r\nB,12,3,4\r\nB,90,1,\r\nC,,a.csv:4,\r\nDD,,,b.csv:2\r\n");
  EXPECT_EQ(jsonTableComparison(comparison),
            "{\"subject\":\"B\",\"item\":12,\"first\":3,\"second\":4}\n"
            "{\"subject\":\"B\",\"item\":90,\"first\":1,\"second\":null}\n"
            "{\"subject\":\"C\",\"item\":null,\"first\":\"a.csv:4\",\"second\":null}\n"
            "{\"subject\":\"DD\",\"item\":null,\"first\":null,\"second\":\"b.csv:2\"}\n");
  // The names are padded to the longest, DD, so that the columns line up.
  EXPECT_EQ(tableTableComparison(comparison, "a.csv", "b.csv"),
            "first:  a.csv\nsecond: b.csv\n"
            "  B   item 12: 3  |  4\n"
            "  B   item 90: 1  |  unanswered\n"
            "  C   only in the first table (a.csv:4)\n"
            "  DD  only in the second table (b.csv:2)\n"
            "The tables differ: 2 subjects in both, 2 answers different; 2 subjects in one table only.\n");
}

TEST(CompareTables, AgreeingAndEmptyTables) {
  const std::vector<EntryRow> rows = {rowOf("A", "a.csv:2"), rowOf("B", "a.csv:3", {{5, NULL_SCORE}})};
  // A table against itself: item 5 of B is unanswered on both sides and must count as the same
  // answer.
  const TableComparison same = compareTables(rows, rows);
  EXPECT_TRUE(same.differences.empty());
  EXPECT_EQ(tableTableComparison(same, "a", "b"),
            "first:  a\nsecond: b\nThe tables agree: 2 subjects, every answer the same.\n");
  EXPECT_EQ(csvTableComparison(same), "subject,item,first,second\r\n");
  EXPECT_EQ(jsonTableComparison(same), "");
  // A table without rows against one with a row: that subject is in one table only.
  const TableComparison oneSided = compareTables({}, {rowOf("=X", "b.csv:2")});
  EXPECT_EQ(csvTableComparison(oneSided), "subject,item,first,second\r\n'=X,,,b.csv:2\r\n")
      << "a name is guarded against spreadsheet formulas here too";
}

TEST(DoubledSubjects, NamesBothRows) {
  // Each later row is paired with the first one, so the three rows of A give two messages and t:4
  // is never paired with t:5.
  EXPECT_EQ(doubledSubjects({rowOf("A", "t:2"), rowOf("B", "t:3"), rowOf("A", "t:4"), rowOf("A", "t:5")}),
            (std::vector<std::string>{"A: rows t:2 and t:4", "A: rows t:2 and t:5"}));
  EXPECT_TRUE(doubledSubjects({rowOf("A", "t:2"), rowOf("a", "t:3")}).empty()) << "names are matched exactly";
}

}  // namespace
}  // namespace batch
