/*
 * Computes T-scores and reliable change indices in double precision and narrows them to float. The
 * optional-returning functions pass the wide result through the limit check before narrowing;
 * tScore narrows without that check.
 */
#include "batch/results/norms.h"

#include <cmath>


namespace batch {

double tScoreWide(float value, const Norm& norm) {
  return 50.0 + 10.0 * (static_cast<double>(value) - norm.mean) / norm.sd;
}

double rciWide(float first, float last, const Norm& norm) {
  // With SD 0.5 and reliability 0.82 the error is 0.5 * sqrt(2 * 0.18) = 0.3, so a fall from 1.2
  // to 0.6 gives -2. A reliability of 1 makes the error 0, and the limit check then rejects the
  // quotient.
  const double error = norm.sd * std::sqrt(2.0) * std::sqrt(1.0 - norm.reliability.value_or(0));
  return (static_cast<double>(last) - first) / error;
}

bool withinScoreLimit(double value) { return std::isfinite(value) && std::fabs(value) <= SCORE_LIMIT; }

float tScore(float value, const Norm& norm) { return static_cast<float>(tScoreWide(value, norm)); }

void applyNorms(SubjectScores& scores, const NormTable& norms) {
  for (int scale = 0; scale < SCALE_COUNT; ++scale) {
    ScaleScore& score = scores.scales[scale];
    // Cleared first, so a T-score from earlier norms cannot survive where these give none.
    score.t.reset();
    if (score.mean && norms.scales[scale]) score.t = finiteTScore(*score.mean, *norms.scales[scale]);
  }
  scores.gsiT.reset();
  if (scores.gsi && norms.scales[GSI_NORM]) scores.gsiT = finiteTScore(*scores.gsi, *norms.scales[GSI_NORM]);
}

std::optional<float> finiteTScore(float value, const Norm& norm) {
  const double t = tScoreWide(value, norm);
  if (!withinScoreLimit(t)) return std::nullopt;
  return static_cast<float>(t);
}

std::optional<float> reliableChangeIndex(float first, float last, const Norm& norm) {
  if (!norm.reliability) return std::nullopt;
  const double rci = rciWide(first, last, norm);
  // Checked norms keep it finite; a value without a finite index has none.
  if (!withinScoreLimit(rci)) return std::nullopt;
  return static_cast<float>(rci);
}

}  // namespace batch
