/*
 * Turns a reliable change index and an optional cut-off into a category, and the category into
 * text. The index is judged first; the cut-off can only raise an improvement to a recovery.
 * Deterioration and no change never consult it.
 */
#include "batch/results/clinical_change.h"

namespace batch {

Cutoff clinicalCutoff(const Norm& normal, const Norm& clinical) {
  const double sd0 = normal.sd, sd1 = clinical.sd;
  // Each mean is weighted by the other group's SD. With normal mean 0.3, SD 0.3 and clinical mean
  // 1.2, SD 0.6, c = (0.36 + 0.18) / 0.9 = 0.6, one SD from either mean.
  const double c = (sd0 * clinical.mean + sd1 * normal.mean) / (sd0 + sd1);
  return {static_cast<float>(c), normal.mean <= clinical.mean};
}

bool onNormalSide(float mean, const Cutoff& cutoff) {
  return cutoff.normalBelow ? mean < cutoff.value : mean > cutoff.value;
}

std::optional<ChangeCategory> changeCategory(std::optional<float> rci, const std::optional<Cutoff>& cutoff,
                                             std::optional<float> last) {
  if (!rci) return std::nullopt;
  // Fewer symptoms is a fall of the mean whichever side the normal group lies.
  if (*rci <= -RELIABLE_CHANGE) {
    // Without a cut-off or a last mean the change stays Improved.
    if (cutoff && last && onNormalSide(*last, *cutoff)) return ChangeCategory::Recovered;
    return ChangeCategory::Improved;
  }
  if (*rci >= RELIABLE_CHANGE) return ChangeCategory::Deteriorated;
  return ChangeCategory::Unchanged;
}

std::string categoryName(ChangeCategory category) {
  switch (category) {
    case ChangeCategory::Improved: return "improved";
    case ChangeCategory::Deteriorated: return "deteriorated";
    case ChangeCategory::Unchanged: return "unchanged";
    case ChangeCategory::Recovered: return "recovered";
  }
  return {};
}

std::string categoryWords(ChangeCategory category) {
  switch (category) {
    case ChangeCategory::Improved: return "improved";
    case ChangeCategory::Deteriorated: return "worse";
    case ChangeCategory::Unchanged: return "no reliable change";
    case ChangeCategory::Recovered: return "recovered";
  }
  return {};
}

}  // namespace batch
