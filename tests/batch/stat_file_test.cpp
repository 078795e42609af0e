/*
 * Checks reading and writing of statistics files: the kind of table by file name, legal variable
 * names, the round trip through SPSS and Stata files, the gathering of a row's fields, stop
 * signals, broken input and dates. Most file tests let writeStatFile ask one callback for rows and
 * hand the bytes to another, then read those bytes with readStatBytes or, through a file, with
 * readStatFile. Both readers return an error text that is empty on success, except that a stop
 * signal is thrown.
 */
#include "batch/read/stat_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <tuple>
#include <utility>

#include "support/temp_dir.h"
#include "textio/failure.h"

namespace batch {
namespace {

// What one reading delivered; the error is empty if it succeeded.
struct ReadBack {
  std::vector<StatColumn> columns;
  std::vector<std::vector<std::string>> rows;
  std::string error;
};

// Reads a whole file held in memory. The rows are turned into strings by fieldTexts inside the
// callback, so they can be compared after the reading is over.
ReadBack readBack(const std::string& bytes, TableKind kind) {
  ReadBack back;
  StatRows rows{[&](const std::vector<StatColumn>& columns) {
                  back.columns = columns;
                  return true;
                },
                [&](long, const RowFields& values) {
                  back.rows.push_back(fieldTexts(values));
                  return true;
                }};
  back.error = readStatBytes(bytes, kind, rows);
  return back;
}

// Only the extension of the last path component counts: dir.sav/a is text.
TEST(TableKind, ByTheExtensionInAnyCase) {
  const std::pair<const char*, TableKind> cases[] = {
      {"a.csv", TableKind::Text},          {"a.tsv", TableKind::Text},       {"dir.sav/a", TableKind::Text},
      {"a", TableKind::Text},              {"a.SAV", TableKind::Spss},       {"x/a.zsav", TableKind::Spss},
      {"a.por", TableKind::SpssPortable},  {"a.dta", TableKind::Stata},      {"a.sas7bdat", TableKind::Sas},
      {"a.XPT", TableKind::SasTransport},  {"a.xlsx", TableKind::Workbook},  {"A.XLSM", TableKind::Workbook},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(tableKindOf(path), kind) << path;
}

// Characters that are not allowed become underscores, byte by byte, so the two-byte letter gives
// two. A leading digit gets a v in front, and names are cut to 32 bytes. A name already taken, in
// any case of letters, gets a number: "visit 2" becomes visit_2, which is taken, and so visit_2_2.
TEST(StatVariableName, LegalAndDistinct) {
  const std::vector<std::string> taken = {"subject", "SOM_mean", "visit_2"};
  const std::pair<const char*, const char*> cases[] = {
      {"age", "age"},           {"visit 2", "visit_2_2"}, {"2nd", "v2nd"},
      {"", "v"},                {"Subject", "Subject_2"}, {"\xC3\xA4ge", "__ge"},
      {"a_very_long_name_of_a_column_of_the_table", "a_very_long_name_of_a_column_of_"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(statVariableName(name, taken), expected) << name;
}

TEST(StatFile, WhatIsWrittenReadsBackInBothFormats) {
  const std::vector<StatOutputColumn> columns = {
      {"subject", "Subject", false, 5, false},
      {"SOM_mean", "Somatization: mean", true, 1, false},
      {"case", "Case", true, 1, true},
  };
  // The second row leaves both numbers without a value; they must read back as empty texts, not as
  // 0.
  const std::vector<std::vector<StatValue>> rows = {
      {{StatValue::Kind::Text, 0, "CASE1"}, {StatValue::Kind::Number, 2.25, ""}, {StatValue::Kind::Number, 1, ""}},
      {{StatValue::Kind::Text, 0, "\xC3\xA9"}, {}, {}},
  };
  for (StatFormat format : {StatFormat::Sav, StatFormat::Dta}) {
    // The writer asks for one row at a time, so this marks the row to give next. It starts again
    // for each format.
    std::size_t next = 0;
    std::string bytes;
    const std::string error = writeStatFile(
        format, columns, static_cast<long>(rows.size()),
        [&](std::vector<StatValue>& row) {
          row = rows[next++];
          return true;
        },
        [&](std::string_view written) {
          bytes += written;
          return true;
        });
    ASSERT_EQ(error, "");
    const ReadBack back = readBack(bytes, format == StatFormat::Sav ? TableKind::Spss : TableKind::Stata);
    ASSERT_EQ(back.error, "");
    ASSERT_EQ(back.columns.size(), 3u);
    EXPECT_EQ(back.columns[0].name, "subject");
    EXPECT_FALSE(back.columns[0].numeric);
    EXPECT_TRUE(back.columns[1].numeric);
    EXPECT_EQ(back.rows, (std::vector<std::vector<std::string>>{{"CASE1", "2.25", "1"}, {"\xC3\xA9", "", ""}}));
  }
}

// Values carry their column number, and columns can become known while a row is under way.
// Whatever the order, finish must give one field per column, empty where no value came and the
// last value where several did.
TEST(ColumnFields, AFieldForEachColumnWhateverTheOrderOfTheValues) {
  struct Value {
    std::size_t column;
    // Can be lower than the count given to finish, as in the case where the row starts with 1
    // column and ends with 3.
    std::size_t columns;  // the columns known when it comes
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<Value> values;
    std::size_t columns;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"in order", {{0, 3, {"a"}}, {1, 3, {"b"}}, {2, 3, {"c"}}}, 3, {"a", "b", "c"}},
      {"an empty value", {{0, 2, {"ab"}}, {1, 2, {}}}, 2, {"ab", ""}},
      {"columns without a value", {{1, 4, {"b"}}}, 4, {"", "b", "", ""}},
      {"no value", {}, 2, {"", ""}},
      {"no column", {}, 0, {}},
      {"a column again: its last value", {{0, 2, {"a"}}, {1, 2, {"b"}}, {1, 2, {"c"}}}, 2, {"a", "c"}},
      {"out of order", {{2, 3, {"c"}}, {0, 3, {"a"}}}, 3, {"a", "", "c"}},
      {"out of order, then on", {{1, 3, {"b"}}, {0, 3, {"a"}}, {2, 3, {"xy"}}}, 3, {"a", "b", "xy"}},
      {"in order after an out of order row", {{0, 2, {"a"}}, {1, 2, {"b"}}}, 2, {"a", "b"}},
      {"a column more during the row", {{0, 1, {"a"}}, {1, 2, {"b"}}}, 3, {"a", "b", ""}},
      {"out of order, a column more", {{1, 2, {"b"}}, {0, 2, {"a"}}, {2, 3, {"c"}}}, 3, {"a", "b", "c"}},
  };
  ColumnFields fields;  // one room for all the rows, as a reading has
  // Nothing is reset between the cases, so finish must leave the room ready for the next row. "An
  // empty value" puts "ab" in column 0, and the case after it, which sets only column 1, expects
  // column 0 to be empty.
  for (const Case& c : cases) {
    for (const Value& value : c.values) fields.set(value.column, value.columns, value.text);
    EXPECT_EQ(fieldTexts(fields.finish(c.columns)), c.fields) << c.name;
  }
}

TEST(StatFile, SmallNumbersOfDateColumnsAreDatesAndOfOtherColumnsDigits) {
  // A date's number can be one an answer has: the column's format decides.
  struct Case {
    StatFormat format;
    const char* dateFormat;
    // Written to both columns; only the second has the date format.
    double number;
    const char* date;
  };
  // Stata's %td counts days and %tc milliseconds from 1960-01-01, SPSS seconds from 1582-10-14. So
  // 5 under %td is January 6, while 9 under %tc and 3 under DATE11 do not leave the first second
  // or day.
  const Case cases[] = {
      {StatFormat::Dta, "%td", 5, "1960-01-06"},        {StatFormat::Dta, "%td", 0, "1960-01-01"},
      {StatFormat::Dta, "%tc", 9, "1960-01-01T00:00:00"}, {StatFormat::Sav, "DATE11", 3, "1582-10-14"},
      {StatFormat::Sav, "DATETIME20", 7, "1582-10-14T00:00:07"},
  };
  for (const Case& c : cases) {
    // The date after another column, as the values after a row's first come the quickest way.
    const std::vector<StatOutputColumn> columns = {{"answer", "", true, 1, false, false},
                                                   {"visit", "", true, 1, false, false, c.dateFormat}};
    std::string bytes;
    ASSERT_EQ(writeStatFile(
                  c.format, columns, 2,
                  [&](std::vector<StatValue>& row) {
                    // Both rows are alike, so the second shows that the choice between digits and
                    // date holds beyond the first row.
                    row = {{StatValue::Kind::Number, c.number, ""}, {StatValue::Kind::Number, c.number, ""}};
                    return true;
                  },
                  [&](std::string_view written) {
                    bytes += written;
                    return true;
                  }),
              "");
    const ReadBack back = readBack(bytes, c.format == StatFormat::Sav ? TableKind::Spss : TableKind::Stata);
    ASSERT_EQ(back.error, "") << c.dateFormat;
    const std::string digit = std::to_string(static_cast<int>(c.number));
    EXPECT_EQ(back.rows, (std::vector<std::vector<std::string>>{{digit, c.date}, {digit, c.date}})) << c.dateFormat;
  }
}

// A stop check that reports SIGTERM from its given call on.
int stopChecks = 0;
// Set together with stopChecks before each reading that counts; left at 0, the very first check
// would stop.
int stopFromCheck = 0;
int countedStop() { return ++stopChecks >= stopFromCheck ? SIGTERM : 0; }

// Reads the same file twice: once to the end, to learn how often the stop is checked, and once
// with the stop set shortly before that end.
TEST(StatFile, ReadFromAPathUntilAStopSignal) {
  testing_support::TempDir dir;
  const std::vector<StatOutputColumn> columns = {{"subject", "Subject", false, 8, false}, {"a", "A", true, 1, false}};
  const long count = 20000;  // several blocks of ReadStat's reading
  long next = 0;
  std::string bytes;
  ASSERT_EQ(writeStatFile(
                StatFormat::Sav, columns, count,
                [&](std::vector<StatValue>& row) {
                  row = {{StatValue::Kind::Text, 0, "S" + std::to_string(next)},
                         {StatValue::Kind::Number, static_cast<double>(next % 5), ""}};
                  ++next;
                  return true;
                },
                [&](std::string_view written) {
                  bytes += written;
                  return true;
                }),
            "");
  testing_support::writeFile("t.sav", bytes);
  long seen = 0;
  std::string last;
  StatRows rows{[](const std::vector<StatColumn>&) { return true; },
                [&](long, const RowFields& values) {
                  ++seen;
                  last = std::string(values[0]) + "," + std::string(values[1]);
                  return true;
                }};
  // A mark too high to be reached, so this reading only counts its checks.
  stopChecks = 0, stopFromCheck = 1 << 30;
  EXPECT_EQ(readStatFile(dir.path() + "/t.sav", TableKind::Spss, rows, countedStop), "");
  EXPECT_EQ(seen, count);
  // The last row is number 19999, and 19999 % 5 is 4.
  EXPECT_EQ(last, "S19999,4");
  const int reads = stopChecks;
  // With more than three checks, the mark set next is the third at the earliest, so the stop comes
  // after reading has begun.
  ASSERT_GT(reads, 3);
  // The last check but one of the full reading, as the counter starts again from 0.
  seen = 0, stopChecks = 0, stopFromCheck = reads - 1;
  // A stop leaves readStatFile as an exception carrying the signal, not as an error text; getting
  // past the call is therefore the failure.
  try {
    readStatFile(dir.path() + "/t.sav", TableKind::Spss, rows, countedStop);
    ADD_FAILURE() << "the stop signal did not end the reading";
  } catch (const textio::TerminationRequest& request) {
    EXPECT_EQ(request.signal, SIGTERM);
  }
  // The rows after the stop were not handed on.
  EXPECT_LT(seen, count);
  // The counter is still past its mark here, yet a file that does not exist must come back as an
  // error text.
  EXPECT_NE(readStatFile(dir.path() + "/none.sav", TableKind::Spss, rows, countedStop), "");
}

TEST(StatFile, BrokenBytesAreAnErrorNotACrash) {
  // No bytes at all, the start of an SPSS header cut short, and zeros long enough to be taken for
  // a header.
  for (const std::string& bytes : {std::string(), std::string("$FL2"), std::string(300, '\0')}) {
    EXPECT_NE(readBack(bytes, TableKind::Spss).error, "");
    EXPECT_NE(readBack(bytes, TableKind::Stata).error, "");
  }
}

TEST(StatTime, DateFormatsReadAsIso) {
  // A Stata format may carry a display pattern after %td and is still a date. %tm, which counts
  // months, is not treated as a date, and DATEX shows that starting like a date format is not
  // enough.
  const std::pair<const char*, StatTime> formats[] = {
      {"DATE11", StatTime::SpssDate},       {"ADATE10", StatTime::SpssDate},  {"EDATE10", StatTime::SpssDate},
      {"SDATE10", StatTime::SpssDate},      {"DATETIME20", StatTime::SpssDateTime}, {"YMDHMS19", StatTime::SpssDateTime},
      {"%td", StatTime::StataDate},         {"%tdCCYY-NN-DD", StatTime::StataDate}, {"%tc", StatTime::StataDateTime},
      {"%tC", StatTime::StataDateTime},     {"F8.2", StatTime::None},          {"%9.0g", StatTime::None},
      {"DATEX", StatTime::None},            {"%tm", StatTime::None},           {"", StatTime::None},
  };
  for (auto [format, time] : formats) EXPECT_EQ(statTimeOf(format), time) << format;
  // Years 1 to 9999 are covered: 2936549 days is the last date, and one day more gives an empty
  // text, as does 1e300, far beyond any integer type. Negative numbers are days before 1960. For a
  // time of day, 34200 seconds are 9 hours 30 minutes, so 7 more give 09:30:07.
  const std::tuple<StatTime, double, const char*> values[] = {
      {StatTime::SpssDate, 13986950400.0, "2026-01-05"},      {StatTime::SpssDate, 0, "1582-10-14"},
      {StatTime::SpssDateTime, 13986950400.0 + 34200 + 7, "2026-01-05T09:30:07"},
      {StatTime::StataDate, 24111, "2026-01-05"},             {StatTime::StataDate, 0, "1960-01-01"},
      {StatTime::StataDate, -1, "1959-12-31"},                {StatTime::StataDate, 23435.0, "2024-02-29"},
      {StatTime::StataDateTime, 24111.0 * 86400000 + 34200000, "2026-01-05T09:30:00"},
      {StatTime::StataDate, 1e300, ""},
      {StatTime::StataDate, -715509, "0001-01-01"},         {StatTime::StataDate, 2936549, "9999-12-31"},
      {StatTime::StataDate, -350000, "1001-09-25"},         {StatTime::StataDate, 2936550, ""},
      {StatTime::SpssDateTime, 86400.0 * 365 + 3600 * 23 + 60 * 59 + 59, "1583-10-14T23:59:59"},
  };
  for (auto [time, value, iso] : values) EXPECT_EQ(statTimeText(time, value), iso) << value;
}

}  // namespace
}  // namespace batch
