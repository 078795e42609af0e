/*
 * Tests how keptCell sorts a text into the kind of cell it becomes: number, date, time, both,
 * empty or text.
 */
#include "batch/formats/workbook_output.h"

#include <gtest/gtest.h>

#include <array>

namespace batch {
namespace {

using Kind = KeptCell::Kind;

TEST(KeptCell, NumbersDatesAndTexts) {
  // Text is the fallback where another kind would alter or misread the value: 007 would lose its
  // zeros, and a number cell in Excel keeps 15 significant digits, so 15 digits pass and 16 do
  // not. Times need two-digit hours up to 23.
  const std::pair<const char*, Kind> cases[] = {
      // Texts that look like something else.
      {"007", Kind::Text},        {"1e5", Kind::Text},         {"0x10", Kind::Text},
      {"12345678901234567890", Kind::Text}, {"1234567890123456", Kind::Text},
      {"2026-02-29", Kind::Text},  {"2026-13-01", Kind::Text},  {"1899-12-31", Kind::Text},
      {"2026-01-05T25:00", Kind::Text}, {"2026-01-05X08:00", Kind::Text}, {"8:30", Kind::Text},
      {"24:00:00", Kind::Text},   {" 34", Kind::Text},         {"F", Kind::Text},
      // Numbers.
      {"34", Kind::Number},       {"-1", Kind::Number},        {"2.50", Kind::Number},
      {"0.000000000000001", Kind::Number}, {"123456789012345", Kind::Number}, {"0", Kind::Number},
      // Dates and times.
      {"2024-02-29", Kind::Date}, {"2026-01-05T08:30", Kind::DateTime}, {"2026-01-05 08:30:59", Kind::DateTime},
      {"08:30:00", Kind::Time},   {"23:59", Kind::Time},
      {"", Kind::Empty},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(keptCell(text).kind, kind) << text;
  const KeptCell when = keptCell("2026-01-05T08:30:15");
  EXPECT_EQ((std::array{when.year, when.month, when.day, when.hour, when.minute, when.second}),
            (std::array{2026, 1, 5, 8, 30, 15}));
  EXPECT_EQ(keptCell("2.50").number, 2.5);
}

}  // namespace
}  // namespace batch
