#pragma once
// The failure that an operation ends the program with, for tests.

#include <functional>
#include <optional>

#include "textio/failure.h"

namespace testing_support {

/// The failure an operation raised; empty when it raised none.
inline std::optional<textio::Failure> failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const textio::FatalFailure& fatal) {
    return fatal.failure;
  }
  return std::nullopt;
}

}  // namespace testing_support
