#pragma once
// A norms file built from a reference sample: for each group the mean and
// sample SD of the nine subscales, ADD and the GSI, with Cronbach's alpha as
// the reliability, in the form that the norms reader takes.

#include <string>
#include <string_view>
#include <vector>

#include "batch/sample_statistics.h"

namespace batch {

/// The header row of a norms file, CR LF included.
std::string normsHeader();

/// One group's rows, or why the group has no usable norms.
struct GroupNorms {
  std::string rows;                ///< CSV rows, CR LF each; empty when error is set
  std::string error;               ///< a scale the reader needs has no mean or no SD above 0
  std::vector<std::string> notes;  ///< a row or a reliability left out, and why
};

/// The rows of one group from the summary of its sample. The numbers are the
/// shortest texts of the single-precision values that the reader takes.
GroupNorms groupNorms(std::string_view group, const std::vector<SummaryLine>& summary);

}  // namespace batch
