#include "program/messages.h"

#include <string>

#include "platform/byte_sink.h"
#include "program/exit_status.h"

namespace program {

namespace {

std::string errorLine(std::string_view program, std::string_view message) {
  std::string line(program);
  line += ": ";
  line += message;
  line += '\n';
  return line;
}

}  // namespace

void reportError(std::string_view program, std::string_view message) {
  platform::writeAll(2, errorLine(program, message));
}

int usageError(std::string_view program, std::string_view message) {
  // One write, so that the two lines stay together beside other writers of standard error.
  platform::writeAll(2, errorLine(program, message) + "Try '" + std::string(program) + " --help' for more information.\n");
  return EXIT_USAGE;
}

}  // namespace program
