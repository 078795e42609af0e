/*
 * Checks a sheet's answers against the coding before scoring. The quick test runs first and
 * settles the common case; the item-by-item pass runs only to recode or to collect offending
 * values. Those values go to the message builder, which returns an empty string for an empty list.
 */
#include "batch/results/answers.h"

#include <algorithm>
#include <cstdint>

#include "batch/common/text.h"
#include "core/wide_loops.h"

namespace batch {

CORE_WIDE_LOOPS bool answersFit(const core::ScoreSheet& sheet, const AnswerCoding& coding) {
  const float shift = coding.fromOneToFive ? 1.0f : 0.0f;
  // Nearly every sheet fits: that is known in one pass of bit operations on 0
  // and 1 without a branch. A NaN, which no reader gives, fails every
  // comparison and so would not fit.
  std::uint32_t fit = 1;
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
    const float raw = sheet[item];
    const float value = raw - shift;
    // The raw value is compared, before the shift, so an unanswered item passes whatever the
    // coding.
    const std::uint32_t unanswered = raw == core::NULL_SCORE;
    fit &= unanswered | ((value >= core::ANSWER_MIN) & (value <= core::ANSWER_MAX));
  }
  return fit == 1;
}

// Data coded 1 to 5 lose 1 in place, so a second call on the same sheet would shift the answers
// again.
std::vector<BadValue> checkAnswers(core::ScoreSheet& sheet, const AnswerCoding& coding) {
  const float shift = coding.fromOneToFive ? 1.0f : 0.0f;
  // This must come before the loop, which alters the sheet.
  const std::uint32_t fit = answersFit(sheet, coding) ? 1 : 0;
  std::vector<BadValue> bad;
  if (fit == 1 && shift == 0) return bad;
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
    float& value = sheet[item];
    const float raw = value;
    if (raw == core::NULL_SCORE) continue;
    value = raw - shift;
    // The raw value is kept for the message: under 1 to 5 coding a 0 becomes -1 and is reported as
    // 0.
    if (fit == 0 && !(value >= core::ANSWER_MIN && value <= core::ANSWER_MAX)) bad.push_back({item, raw});
  }
  return bad;
}

std::string badValuesMessage(const std::vector<BadValue>& bad, const AnswerCoding& coding) {
  if (bad.empty()) return {};
  const BadValue& first = bad.front();
  std::string message = "item " + std::to_string(first.item) + ": value " + shortestNumber(first.value) +
                        (coding.fromOneToFive ? " is outside 1 to 5 (--from-1-5)" : " is outside 0 to 4");
  if (bad.size() == 2) message += " (and 1 more item out of range)";
  if (bad.size() > 2) message += " (and " + std::to_string(bad.size() - 1) + " more items out of range)";
  const bool sawFive = std::any_of(bad.begin(), bad.end(), [](const BadValue& b) { return b.value == 5; });
  if (!coding.fromOneToFive && sawFive) message += "; the data look coded 1 to 5: score them with --from-1-5";
  return message + "; not scored";
}

}  // namespace batch
