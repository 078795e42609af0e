/*
 * Tests the GSI's T-score first, then counts subscales at or above the threshold; missing T-scores
 * matter only when neither test has already settled the answer.
 */
#include "batch/results/caseness.h"

namespace batch {

std::optional<bool> isCase(const SubjectScores& scores, float threshold) {
  if (scores.gsiT && *scores.gsiT >= threshold) return true;
  int reached = 0;
  bool unknown = !scores.gsiT;
  for (int i = 0; i < core::SUBSCALE_COUNT; ++i) {
    const std::optional<float>& t = scores.scales[i].t;
    if (!t) unknown = true;
    else if (*t >= threshold) ++reached;
  }
  if (reached >= 2) return true;
  if (unknown) return std::nullopt;
  return false;
}

}  // namespace batch
