#pragma once
// Statistics of a sample of scored subjects, gathered one subject at a time in
// constant memory: per scale the count, mean, sample SD, least and greatest
// value, and Cronbach's alpha over the subjects who answered all its items.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "batch/results/scores.h"

namespace batch {

/// A running count, mean and sum of squared deviations (Welford's update, in
/// double), with the least and the greatest value.
struct Moments {
  long count = 0;
  double mean = 0;
  double squares = 0;  ///< the sum of the squared deviations from the mean
  double least = 0;
  double greatest = 0;
};

/// Adds one value.
void addValue(Moments& moments, double value);

/// The sample variance (divisor n - 1); empty below two values.
std::optional<double> sampleVariance(const Moments& moments);

/// The sample standard deviation (divisor n - 1); empty below two values.
std::optional<double> sampleSd(const Moments& moments);

/// The answers of one scale's complete cases: each item's moments and those
/// of the item total.
struct ItemMoments {
  std::vector<Moments> items;
  Moments total;
};

/// Adds a case's answers to one item each (all answered).
void addCase(ItemMoments& moments, const std::vector<double>& answers);

/// Cronbach's alpha, k / (k - 1) * (1 - sum of the item variances / variance
/// of the total); empty for fewer than two items or cases, or a total that
/// does not vary.
std::optional<double> cronbachAlpha(const ItemMoments& moments);

/// The rows of a summary: the nine subscales, ADD, then the global indices.
inline constexpr int SUMMARY_GSI = SCALE_COUNT;
inline constexpr int SUMMARY_PST = SCALE_COUNT + 1;
inline constexpr int SUMMARY_PSDI = SCALE_COUNT + 2;
inline constexpr int SUMMARY_ROWS = SCALE_COUNT + 3;

/// The name of a summary row: SOM ... PSY, ADD, GSI, PST, PSDI.
std::string summaryRowName(int row);

/// How many values fall into each of equal bins from low to high; the last
/// bin takes high too, and a value outside the range its nearest bin.
struct Histogram {
  double low = 0;
  double high = 4;
  std::vector<long> counts;
};

/// Adds a value to its bin.
void addToHistogram(Histogram& histogram, double value);

/// One row's sample: the subjects' values and their histogram (the scales and
/// the indices of means in eighths of 0 to 4, PST in tenths of 0 to 90), and
/// for the scales and the GSI the answers of the subjects who answered every item.
struct RowSample {
  Moments values;
  Histogram histogram;
  std::vector<int> items;  ///< the row's items; empty for PST and PSDI (no alpha)
  ItemMoments complete;
};

/// The whole sample, row by row.
struct SampleStatistics {
  std::array<RowSample, SUMMARY_ROWS> rows;
};

/// An empty sample whose rows know their items from the key (GSI: all 90).
SampleStatistics startSample(const ScoringKey& key);

/// Adds one scored subject: its scores and the checked answers they came from.
void addSubject(SampleStatistics& sample, const SubjectScores& scores, const core::ScoreSheet& sheet);

/// One line of the summary, at single precision as the scores are given.
struct SummaryLine {
  std::string scale;
  long n = 0;  ///< subjects with a value
  std::optional<float> mean, sd, min, max, alpha;
  Histogram histogram;
};

/// The summary's lines, in row order.
std::vector<SummaryLine> summarize(const SampleStatistics& sample);

}  // namespace batch
