#pragma once
// Answer sheets for tests.

#include "core/sheet.h"

namespace testing_support {

/// A sheet whose items 1 to 90 all hold the value; slot 0 and the slots past the items stay 0.
inline core::ScoreSheet sheetOf(float value) {
  core::ScoreSheet sheet{};
  for (int item = 1; item <= core::ITEM_COUNT; ++item) sheet[item] = value;
  return sheet;
}

}  // namespace testing_support
