#pragma once
// The check of a subject's answers before scoring: every answered value must
// be 0 to 4 (after taking 1 off data coded 1 to 5).

#include <string>
#include <vector>

#include "core/sheet.h"

namespace batch {

/// How the answers are coded.
struct AnswerCoding {
  bool fromOneToFive = false;  ///< 1 to 5: each answered value has 1 taken off
};

/// An answered value outside the range, as it stood in the data.
struct BadValue {
  int item = 0;
  float value = 0;
};

/// Whether every answered item of the sheet is within the coding (checkAnswers
/// would find no value out of range), without recoding it.
bool answersFit(const core::ScoreSheet& sheet, const AnswerCoding& coding);

/// Recodes the answered items 1 to 90 of the sheet in place and gives the
/// values that are out of range, in item order. NULL_SCORE stays unanswered.
std::vector<BadValue> checkAnswers(core::ScoreSheet& sheet, const AnswerCoding& coding);

/// The message for a subject with values out of range: the first item and
/// value, how many more, and a hint when the data look coded 1 to 5.
std::string badValuesMessage(const std::vector<BadValue>& bad, const AnswerCoding& coding);

}  // namespace batch
