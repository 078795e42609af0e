#include "batch/read/table_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "textio/text_rules.h"

namespace batch {
namespace {

using Fields = std::vector<std::string>;

// An empty subject leaves that column out, so item 1 moves to column 0; from and to allow a header
// to be put together in parts.
Fields headerOf(const std::string& subject, const std::string& prefix, int from = 1, int to = 90) {
  Fields header;
  if (!subject.empty()) header.push_back(subject);
  for (int item = from; item <= to; ++item) header.push_back(prefix + std::to_string(item));
  return header;
}

// A pair can be compared and printed by the test macros without further code.
std::optional<std::pair<std::string, int>> named(std::string_view header) {
  const std::optional<ItemName> name = itemName(header);
  if (!name) return std::nullopt;
  return std::make_pair(name->prefix, name->item);
}

TEST(ItemName, APrefixASeparatorAndTheNumber) {
  using Named = std::optional<std::pair<std::string, int>>;
  // The digits at the end are taken as one number from 1 to 90: "year2020" is 2020 and no item,
  // not item 20 of "year20", and the long run of digits must not wrap round to 1. The prefix is
  // lowered and loses its separator, so "SCL90_01" is item 1 of "scl90" while "scl90" is item 90
  // of "scl". "phq9" is a valid name here; it is the layout that leaves it out.
  const std::pair<const char*, Named> cases[] = {
      {"", std::nullopt},
      {"id", std::nullopt},
      {"q0", std::nullopt},
      {"q91", std::nullopt},
      {"year2020", std::nullopt},
      {"x100000000000000000001", std::nullopt},
      {"1", Named{{"", 1}}},
      {"scl1", Named{{"scl", 1}}},
      {"SCL90_01", Named{{"scl90", 1}}},
      {"scl90", Named{{"scl", 90}}},
      {"item_12", Named{{"item", 12}}},
      {"Item.12", Named{{"item", 12}}},
      {"ITEM-012", Named{{"item", 12}}},
      {" q7 ", Named{{"q", 7}}},
      {"x0001", Named{{"x", 1}}},
      {"phq9", Named{{"phq", 9}}},
  };
  for (const auto& [header, expected] : cases) EXPECT_EQ(named(header), expected) << header;
}

// The column names of a header, and where the layout finds items, subject and kept columns.
// A row as the readers hand it on.
RowReading readRow(const TableLayout& layout, const Fields& row, const MissingMarkers& missing) {
  // The view refers to fields, which must live until the row has been read.
  HeldFields fields;
  fields.assign(row);
  return readTableRow(layout, fields.view(), missing);
}

// The markers of --missing, added as the command line adds them.
MissingMarkers markers(std::initializer_list<const char*> texts) {
  MissingMarkers missing;
  for (const char* text : texts) addMissingMarker(missing, text);
  return missing;
}

Fields words(std::initializer_list<const char*> names) { return Fields(names.begin(), names.end()); }
// With pad the items 1 to 9 are written as 01 to 09, as some exports do.
Fields withItems(Fields header, const std::string& prefix, bool pad = false) {
  for (int item = 1; item <= 90; ++item)
    header.push_back(prefix + (pad && item < 10 ? "0" : "") + std::to_string(item));
  return header;
}

TEST(ReadTableLayout, FindsTheSubjectAndTheItemColumnsAmongOtherColumns) {
  struct Case {
    const char* name;
    Fields header;
    std::size_t subject;
    std::size_t firstItem;  // the column of item 1
  };
  Fields trailing = headerOf("", "q");
  trailing.push_back("Code");
  // The 0 in the prefix gives SCL90_01 to SCL90_09, which share the prefix "scl90" with the later
  // SCL90_10 and on. The subject's column at index 9 then splits one set of items in two.
  Fields middle = headerOf("", "SCL90_0", 1, 9);
  middle.push_back("SUBJECT");
  for (int item = 10; item <= 90; ++item) middle.push_back("SCL90_" + std::to_string(item));
  Fields itemsFirst = withItems({}, "scl");
  itemsFirst.push_back("patient");
  // Columns count from 0. id, code and subject are known as names of the subject in any case and
  // at any place; "patient" is not, and then the first column that holds no item is taken. A
  // prefix that does not cover the 90 items, such as that of phq9 or of q1 to q3, is passed over
  // as ordinary columns.
  const Case cases[] = {
      {"id first", headerOf("id", "scl"), 0, 1},
      {"no subject name: the first column", headerOf("patient", "item_"), 0, 1},
      {"code last", trailing, 90, 0},
      {"subject in the middle", middle, 9, 0},
      {"no subject name, items first: the first other column", itemsFirst, 90, 0},
      {"covariates that end in digits", withItems(words({"id", "phq9", "visit2", "age", "gad7"}), "scl"), 0, 5},
      {"zero padding and mixed case", withItems(words({"ID", "Visit2"}), "SCL90_", true), 0, 2},
      {"bare numbers", withItems(words({"code", "phq9"}), ""), 0, 2},
      {"an incomplete second prefix", withItems(words({"id", "q1", "q2", "q3"}), "item."), 0, 4},
  };
  for (const Case& c : cases) {
    const LayoutReading reading = readTableLayout(c.header);
    ASSERT_TRUE(reading.layout) << c.name << ": " << reading.error;
    EXPECT_EQ(reading.layout->subjectColumn, c.subject) << c.name;
    EXPECT_EQ(reading.layout->columns, c.header.size()) << c.name;
    EXPECT_EQ(reading.layout->itemColumns[1], c.firstItem) << c.name;
    // Reading the name back from the column found for each item checks the whole mapping, not just
    // its first entry.
    for (int item = 1; item <= 90; ++item)
      EXPECT_EQ(itemName(c.header[reading.layout->itemColumns[item]])->item, item) << c.name;
  }
}

TEST(ReadTableLayout, TheCommandLineChoosesPrefixSubjectAndKeptColumns) {
  // Three columns and two full sets of items: the first set starts at column 3, the second at 3 +
  // 90 = 93.
  const Fields twice = withItems(withItems(words({"id", "Site", "sex"}), "scl"), "t2_q");
  EXPECT_EQ(readTableLayout(twice).error,
            "both \"scl\" and \"t2_q\" name all 90 items; choose one with --items=PREFIX; table not read");
  ColumnChoice choice;
  // The choices are written in another case than the header on purpose, since names match without
  // regard to case.
  choice.itemPrefix = "T2_Q";
  choice.idColumn = "site";
  choice.keep = {"sex", "id"};
  choice.groupColumn = "SEX";
  const LayoutReading reading = readTableLayout(twice, choice);
  ASSERT_TRUE(reading.layout) << reading.error;
  EXPECT_EQ(reading.layout->itemColumns[1], 93u);
  EXPECT_EQ(reading.layout->subjectColumn, 1u);
  // Kept columns stay in the order asked for, sex before id, and not in that of the table. A
  // column may be kept and also serve as the group.
  EXPECT_EQ(reading.layout->keptColumns, (std::vector<std::size_t>{2, 0}));
  EXPECT_EQ(reading.layout->groupColumn, 2u);

  // The prefix is optional and not just empty, because an empty prefix is a real choice: columns
  // named by bare numbers. Of several columns to keep, the message names the one that is not
  // there.
  const std::pair<ColumnChoice, const char*> refusals[] = {
      {ColumnChoice{std::string("x"), "", {}, ""}, "no item columns named \"x\" for --items; table not read"},
      {ColumnChoice{std::nullopt, "pid", {}, ""}, "no column \"pid\" for --id; table not read"},
      {ColumnChoice{std::nullopt, "", {"sex", "age"}, ""}, "no column \"age\" for --keep; table not read"},
      {ColumnChoice{std::nullopt, "", {}, "group"}, "no column \"group\" for --group-by; table not read"},
  };
  const Fields once = withItems(words({"id", "sex"}), "scl");
  for (const auto& [refused, error] : refusals) EXPECT_EQ(readTableLayout(once, refused).error, error);
}

TEST(ReadTableLayout, TheColumnNamedDateGivesTheAdministrationsDate) {
  const std::pair<std::vector<std::string>, std::optional<std::size_t>> cases[] = {
      {withItems(words({"id", "Date"}), "q"), 1},
      {withItems(words({"id", "visit", " DATE "}), "q"), 2},
      {withItems(words({"id", "visit_date"}), "q"), std::nullopt},  // only a column named date
      {withItems(words({"id"}), "q"), std::nullopt},
  };
  for (const auto& [header, column] : cases) {
    const LayoutReading reading = readTableLayout(header);
    ASSERT_TRUE(reading.layout) << reading.error;
    EXPECT_EQ(reading.layout->dateColumn, column) << header[1];
  }
}

TEST(IsoDateOf, TheDateOfAnIsoDateAndNothingElse) {
  const std::pair<const char*, const char*> cases[] = {
      {"2026-01-05", "2026-01-05"},   {" 2026-01-05 ", "2026-01-05"}, {"2026-01-05T08:30", "2026-01-05"},
      {"2026-01-05 08:30:00", "2026-01-05"}, {"2026-13-05", ""},      {"2026-01-32", ""},
      {"05.01.2026", ""},             {"2026-1-5", ""},               {"2026-01-05x", ""},
      {"", ""},                        {"week 6", ""},
  };
  for (const auto& [field, date] : cases) EXPECT_EQ(isoDateOf(field), date) << '"' << field << '"';
}

TEST(ReadTableLayout, NamesTheMissingAndTheDoubledItems) {
  Fields missing = headerOf("id", "q");
  // The later column goes first; erasing q2 before it would move q17 to index 16.
  missing.erase(missing.begin() + 17);  // q17
  missing.erase(missing.begin() + 2);   // q2
  EXPECT_EQ(readTableLayout(missing).error,
            "the header does not name each of the 90 items once (columns \"q\"); no column for items 2 17; "
            "table not read");

  Fields doubled = headerOf("id", "q");
  // "Q_9" and "q9" are the same prefix and item once case and separator are dropped. The message
  // counts columns from 1, so index 91 is column 92.
  doubled.push_back("Q_9");
  EXPECT_EQ(readTableLayout(doubled).error,
            "the header does not name each of the 90 items once (columns \"q\"); item 9 is in more than one "
            "column: \"q9\" (column 10) \"Q_9\" (column 92); table not read");
}

TEST(ReadTableLayout, AHeaderWithoutItemsNamesItsSeparatorAndNames) {
  // A semicolon export read with commas: one long name.
  EXPECT_EQ(readTableLayout(words({"id;scl1;scl2"})).error,
            "no columns name the 90 items (separator ','; the names seen: \"id;scl1;scl2\"); table not read");
  EXPECT_EQ(readTableLayout(words({"id", "a", "b", "c", "d", "e", "f", "g", "h", "phq9"}), {}, ';').error,
            "no columns name the 90 items (separator ';'; the names seen: \"id\", \"a\", \"b\", \"c\", \"d\", "
            "\"e\", \"f\", \"g\" and 2 more); table not read");
  // A workbook's or a statistical file's columns have no separator to name.
  EXPECT_EQ(readTableLayout(words({"id", "age", "phq9"}), {}, NO_SEPARATOR).error,
            "no columns name the 90 items (the names seen: \"id\", \"age\", \"phq9\"); table not read");
}

TEST(ReadTableRow, TheColumnsOfAFileWithoutSeparatorTakeNoDecimalComma) {
  Fields header = headerOf("id", "q");
  Fields row(91, "2");
  row[0] = "CASE1";
  row[1] = "2,5";
  const TableLayout columns = *readTableLayout(header, {}, NO_SEPARATOR).layout;
  const TableLayout semicolons = *readTableLayout(header, {}, ';').layout;
  EXPECT_FALSE(readRow(columns, row, {}).error.empty());
  const RowReading read = readRow(semicolons, row, {});
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.sheet[1], 2.5f);
}

TEST(ReadTableRow, ReadsNumbersAndTheMarksOfUnansweredItems) {
  const TableLayout layout = *readTableLayout(headerOf("id", "q")).layout;
  Fields row(91, "2");
  row[0] = "CASE1";
  row[1] = "";
  row[2] = "NA";
  row[3] = ".";
  row[4] = "-9999";
  row[5] = " 3 ";
  row[6] = "2.5";
  row[7] = "skipped";
  row[8] = "5";
  RowReading reading = readRow(layout, row, markers({"skipped"}));
  ASSERT_EQ(reading.error, "");
  EXPECT_EQ(reading.subject, "CASE1");
  for (int item = 1; item <= 4; ++item) EXPECT_EQ(reading.sheet[item], core::NULL_SCORE) << item;
  EXPECT_EQ(reading.sheet[5], 3.0f);
  EXPECT_EQ(reading.sheet[6], 2.5f);
  EXPECT_EQ(reading.sheet[7], core::NULL_SCORE);
  EXPECT_EQ(reading.sheet[8], 5.0f) << "the range is checked later";

  for (const char* bad : {"3X", "X", "1,5", "&H1F", "1 2", "skipped"}) {
    row[7] = bad;
    reading = readRow(layout, row, MissingMarkers{});
    EXPECT_EQ(reading.error, "item 7: \"" + std::string(bad) + "\" is not a number; not scored") << bad;
  }
  row.pop_back();
  EXPECT_EQ(readRow(layout, row, markers({"skipped"})).error, "90 fields where the header has 91; not scored");
}

TEST(ReadTableRow, CountsTheRowsFurtherFieldsThatAreNotNumbers) {
  const TableLayout layout = *readTableLayout(headerOf("id", "q")).layout;
  struct Case {
    std::vector<std::pair<int, const char*>> fields;  // item, text
    std::string error;
    std::vector<std::string> notNumbers;
  };
  const Case cases[] = {
      {{{12, " ND "}}, "item 12: \"ND\" is not a number; not scored", {"ND"}},
      {{{30, "ND"}, {12, "x"}}, "item 12: \"x\" is not a number (and 1 more faulty field in this row); not scored",
       {"x", "ND"}},
      {{{3, "ND"}, {4, "ND"}, {90, "?"}, {60, "99"}},
       "item 3: \"ND\" is not a number (and 2 more faulty fields in this row); not scored", {"ND", "ND", "?"}},
  };
  for (const Case& c : cases) {
    Fields row(91, "2");
    for (const auto& [item, text] : c.fields) row[item] = text;
    const RowReading reading = readRow(layout, row, MissingMarkers{});
    EXPECT_EQ(reading.error, c.error);
    EXPECT_EQ(reading.notNumbers, c.notNumbers) << c.error;
    // Each field that is not a number is unanswered in the sheet, the others read.
    for (const auto& [item, text] : c.fields) {
      const float expected = std::string_view(text) == "99" ? 99.0f : core::NULL_SCORE;
      EXPECT_EQ(reading.sheet[item], expected) << item;
    }
    EXPECT_EQ(reading.sheet[1], 2.0f);
    // The values outside the coding count among the row's faults.
    EXPECT_NE(notNumberError(reading, 2).find(std::to_string(c.notNumbers.size() + 1) + " more faulty fields"),
              std::string::npos)
        << notNumberError(reading, 2);
  }
  // The room of a row reused: a row of digits after one with faults keeps none of them.
  RowReading room;
  HeldFields fields;
  Fields faulty(91, "2");
  faulty[5] = "ND";
  fields.assign(faulty);
  readTableRow(layout, fields.view(), MissingMarkers{}, room);
  ASSERT_EQ(room.notNumbers.size(), 1u);
  fields.assign(Fields(91, "1"));
  readTableRow(layout, fields.view(), MissingMarkers{}, room);
  EXPECT_EQ(room.error, "");
  EXPECT_TRUE(room.notNumbers.empty());
}

TEST(ReadTableRow, ADecimalCommaWhereCommasDoNotSeparate) {
  // The layout carries the separator, and with a semicolon a single comma in a field can be read
  // as a decimal point.
  TableLayout layout = *readTableLayout(headerOf("id", "q"), {}, ';').layout;
  Fields row(91, "2");
  row[1] = "2,5";
  row[2] = " 0,25 ";
  RowReading reading = readRow(layout, row, MissingMarkers{});
  ASSERT_EQ(reading.error, "");
  EXPECT_EQ(reading.sheet[1], 2.5f);
  EXPECT_EQ(reading.sheet[2], 0.25f);
  // A second comma makes it no number, so the text is not cut at "1,5".
  row[2] = "1,5,3";
  EXPECT_EQ(readRow(layout, row, MissingMarkers{}).error, "item 2: \"1,5,3\" is not a number; not scored");
  // Only the separator changes, and item 2 is reset to a plain digit, so that the refusal of item
  // 1 comes from the separator alone.
  layout.separator = ',';
  row[2] = "1";
  EXPECT_EQ(readRow(layout, row, MissingMarkers{}).error, "item 1: \"2,5\" is not a number; not scored");
}

TEST(ReadTableRow, ADigitIsItsValueUnlessMissingNamesIt) {
  const TableLayout layout = *readTableLayout(headerOf("id", "q")).layout;
  Fields row(91, "2");
  for (int digit = 0; digit <= 9; ++digit) row[static_cast<std::size_t>(digit) + 1] = std::to_string(digit);
  RowReading reading = readRow(layout, row, MissingMarkers{});
  ASSERT_EQ(reading.error, "");
  for (int digit = 0; digit <= 9; ++digit) EXPECT_EQ(reading.sheet[digit + 1], static_cast<float>(digit)) << digit;
  reading = readRow(layout, row, markers({"9", "0"}));
  ASSERT_EQ(reading.error, "");
  EXPECT_EQ(reading.sheet[1], core::NULL_SCORE);
  EXPECT_EQ(reading.sheet[2], 1.0f);
  EXPECT_EQ(reading.sheet[10], core::NULL_SCORE);
  EXPECT_EQ(reading.sheet[11], 2.0f);
}

}  // namespace
}  // namespace batch

namespace batch {
namespace {

// A marker that is a number marks every field of its value, as the hint for a
// recurring code names it (the value's shortest text): 99 marks 99.0 and, where
// commas do not separate, 99,0; a text marks itself only.
TEST(ReadTableRow, AMarkerThatIsANumberMarksItsValueHoweverWritten) {
  struct Case {
    const char* marker;
    const char* field;
    char separator;
    bool unanswered;
  };
  const Case cases[] = {
      {"99", "99", ',', true},   {"99", "99.0", ',', true},  {"99", " 99.00 ", ',', true}, {"99", "99,0", ';', true},
      {"99.0", "99", ',', true}, {"9", "9", ',', true},      {"9", "9.0", ',', true},      {"9", "09", ',', true},
      {"-9", "-9.0", ',', true}, {"99", "99.5", ',', false}, {"99", "990", ',', false},    {"x", "x", ',', true},
      {"9", "1e1", ',', false},  {"2.5", "2,5", ';', true},  {"99", "1e2", ',', false},
  };
  for (const Case& c : cases) {
    Fields header = withItems(words({"id"}), "q");
    Fields row(header.size(), "1");
    row[1] = c.field;
    const TableLayout layout = *readTableLayout(header, {}, c.separator).layout;
    const RowReading reading = readRow(layout, row, markers({c.marker}));
    const std::string what = std::string(c.marker) + " and \"" + c.field + "\"";
    if (c.unanswered) {
      EXPECT_EQ(reading.error, "") << what;
      EXPECT_EQ(reading.sheet[1], core::NULL_SCORE) << what;
    } else {
      EXPECT_NE(reading.sheet[1], core::NULL_SCORE) << what;
    }
    EXPECT_EQ(reading.sheet[2], 1.0f) << what;
  }
}

// A row in place as the CSV reader hands on a plain record: its own bytes
// with the table's separator, more bytes of the block after it.
struct PlacedRow {
  std::string bytes;
  // Each entry is the offset just past a field, so the next field starts one byte later, after the
  // separator.
  std::vector<std::uint32_t> ends;
  PlacedRow(const Fields& row, char separator) {
    for (const std::string& field : row) {
      // The test is on ends and not on bytes, because a first field that is empty leaves bytes
      // empty while its separator is still needed.
      if (!ends.empty()) bytes += separator;
      bytes += field;
      ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    }
    const std::size_t length = bytes.size();
    // Bytes go after the row before the view is made, since growing the string can move it. They
    // begin with a line end and hold digits, so a read beyond the last field would find something
    // that looks like an answer.
    bytes += "\r\n7,7,7,7";
    view = {std::string_view(bytes).substr(0, length), ends};
  }
  // The view points into this object's own string, so a PlacedRow must be used where it was made
  // and not copied.
  RowFields view;
};

// The value of an item's field by the documented rule, read here without
// any quick path: blanks around it trimmed; empty, NA, "." and the extra
// markers unanswered; a decimal comma where commas do not separate; otherwise
// the number rule's single, unanswered when a marker that is a number has its
// value, or no number.
std::optional<float> ruleValue(std::string_view field, char separator, const MissingMarkers& missing) {
  const std::string_view text = trimmedField(field);
  if (text.empty() || text == "NA" || text == "." ||
      std::find(missing.extra.begin(), missing.extra.end(), text) != missing.extra.end())
    return core::NULL_SCORE;
  std::string pointed(text);
  if (separator != ',') std::replace(pointed.begin(), pointed.end(), ',', '.');
  const std::optional<float> value = plainNumberValue(pointed);
  for (const std::string& marker : missing.extra)
    if (value && plainNumberValue(marker) == *value) return core::NULL_SCORE;
  return value;
}

// Rows of one-digit, empty and NA fields take a quick path (four fields at a
// time where the items stand side by side in order), fields of digits and a
// point another: on every layout and every mix of fields, with and without
// extra markers, the answers are those of the rule field by field, bit for
// bit, and the error names the first field that is not a number.
TEST(ReadTableRow, TheQuickReadingsAgreeWithTheRuleFieldByField) {
  Fields inOrder = withItems(words({"id"}), "q");
  Fields covariatesAround = withItems(words({"id", "age"}), "q");
  covariatesAround.push_back("visit2");
  Fields itemsLast = withItems({}, "q");
  itemsLast.push_back("id");
  Fields shuffled = inOrder;
  std::swap(shuffled[10], shuffled[11]);
  Fields broken = inOrder;
  broken.insert(broken.begin() + 45, "age");
  const char* const texts[] = {"0", "1", "2", "3", "4",
                               "5", "9", "", "NA", ".", " 2", "2.5", "10", "x", "/", ":", "na", "N/A", "NA ", " ",
                               "2.00", "3.0", "1.67", "4.0", "4.00000001", "-0", "1e0", "2.", ".5", "0.0", "99",
                               "-9", "1.6666666666666667", "123456789012345", "1234567890123456", "1.2.3", "2,5",
                               "+1", "2 ", "\t3", "2\r"};
  std::uint32_t random = 90;
  for (const Fields* header : {&inOrder, &covariatesAround, &itemsLast, &shuffled, &broken})
    for (const char separator : {',', ';'})
      for (const MissingMarkers& missing : {MissingMarkers{}, markers({"99", "-9"}), markers({"9", "2.00"}), markers({"9.0", "x"})}) {
        const TableLayout layout = *readTableLayout(*header, {}, separator).layout;
        RowReading quick;  // one room for the rows, as the readers keep it: a row's reading tells the next one's
        for (int trial = 0; trial < 300; ++trial) {
          Fields row(header->size(), "1");
          // By turns ten rows of mostly digits and empty fields, of mostly NA,
          // of mostly decimals as exports write them; now and then anything.
          const int kind = trial / 10 % 3;
          for (std::string& field : row) {
            random = random * 1103515245 + 12345;
            const std::uint32_t pick = (random >> 16) % 1000;
            field = pick >= 980 ? texts[pick % std::size(texts)]
                    : pick >= 900 ? (kind == 1 ? "NA" : "")
                    : kind == 2   ? texts[20 + pick % 4]
                                  : texts[pick % 5];
            if (separator == ',' && field == "2,5") field = "2";  // the comma would split it
          }
          // A short subject before the items: the first item ends before its fourth byte.
          row[*layout.subjectColumn] = trial % 7 == 0 ? "7" : "S" + std::to_string(trial);
          const PlacedRow placed(row, separator);
          readTableRow(layout, placed.view, missing, quick);
          int firstBad = 0;
          for (int item = 1; item <= core::ITEM_COUNT && firstBad == 0; ++item)
            if (!ruleValue(row[layout.itemColumns[item]], separator, missing)) firstBad = item;
          ASSERT_EQ(quick.error.empty(), firstBad == 0) << quick.error << " in trial " << trial;
          ASSERT_EQ(quick.subject, row[*layout.subjectColumn]);
          if (firstBad != 0) {
            ASSERT_EQ(quick.notNumberItem, firstBad) << trial;
          } else {
            for (int item = 1; item <= core::ITEM_COUNT; ++item) {
              const std::optional<float> rule = ruleValue(row[layout.itemColumns[item]], separator, missing);
              ASSERT_EQ(std::bit_cast<std::uint32_t>(quick.sheet[item]), std::bit_cast<std::uint32_t>(*rule))
                  << "item " << item << " \"" << row[layout.itemColumns[item]] << "\" of trial " << trial;
            }
          }
          HeldFields held;
          held.assign(row);
          EXPECT_EQ(readTableRow(layout, held.view(), missing).error, quick.error);
        }
      }
}

// A row cut short or too long is refused whatever its fields hold.
TEST(ReadTableRow, ARowCutShortIsRefusedOnEveryPath) {
  const TableLayout layout = *readTableLayout(withItems(words({"id"}), "q")).layout;
  for (const char* answer : {"2", "NA", "2.00", ""}) {
    Fields row(91, answer);
    row[0] = "S1";
    for (const std::size_t size : {std::size_t{90}, std::size_t{50}, std::size_t{92}}) {
      Fields cut = row;
      cut.resize(size, answer);
      const PlacedRow placed(cut, ',');
      const RowReading reading = readTableRow(layout, placed.view, MissingMarkers{});
      EXPECT_EQ(reading.error, std::to_string(size) + " fields where the header has 91; not scored") << answer;
      EXPECT_EQ(reading.subject, "S1");
    }
  }
}

// The table readers keep one room for every row: what a row before left in
// it (a subject, an error, answers) is not in the next row's reading.
TEST(ReadTableRow, ARoomUsedBeforeHoldsTheNextRowsReadingOnly) {
  const TableLayout layout = *readTableLayout(headerOf("id", "q")).layout;
  // The first row leaves a subject, an error and 2s behind; the second is almost empty, so a
  // leftover 2 would show.
  Fields bad(91, "2"), good(91, "");
  bad[0] = "FIRST", bad[5] = "x";
  good[0] = "SECOND", good[1] = "3";
  Fields shorter(good.begin(), good.end() - 1);
  RowReading room;
  // The order puts a readable row after each kind of failure: first a bad field, then a row one
  // field short.
  for (const Fields* row : {&bad, &good, &shorter, &good}) {
    HeldFields fields;
    fields.assign(*row);
    readTableRow(layout, fields.view(), MissingMarkers{}, room);
    const RowReading fresh = readTableRow(layout, fields.view(), MissingMarkers{});
    EXPECT_EQ(room.subject, fresh.subject);
    EXPECT_EQ(room.error, fresh.error);
    // After an error the sheet is not compared; only subject and error count then.
    if (fresh.error.empty()) {
      EXPECT_EQ(room.sheet, fresh.sheet);
    }
  }
  // A header of items alone leaves no column for the subject, so the name of the row before must
  // be replaced by an empty one.
  const TableLayout noSubject = *readTableLayout(headerOf("", "q")).layout;
  HeldFields fields;
  fields.assign(Fields(good.begin() + 1, good.end()));
  readTableRow(noSubject, fields.view(), MissingMarkers{}, room);
  EXPECT_EQ(room.subject, "");
  EXPECT_EQ(room.error, "");
}

TEST(PlainNumberValue, GivesTheNumberRulesSingle) {
  // One digit takes a quick path, plain decimals another; both must agree with the rule.
  for (const char* text : {"0", "1", "4", "5", "9", " 3 ", "\t2", "-0", "+1", "2.5", "-9999", "04", "1e0", "1E1",
                           "0.30000000000000004", "123456789012345678", "3.4028236e38"}) {
    const std::string_view trimmed = trimmedField(text);
    const textio::NumberReading reading = textio::textToNumber(trimmed);
    // The reference must have used up the whole text, or its value would be that of a part of it.
    ASSERT_EQ(reading.end, trimmed.size()) << text;
    const std::optional<float> value = plainNumberValue(text);
    EXPECT_EQ(value, textio::toSingle(reading.value)) << text;
    // A value can be absent where the number does not fit a single, so it is checked before it is
    // used.
    if (value) {
      EXPECT_EQ(std::signbit(*value), std::signbit(reading.value)) << text;  // "-0" is -0
    }
  }
  // Hexadecimal, inf and NaN are listed because common library conversions accept them; a table
  // field must not.
  for (const char* other : {"", "X", "3X", "0x1", "inf", "NaN", "1,5", "--1"}) EXPECT_FALSE(plainNumberValue(other)) << other;
}

}  // namespace
}  // namespace batch
