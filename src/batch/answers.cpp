#include "batch/answers.h"

#include <algorithm>

#include "batch/text.h"

namespace batch {

std::vector<BadValue> checkAnswers(core::ScoreSheet& sheet, const AnswerCoding& coding) {
  std::vector<BadValue> bad;
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
    // Without a branch on the unanswered items, which come in no order.
    float& value = sheet[item];
    const float raw = value;
    const bool answered = raw != core::NULL_SCORE;
    if (coding.fromOneToFive) value = answered ? raw - 1 : raw;
    // Written so that a NaN, which no reader gives, would be refused too.
    const bool outside = !(value >= core::ANSWER_MIN && value <= core::ANSWER_MAX);
    if (answered & outside) bad.push_back({item, raw});
  }
  return bad;
}

std::string badValuesMessage(const std::vector<BadValue>& bad, const AnswerCoding& coding) {
  if (bad.empty()) return {};
  const BadValue& first = bad.front();
  std::string message = "item " + std::to_string(first.item) + ": value " + shortestNumber(first.value) +
                        (coding.fromOneToFive ? " is outside 1 to 5 (--from-1-5)" : " is outside 0 to 4");
  if (bad.size() > 1) message += " (and " + std::to_string(bad.size() - 1) + " more items out of range)";
  const bool sawFive = std::any_of(bad.begin(), bad.end(), [](const BadValue& b) { return b.value == 5; });
  if (!coding.fromOneToFive && sawFive) message += "; the data look coded 1 to 5: score them with --from-1-5";
  return message + "; not scored";
}

}  // namespace batch
