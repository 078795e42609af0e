#include "batch/read/table_notes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace batch {
namespace {

// A row of the given subject whose items are 1 but the given values; a row
// with texts that are not numbers failed as the reader fails it.
RowReading rowOf(const std::string& subject, std::vector<std::pair<int, float>> values = {},
                 std::vector<std::string> notNumbers = {}) {
  RowReading row;
  row.subject = subject;
  row.sheet.fill(1.0f);
  for (const auto& [item, value] : values) row.sheet[item] = value;
  row.notNumbers = std::move(notNumbers);
  if (!row.notNumbers.empty()) {
    row.notNumberItem = 1;
    row.error = notNumberError(row, 0);
  }
  return row;
}

TEST(MissingCodeHint, NamesTheCodesThatFailTwoRowsOrMore) {
  struct Case {
    const char* name;
    std::vector<RowReading> rows;
    AnswerCoding coding;
    std::optional<std::string> hint;
  };
  const Case cases[] = {
      {"no fault", {rowOf("A"), rowOf("B")}, {}, std::nullopt},
      {"one row only", {rowOf("A", {{3, 99}, {4, 99}}), rowOf("B")}, {}, std::nullopt},
      {"a number in two rows",
       {rowOf("A", {{3, 99}, {4, 99}}), rowOf("B"), rowOf("C", {{9, 99}})},
       {},
       "the code 99 (3 fields in 2 rows) recurs in the rows not scored: --missing=99 would treat it as unanswered"},
      {"texts and numbers, the most frequent first",
       {rowOf("A", {}, {"ND"}), rowOf("B", {{2, -9}}, {"ND", "ND"}), rowOf("C", {{2, -9}, {5, -9}}), rowOf("D", {{7, 999}})},
       {},
       "the codes ND (3 fields in 2 rows) and -9 (3 fields in 2 rows) recur in the rows not scored: "
       "--missing=ND,-9 would treat them as unanswered"},
      {"a 5 is the other coding, not a code", {rowOf("A", {{3, 5}}), rowOf("B", {{3, 5}})}, {}, std::nullopt},
      {"a 0 is the other coding, not a code", {rowOf("A", {{3, 0}}), rowOf("B", {{3, 0}})}, {true}, std::nullopt},
      {"a 9 coded 1 to 5",
       {rowOf("A", {{3, 9}}), rowOf("B", {{3, 9}})},
       {true},
       "the code 9 (2 fields in 2 rows) recurs in the rows not scored: --missing=9 would treat it as unanswered"},
      {"a text with a comma cannot be given to --missing", {rowOf("A", {}, {"1,5,3"}), rowOf("B", {}, {"1,5,3"})}, {}, std::nullopt},
      {"shown escaped",
       {rowOf("A", {}, {"\x1b[2J"}), rowOf("B", {}, {"\x1b[2J"})},
       {},
       "the code \\x1B[2J (2 fields in 2 rows) recurs in the rows not scored: --missing=\\x1B[2J would treat it as unanswered"},
  };
  for (const Case& c : cases) {
    TableNotes notes;
    long line = 1;
    for (const RowReading& row : c.rows) noteTableRow(notes, ++line, row, c.coding);
    EXPECT_EQ(missingCodeHint(notes), c.hint) << c.name;
  }
}

TEST(MissingCodeHint, NamesAtMostThreeOfManyCodes) {
  TableNotes notes;
  for (long line = 2; line < 100'002; ++line)
    noteTableRow(notes, line, rowOf("S", {}, {"x" + std::to_string(line % 50), "NA?"}), {});
  EXPECT_LE(notes.codes.size(), 32u);
  EXPECT_EQ(missingCodeHint(notes),
            "the codes NA? (100000 fields in 100000 rows), x2 (2000 fields in 2000 rows) and x3 (2000 fields in 2000 rows) "
            "recur in the rows not scored: --missing=NA?,x2,x3 would treat them as unanswered");
}

TEST(RepeatedSubjectsWarning, NamesAFewAndCountsTheRest) {
  struct Case {
    const char* name;
    std::vector<const char*> subjects;  // rows from line 2 on
    std::optional<std::string> warning;
  };
  const Case cases[] = {
      {"each once", {"P01", "P02", "P03"}, std::nullopt},
      {"empty codes are no subject", {"", " ", "P01"}, std::nullopt},
      {"two", {"P01", "P09", "P03", "P09", "P04", "P01"},
       "2 subject codes occur more than once: P01 (rows 2, 7), P09 (rows 3, 5)"},
      {"blanks around a code", {"P01", " P01 "}, "1 subject code occurs more than once: P01 (rows 2, 3)"},
      {"case matters", {"p01", "P01"}, std::nullopt},
      {"many rows of one", {"A", "A", "A", "A", "A", "A", "A"}, "1 subject code occurs more than once: A (rows 2, 3, 4, 5 and 3 more)"},
      {"many codes", {"A", "B", "C", "D", "E", "A", "B", "C", "D", "E", "E"},
       "5 subject codes occur more than once: A (rows 2, 7), B (rows 3, 8), C (rows 4, 9) and 2 more"},
  };
  for (const Case& c : cases) {
    TableNotes notes;
    notes.checkSubjects = true;
    long line = 1;
    for (const char* subject : c.subjects) noteTableRow(notes, ++line, rowOf(subject), {});
    EXPECT_EQ(repeatedSubjectsWarning(notes, "rows"), c.warning) << c.name;
  }
  // A subject's rows of different dates are its visits; two of one date are a repeat.
  {
    TableNotes dated;
    dated.checkSubjects = true;
    const std::pair<const char*, const char*> rows[] = {
        {"A", "2026-01-12"}, {"A", "2026-02-23"}, {"B", "2026-01-12"}, {"A", "2026-02-23"}, {"B", ""}};
    long line = 1;
    for (const auto& [subject, date] : rows) noteTableRow(dated, ++line, rowOf(subject), {}, date);
    EXPECT_EQ(repeatedSubjectsWarning(dated, "lines"), "1 subject code occurs more than once: A on 2026-02-23 (lines 3, 5)");
  }
  // Not looked for where a subject has rows of its visits.
  TableNotes notes;
  for (long line = 2; line < 5; ++line) noteTableRow(notes, line, rowOf("A"), {});
  EXPECT_EQ(repeatedSubjectsWarning(notes, "rows"), std::nullopt);
}

TEST(RepeatedSubjectsWarning, KeepsAFewNamesOfALargeTable) {
  TableNotes notes;
  notes.checkSubjects = true;
  for (long line = 2; line < 100'002; ++line) noteTableRow(notes, line, rowOf("S" + std::to_string(line % 40'000)), {});
  EXPECT_EQ(notes.repeated.size(), 3u);
  for (const RepeatedSubject& repeat : notes.repeated) EXPECT_LE(repeat.lines.size(), 4u);
  const std::optional<std::string> warning = repeatedSubjectsWarning(notes, "lines");
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->rfind("40000 subject codes occur more than once: S2 (lines 2, 40002, 80002), ", 0), 0u) << *warning;
  EXPECT_NE(warning->find(" and 39997 more"), std::string::npos) << *warning;
}

// The table of first lines keeps each key's first line through its growth,
// keys that share their low bits (the place they start at) included.
TEST(FirstLines, KeepsEachKeysFirstLineAsItGrows) {
  FirstLines lines;
  std::vector<std::uint64_t> keys;
  for (std::uint64_t k = 0; k < 3000; ++k) keys.push_back(k << 40 | 7);  // all start at the same place
  for (std::uint64_t k = 0; k < 20000; ++k) keys.push_back(k * 0x9E3779B97F4A7C15u + 2);
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(lines.find(keys[i], static_cast<long>(i) + 2), static_cast<long>(i) + 2);
  EXPECT_EQ(lines.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(lines.find(keys[i], 1), static_cast<long>(i) + 2) << i;
  lines.find(keys[5], 1) = -1;  // noted as repeated
  EXPECT_EQ(lines.find(keys[5], 99), -1);
  EXPECT_EQ(lines.size(), keys.size());
}

}  // namespace
}  // namespace batch
