#pragma once
// The coding of a whole table (or directory), judged from all its answers
// rather than row by row: answers of 5 and none of 0 mean a table coded 1 to 5,
// answers of 0 and none of 5 one coded 0 to 4. A table that contradicts
// --from-1-5 (or its absence) is refused as a whole.

#include <optional>
#include <string>
#include <string_view>

#include "batch/results/answers.h"
#include "core/sheet.h"

namespace batch {

/// The answers of 0 and of 5 seen so far, and where the first of each stood.
struct CodingEvidence {
  long zeros = 0;
  long fives = 0;
  std::string firstZero;  ///< "WHERE, item N"
  std::string firstFive;

  /// Counts the raw answers of one row; where names the row ("line 3", a file's name).
  void add(const core::ScoreSheet& sheet, std::string_view where);
};

/// True once the evidence can no longer refuse the table (the answer that
/// only the stated coding has was seen): its rows may be scored at once.
bool codingSettled(const CodingEvidence& evidence, const AnswerCoding& coding);

/// The message that refuses the whole table, or empty when it may be scored.
std::optional<std::string> codingRefusal(const CodingEvidence& evidence, const AnswerCoding& coding);

}  // namespace batch
