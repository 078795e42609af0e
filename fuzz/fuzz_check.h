#pragma once
// The check of the fuzz targets: a broken invariant is a crash that libFuzzer
// reports and keeps, with the reason on standard error.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "textio/failure.h"

namespace fuzzing {

/// Stops the run when an invariant does not hold.
inline void check(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

/// The name of a failure, for the reports of broken invariants.
inline std::string_view nameOf(textio::Failure failure) { return textio::failureText(failure); }

}  // namespace fuzzing
