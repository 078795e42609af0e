/*
 * Gathers from the answer sheets which of two codings, 0 to 4 or 1 to 5, the values point to, and
 * words a refusal when they contradict the chosen one. Only 0 and 5 count as evidence, as the
 * values 1 to 4 fit both.
 */
#include "batch/read/table_coding.h"

namespace batch {

void CodingEvidence::add(const core::ScoreSheet& sheet, std::string_view where) {
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
    const float value = sheet[item];
    if (value == 0) {
      // The count is tested before it rises, so only the first zero of all sheets added records
      // its place.
      if (zeros++ == 0) firstZero = std::string(where) + ", item " + std::to_string(item);
    } else if (value == 5) {
      if (fives++ == 0) firstFive = std::string(where) + ", item " + std::to_string(item);
    }
  }
}

bool codingSettled(const CodingEvidence& evidence, const AnswerCoding& coding) {
  return coding.fromOneToFive ? evidence.fives > 0 : evidence.zeros > 0;
}

std::optional<std::string> codingRefusal(const CodingEvidence& evidence, const AnswerCoding& coding) {
  auto count = [](long n, const char* what) {
    return std::to_string(n) + (n == 1 ? " answer of " : " answers of ") + what;
  };
  // With both 0 and 5 present, or neither, no refusal is given: three fives and one zero pass
  // here.
  if (!coding.fromOneToFive && evidence.fives > 0 && evidence.zeros == 0)
    return "the answers look coded 1 to 5: " + count(evidence.fives, "5") + " (the first at " + evidence.firstFive +
           ") and none of 0; nothing of it is scored; give --from-1-5 if it is coded 1 to 5";
  if (coding.fromOneToFive && evidence.zeros > 0 && evidence.fives == 0)
    return "the answers look coded 0 to 4, not 1 to 5: " + count(evidence.zeros, "0") + " (the first at " +
           evidence.firstZero + ") and none of 5; nothing of it is scored; leave out --from-1-5 if it is coded 0 to 4";
  return std::nullopt;
}

}  // namespace batch
