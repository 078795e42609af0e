#pragma once
// The programs' own lines on standard error: "PROG: message", and for a
// usage error the hint that follows it.

#include <string_view>

namespace program {

/// Writes "PROG: message" and a line end to standard error.
void reportError(std::string_view program, std::string_view message);

/// Writes the usage error "PROG: message" and "Try 'PROG --help' for more
/// information." to standard error; gives EXIT_USAGE.
int usageError(std::string_view program, std::string_view message);

}  // namespace program
