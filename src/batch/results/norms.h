#pragma once
// Norm-referenced scores: a norms file (CSV, header group,scale,mean,sd and an
// optional reliability) gives one group's mean and SD per scale; the T-scores
// are linear, T = 50 + 10 * (mean - norm mean) / norm SD; the reliable change
// index of Jacobson and Truax uses the reliability.

#include <array>
#include <optional>
#include <string>

#include "batch/results/scores.h"

namespace batch {

/// The row of the GSI among the norms, after the ten scales.
inline constexpr int GSI_NORM = SCALE_COUNT;

/// One scale's norm.
struct Norm {
  float mean = 0;
  float sd = 1;
  std::optional<float> reliability;
};

/// The norms of one group: the ten scales (ADD optional) and the GSI.
struct NormTable {
  std::string group;
  std::array<std::optional<Norm>, SCALE_COUNT + 1> scales;
};

/// The largest magnitude of a T-score or a reliable change index; a norm that
/// would give more for any mean of 0 to 4 (or change between them) is refused.
inline constexpr double SCORE_LIMIT = 1e7;

/// The linear T-score of a value.
float tScore(float value, const Norm& norm);
/// The T-score when it is finite and within SCORE_LIMIT; empty otherwise.
std::optional<float> finiteTScore(float value, const Norm& norm);

/// Adds the T-scores of the subject's means and GSI.
void applyNorms(SubjectScores& scores, const NormTable& norms);

/// The reliable change index from the first to the last value; empty without
/// a reliability (or when it would not be finite).
std::optional<float> reliableChangeIndex(float first, float last, const Norm& norm);

/// The T-score and the reliable change index in double precision, and whether
/// such a value is finite and within SCORE_LIMIT: the check of a norm as it is read.
double tScoreWide(float value, const Norm& norm);
double rciWide(float first, float last, const Norm& norm);
bool withinScoreLimit(double value);

/// Beyond this magnitude a change is reliable.
inline constexpr float RELIABLE_CHANGE = 1.96f;

}  // namespace batch
