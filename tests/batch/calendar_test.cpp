/*
 * Checks the conversion between day numbers and civil dates in both directions, with day 0 at
 * 1970-01-01, and the text forms of dates and clock times. Known pairs fix the absolute values; a
 * sweep then checks that the two conversions undo each other.
 */
#include "batch/common/calendar.h"

#include <gtest/gtest.h>

namespace batch {
namespace {

TEST(Calendar, DaysAndDatesBothWays) {
  struct Case {
    long long day;
    CivilDate date;
    const char* iso;
  };
  const Case cases[] = {
      {0, {1970, 1, 1}, "1970-01-01"},        {-1, {1969, 12, 31}, "1969-12-31"},
      {11016, {2000, 2, 29}, "2000-02-29"},   {11017, {2000, 3, 1}, "2000-03-01"},
      {-25508, {1900, 3, 1}, "1900-03-01"},   {-141428, {1582, 10, 14}, "1582-10-14"},
      {-719162, {1, 1, 1}, "0001-01-01"},     {2932896, {9999, 12, 31}, "9999-12-31"},
      {20454, {2026, 1, 1}, "2026-01-01"},
  };
  for (const Case& c : cases) {
    const CivilDate date = civilDateOfDay(c.day);
    EXPECT_EQ(date.year, c.date.year) << c.iso;
    EXPECT_EQ(date.month, c.date.month) << c.iso;
    EXPECT_EQ(date.day, c.date.day) << c.iso;
    EXPECT_EQ(dayOfCivilDate(c.date), c.day) << c.iso;
    EXPECT_EQ(isoDateText(c.date), c.iso);
  }
  // The sweep starts before 0001-01-01 (-719162) and ends after 9999-12-31 (2932896), so the round
  // trip is checked beyond the table's ends too.
  for (long long day = -800000; day <= 3000000; day += 997)
    ASSERT_EQ(dayOfCivilDate(civilDateOfDay(day)), day) << day;
}

TEST(Calendar, ClockTimes) {
  for (const auto& [seconds, text] : {std::pair<long long, const char*>{0, "00:00:00"}, {3723, "01:02:03"},
                                      {86399, "23:59:59"}}) {
    // Exactly eight characters and no terminator: the text's length comes from the return value.
    char out[8];
    EXPECT_EQ(std::string(out, writeClockTime(out, seconds)), text);
  }
}

}  // namespace
}  // namespace batch
