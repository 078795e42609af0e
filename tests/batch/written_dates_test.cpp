#include "batch/read/written_dates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace batch {
namespace {

DateEvidence evidenceOf(const std::vector<std::string>& values) {
  DateEvidence evidence;
  for (std::size_t i = 0; i < values.size(); ++i) addDateValue(evidence, values[i], static_cast<long>(i + 2));
  return evidence;
}

// A column judged as a whole, and whether it could still be one to rewrite after its values.
TEST(WrittenDates, AColumnIsJudgedAsAWhole) {
  using V = std::vector<std::string>;
  const DateOrder unset = DateOrder::Unset, dmy = DateOrder::DayMonthYear, mdy = DateOrder::MonthDayYear,
                  ymd = DateOrder::YearMonthDay;
  const auto no = DateJudgement::NoDates, iso = DateJudgement::Iso, rewritten = DateJudgement::Rewritten,
             ambiguous = DateJudgement::Ambiguous;
  struct Case {
    V values;
    DateOrder given;
    DateJudgement::Verdict verdict;
    DateOrder order;  // Rewritten: how the fields read
    bool mayBe;       // mayBeRewrittenDates
  };
  const Case cases[] = {
      // no dates to rewrite: a text, a day that does not exist, a two-digit year, two forms, both orders
      {{"05.01.2026", "unknown"}, unset, no, unset, false},
      {{"29.02.2025", "01.03.2025"}, unset, no, unset, false},
      {{"31/04/2026"}, unset, no, unset, false},  // day first April 31, month first a month 31
      {{"0/5/2026"}, unset, no, unset, false},
      {{"5.1.26"}, unset, no, unset, false},
      {{"05.01.2026", "05/01/2026"}, unset, no, unset, false},
      {{"25/12/2025", "12/25/2025"}, unset, no, unset, false},
      {{"12/25/2025", "01/05/2026"}, dmy, no, unset, false},
      {{"25/12/2025"}, mdy, no, unset, false},
      {{"", " "}, unset, no, unset, true},  // nothing seen yet: any form may follow
      {{"2026/13/01"}, unset, no, unset, false},  // the year first: the month second, never the day
      {{"2025/02/29"}, unset, no, unset, false},
      {{"2026/01/12", "12/01/2026"}, unset, no, unset, false},
      {{"2026/01/12", "2026-01-13"}, unset, no, unset, false},
      {{"2026/01/12", "13.01.2026"}, unset, no, unset, false},
      {{"026/01/12"}, unset, no, unset, false},
      // ISO: kept as written, never held back
      {{"2026-01-05", "", "2025-12-24T09:30"}, unset, iso, unset, false},
      {{"2026-01-05", "05.01.2026"}, unset, no, unset, false},
      // rewritten
      {{"05.01.2026", "", " 3.2.2026 "}, unset, rewritten, dmy, true},
      {{"29.02.2024"}, mdy, rewritten, dmy, true},  // dots are always day first
      {{"03/04/2026", "25/12/2025"}, unset, rewritten, dmy, true},
      {{"03/04/2026", "12/25/2025"}, unset, rewritten, mdy, true},
      {{"03/04/2026", "04/03/2026"}, dmy, rewritten, dmy, true},
      {{"03/04/2026", "04/03/2026"}, mdy, rewritten, mdy, true},
      // the year first with slashes: one reading, whatever --date-order says
      {{"2026/01/12", "", " 2026/1/5 ", "2024/02/29"}, unset, rewritten, ymd, true},
      {{"2026/01/12", "2026/12/1"}, dmy, rewritten, ymd, true},
      {{"2026/01/12", "2026/12/1"}, mdy, rewritten, ymd, true},
      // slashes of either order and none given
      {{"03/04/2026", "12/01/2026"}, unset, ambiguous, unset, true},
  };
  for (const Case& c : cases) {
    const DateEvidence evidence = evidenceOf(c.values);
    const DateJudgement got = judgeDates(evidence, c.given);
    EXPECT_EQ(got.verdict, c.verdict) << c.values[0];
    if (c.verdict == rewritten) {
      EXPECT_EQ(got.order, c.order) << c.values[0];
    }
    EXPECT_EQ(mayBeRewrittenDates(evidence, c.given), c.mayBe) << c.values[0];
  }
  EXPECT_EQ(judgeDates(evidenceOf({"03/04/2026", "12/01/2026"}), unset).ambiguous.text, "03/04/2026");
}

TEST(WrittenDates, ValuesReadAsIso) {
  const DateOrder unset = DateOrder::Unset, dmy = DateOrder::DayMonthYear, mdy = DateOrder::MonthDayYear;
  EXPECT_EQ(isoOfWrittenDate(" 3.2.2026 ", dmy), "2026-02-03");
  EXPECT_EQ(isoOfWrittenDate("3.2.2026", mdy), "2026-02-03");  // dots: day first whatever the order
  EXPECT_EQ(isoOfWrittenDate("03/04/2026", dmy), "2026-04-03");
  EXPECT_EQ(isoOfWrittenDate("03/04/2026", mdy), "2026-03-04");
  EXPECT_EQ(isoOfWrittenDate("03/04/2026", unset), "");
  // A four-digit first field is the year: YYYY/MM/DD in any order given, or none.
  for (const DateOrder order : {unset, dmy, mdy, DateOrder::YearMonthDay}) {
    EXPECT_EQ(isoOfWrittenDate("2026/01/12", order), "2026-01-12");
    EXPECT_EQ(isoOfWrittenDate(" 2026/1/5 ", order), "2026-01-05");
    EXPECT_EQ(isoOfWrittenDate("2024/2/29", order), "2024-02-29");
    EXPECT_EQ(isoOfWrittenDate("2025/2/29", order), "");
    EXPECT_EQ(isoOfWrittenDate("2026/13/1", order), "");
    EXPECT_EQ(isoOfWrittenDate("2026/1/123", order), "");
    EXPECT_EQ(isoOfWrittenDate("12026/1/12", order), "");
    EXPECT_EQ(isoOfWrittenDate("2026.01.12", order), "");
  }
  EXPECT_EQ(isoOfWrittenDate("12/25/2025", dmy), "");
  EXPECT_EQ(isoOfWrittenDate("29.02.2025", dmy), "");
  EXPECT_EQ(isoOfWrittenDate("29.02.2024", dmy), "2024-02-29");
  EXPECT_EQ(isoOfWrittenDate("unknown", dmy), "");
  // Numbers as a date-time's seconds come from a statistical file: no date, and no overflow.
  EXPECT_EQ(isoOfWrittenDate("13889059200", dmy), "");
  EXPECT_EQ(isoOfWrittenDate("3.2.13889059200", dmy), "");
  EXPECT_EQ(isoOfWrittenDate("", dmy), "");
}

TEST(WrittenDates, AColumnOfMostlyDatesCopiedAsItStandsIsWarnedOf) {
  const DateOrder unset = DateOrder::Unset, dmy = DateOrder::DayMonthYear;
  EXPECT_EQ(nearlyDatesWarning(evidenceOf({"05.01.2026", "", "20.12.2025", "unknown\x1b"}), unset, "visit", "line"),
            "kept column \"visit\" copied as it stands, not as ISO 8601 dates: 2 of its 3 values are dates like "
            "05.01.2026, but \"unknown\\x1B\" (line 5) is no date of that form");
  // the first value not of the form, before the first of it; a slashed order that --date-order excludes
  EXPECT_EQ(nearlyDatesWarning(evidenceOf({"12/25/2025", "01/05/2026", "02/05/2026"}), dmy, "visit", "row"),
            "kept column \"visit\" copied as it stands, not as ISO 8601 dates: 2 of its 3 values are dates like "
            "01/05/2026, but \"12/25/2025\" (row 2) is no date of that form");
  // a workbook's date cells (ISO) with dates typed as text: the first of those named, not the text
  EXPECT_EQ(nearlyDatesWarning(evidenceOf({"2026-01-05", "none", "2026-01-06", "07.01.2026", "2026-01-08"}), unset, "visit", "row"),
            "kept column \"visit\" copied as it stands, not as ISO 8601 dates: 3 of its 5 values are dates like "
            "2026-01-05, but \"07.01.2026\" (row 5) is no date of that form");
  // none: a column of dates, ISO dates with a text (written alike either way), few dates, half dates
  EXPECT_EQ(nearlyDatesWarning(evidenceOf({"05.01.2026", "20.12.2025"}), unset, "visit", "line"), "");
  EXPECT_EQ(nearlyDatesWarning(evidenceOf({"2026-01-05", "2026-01-06", "x"}), unset, "visit", "line"), "");
  EXPECT_EQ(nearlyDatesWarning(evidenceOf({"late", "03.04.2026", "seen twice"}), unset, "notes", "line"), "");
  EXPECT_EQ(nearlyDatesWarning(evidenceOf({"29.02.2025", "01.03.2025"}), unset, "visit", "line"), "");
}

}  // namespace
}  // namespace batch
