#pragma once
// Change from the first administration to the last in a clinician's words:
// reliable change (Jacobson and Truax's RCI beyond 1.96 either way) and
// clinically significant change (past the cut-off c between a clinical and a
// normal group, towards the normal group).

#include <optional>
#include <string>

#include "batch/results/norms.h"

namespace batch {

/// What a change comes to.
enum class ChangeCategory {
  Improved,      ///< RCI <= -1.96: reliably fewer symptoms
  Deteriorated,  ///< RCI >= 1.96: reliably more
  Unchanged,     ///< an RCI between the two
  Recovered,     ///< improved, and the last mean on the normal group's side of the cut-off
};

/// The cut-off between the two groups of one scale, and on which side of it
/// the normal group lies.
struct Cutoff {
  float value = 0;
  bool normalBelow = true;  ///< the normal group's mean is below c (the usual case)
};

/// Jacobson and Truax's criterion c: c = (SD0 * M1 + SD1 * M0) / (SD0 + SD1),
/// 0 the normal group and 1 the clinical group; the point as many of its own
/// group's SDs from each mean.
Cutoff clinicalCutoff(const Norm& normal, const Norm& clinical);

/// Whether a mean lies on the normal group's side of the cut-off (c itself is not past it).
bool onNormalSide(float mean, const Cutoff& cutoff);

/// The category of a change: none without an RCI; Recovered only with a cut-off
/// and the last mean on its normal side.
std::optional<ChangeCategory> changeCategory(std::optional<float> rci, const std::optional<Cutoff>& cutoff,
                                             std::optional<float> last);

/// The category as the machine formats give it: "improved", "deteriorated", "unchanged", "recovered".
std::string categoryName(ChangeCategory category);

/// The category for people: "improved", "worse", "no reliable change", "recovered".
std::string categoryWords(ChangeCategory category);

}  // namespace batch
