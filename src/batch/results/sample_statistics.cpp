/*
 * Gathers running statistics and turns them into summary lines. A sample must come from
 * startSample, which sets up the histograms and item lists that addSubject relies on. Each subject
 * then feeds two separate streams: the available scores go into moments and histograms, and
 * complete sets of answers go into the item moments behind alpha. summarize only reads the sample,
 * so it can be called between additions.
 */
#include "batch/results/sample_statistics.h"

#include <algorithm>
#include <cmath>

namespace batch {

namespace {

std::optional<float> single(std::optional<double> value) {
  if (!value) return std::nullopt;
  return static_cast<float>(*value);
}

}  // namespace

void addValue(Moments& m, double value) {
  if (m.count == 0) {
    m.least = m.greatest = value;
  } else {
    if (value < m.least) m.least = value;
    if (value > m.greatest) m.greatest = value;
  }
  ++m.count;
  // Welford: the mean moves by a share of the deviation, and the squares grow
  // by the deviations from the old and the new mean, with no large sums to cancel.
  const double delta = value - m.mean;
  // The count is already raised here. For 1 then 3, delta is 2, the mean moves to 2 and the
  // squares become 2 * (3 - 2) = 2, a variance of 2.
  m.mean += delta / static_cast<double>(m.count);
  m.squares += delta * (value - m.mean);
}

std::optional<double> sampleVariance(const Moments& m) {
  if (m.count < 2) return std::nullopt;
  return m.squares / static_cast<double>(m.count - 1);
}

std::optional<double> sampleSd(const Moments& m) {
  const std::optional<double> variance = sampleVariance(m);
  if (!variance) return std::nullopt;
  return std::sqrt(*variance);
}

// Each case must bring the same number of answers in the same item order, so that the items and
// the total share one count.
void addCase(ItemMoments& moments, const std::vector<double>& answers) {
  if (moments.items.size() < answers.size()) moments.items.resize(answers.size());
  double total = 0;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    addValue(moments.items[i], answers[i]);
    total += answers[i];
  }
  addValue(moments.total, total);
}

std::optional<double> cronbachAlpha(const ItemMoments& moments) {
  const std::size_t k = moments.items.size();
  const std::optional<double> totalVariance = sampleVariance(moments.total);
  // The negated comparison also turns away a NaN variance, and a zero one would divide by zero
  // below.
  if (k < 2 || !totalVariance || !(*totalVariance > 0)) return std::nullopt;
  double itemVariances = 0;
  // Dereferencing relies on equal counts: a total with two cases means each item has two as well.
  for (const Moments& item : moments.items) itemVariances += *sampleVariance(item);
  const double items = static_cast<double>(k);
  // Answers (1, 1) and (3, 3) give item variances 2 + 2 and a total variance of 8, so alpha = 2 *
  // (1 - 4 / 8) = 1.
  return items / (items - 1) * (1 - itemVariances / *totalVariance);
}

void addToHistogram(Histogram& h, double value) {
  if (h.counts.empty()) return;
  const double bins = static_cast<double>(h.counts.size());
  // With eight bins from 0 to 4, 1.3 gives floor(2.6) = 2, while 4 gives 8, which the clamp brings
  // back to the last bin, 7.
  const double at = std::floor((value - h.low) / (h.high - h.low) * bins);
  h.counts[static_cast<std::size_t>(std::clamp(at, 0.0, bins - 1))] += 1;
}

std::string summaryRowName(int row) {
  if (row < SCALE_COUNT) return SCALE_SHORT_NAMES[row];
  if (row == SUMMARY_GSI) return "GSI";
  if (row == SUMMARY_PST) return "PST";
  return "PSDI";
}

SampleStatistics startSample(const ScoringKey& key) {
  SampleStatistics sample;
  for (RowSample& row : sample.rows) row.histogram = {0, 4, std::vector<long>(8)};
  sample.rows[SUMMARY_PST].histogram = {0, core::ITEM_COUNT, std::vector<long>(9)};
  // PST and PSDI are given no items, and that empty list is what later keeps them out of alpha.
  for (int scale = 0; scale < SCALE_COUNT; ++scale) sample.rows[scale].items = key.items[scale];
  for (int item = 1; item <= core::ITEM_COUNT; ++item) sample.rows[SUMMARY_GSI].items.push_back(item);
  return sample;
}

namespace {

void addToRow(RowSample& row, std::optional<float> value) {
  if (!value) return;
  addValue(row.values, *value);
  addToHistogram(row.histogram, *value);
}

}  // namespace

void addSubject(SampleStatistics& sample, const SubjectScores& scores, const core::ScoreSheet& sheet) {
  for (int scale = 0; scale < SCALE_COUNT; ++scale) addToRow(sample.rows[scale], scores.scales[scale].mean);
  addToRow(sample.rows[SUMMARY_GSI], scores.gsi);
  addToRow(sample.rows[SUMMARY_PST], scores.pst ? std::optional<float>(static_cast<float>(*scores.pst)) : std::nullopt);
  addToRow(sample.rows[SUMMARY_PSDI], scores.psdi);

  std::vector<double> answers;
  for (RowSample& row : sample.rows) {
    if (row.items.empty()) continue;
    answers.clear();
    for (int item : row.items) {
      // Stopping at the first unanswered item leaves the list short, so the size test below drops
      // the case from alpha; the subject's scores were already counted above.
      if (sheet[item] == core::NULL_SCORE) break;
      answers.push_back(sheet[item]);
    }
    if (answers.size() == row.items.size()) addCase(row.complete, answers);
  }
}

std::vector<SummaryLine> summarize(const SampleStatistics& sample) {
  std::vector<SummaryLine> lines;
  for (int row = 0; row < SUMMARY_ROWS; ++row) {
    const RowSample& r = sample.rows[row];
    SummaryLine line;
    line.scale = summaryRowName(row);
    line.n = r.values.count;
    line.histogram = r.histogram;
    // With no values the mean, least and greatest stay empty instead of showing the initial zeros.
    if (r.values.count > 0) {
      line.mean = static_cast<float>(r.values.mean);
      line.min = static_cast<float>(r.values.least);
      line.max = static_cast<float>(r.values.greatest);
    }
    line.sd = single(sampleSd(r.values));
    if (!r.items.empty()) line.alpha = single(cronbachAlpha(r.complete));
    lines.push_back(line);
  }
  return lines;
}

}  // namespace batch
