/*
 * Builds one row per scale or index across a subject's administrations. For each row it picks the
 * applicable norms, collects means and T-scores in administration order, then derives change,
 * index and category from the first and last entries. The category depends on the index and
 * cut-off, so those are worked out before it. The two helpers at the end read a finished row.
 */
#include "batch/results/compare.h"

#include <algorithm>
#include <cmath>

#include "batch/common/text.h"

namespace batch {

Progress compareAdministrations(const std::vector<SubjectScores>& administrations, const ScoringKey& key,
                                const ChangeNorms& norms, const std::vector<std::string>& labels) {
  Progress progress;
  for (const SubjectScores& a : administrations) {
    progress.sources.push_back(a.source);
    progress.subjects.push_back(a.subject);
    progress.dates.push_back(a.date);
  }
  // An empty list of labels means none were given, and the subjects' names stand in.
  progress.labelsGiven = !labels.empty();
  progress.labels = progress.labelsGiven ? labels : progress.subjects;
  // The clinical path needs both groups; with only one of them the index falls back to the
  // single-group norms.
  const bool clinical = norms.clinical && norms.normal;
  for (int row = 0; row < COMPARE_ROWS; ++row) {
    ScaleProgress scale;
    // The norms' row of the scale: the ten scales, then the GSI; PST and PSDI have none.
    int normRow = -1;
    if (row < SCALE_COUNT) {
      scale.name = SCALE_SHORT_NAMES[row];
      scale.fullName = key.names[row];
      normRow = row;
    } else if (row == PROGRESS_GSI) {
      scale.name = "GSI";
      scale.fullName = "GLOBAL SEVERITY INDEX";
      normRow = GSI_NORM;
    } else if (row == PROGRESS_PST) {
      scale.name = "PST";
      scale.fullName = "POSITIVE SYMPTOM TOTAL";
    } else {
      scale.name = "PSDI";
      scale.fullName = "POSITIVE SYMPTOM DISTRESS INDEX";
    }
    // Gives nothing for PST and PSDI, whose row stays -1, so they get no T-score, index or
    // cut-off.
    auto normOf = [&](const std::optional<NormTable>& table) -> std::optional<Norm> {
      return table && normRow >= 0 ? table->scales[normRow] : std::nullopt;
    };
    // T-scores prefer the single-group norms and otherwise use the normal group, even when the
    // index uses the clinical one.
    const std::optional<Norm> tNorm = normOf(norms.norms ? norms.norms : norms.normal);
    const std::optional<Norm> rciNorm = clinical ? normOf(norms.clinical) : normOf(norms.norms);
    if (clinical && normOf(norms.clinical) && normOf(norms.normal))
      scale.cutoff = clinicalCutoff(*normOf(norms.normal), *normOf(norms.clinical));
    for (const SubjectScores& a : administrations) {
      std::optional<float> mean;
      if (row < SCALE_COUNT) mean = a.scales[row].mean;
      else if (row == PROGRESS_GSI) mean = a.gsi;
      else if (row == PROGRESS_PST) mean = a.pst ? std::optional<float>(static_cast<float>(*a.pst)) : std::nullopt;
      else mean = a.psdi;
      scale.means.push_back(mean);
      scale.t.push_back(mean && tNorm ? finiteTScore(*mean, *tNorm) : std::nullopt);
    }
    // The list of administrations must not be empty, since front and back need an element. With
    // one administration both are the same value, so a present mean gives a change of 0.
    const std::optional<float>& first = scale.means.front();
    const std::optional<float>& last = scale.means.back();
    if (first && last) {
      scale.change = *last - *first;
      if (rciNorm) scale.rci = reliableChangeIndex(*first, *last, *rciNorm);
    }
    scale.category = changeCategory(scale.rci, scale.cutoff, last);
    progress.scales.push_back(scale);
  }
  return progress;
}

std::string directionOf(const ScaleProgress& scale) {
  if (!scale.change) return "";
  return *scale.change > 0 ? "up" : *scale.change < 0 ? "down" : "same";
}

bool isReliable(const ScaleProgress& scale) { return scale.rci && std::fabs(*scale.rci) > RELIABLE_CHANGE; }

}  // namespace batch
