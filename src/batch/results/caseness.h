#pragma once
// Caseness by the checklist's usual operational rule: a subject is a case
// when the GSI's T-score, or the T-scores of at least two of the nine
// subscales, reach the threshold.

#include <optional>

#include "batch/results/scores.h"

namespace batch {

/// The usual threshold (--case-t changes it).
inline constexpr float CASE_T = 63;

/// Whether the subject is a case; empty when the T-scores that are missing
/// could decide it either way.
std::optional<bool> isCase(const SubjectScores& scores, float threshold);

}  // namespace batch
