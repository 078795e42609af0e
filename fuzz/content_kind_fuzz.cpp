// What an operand is by its first bytes, over arbitrary bytes: a response
// file, a table of a kind the companion reads, or a refusal that says what the
// file looks like; a refusal always has its words, nothing else has any, and
// the look depends on the first CONTENT_LOOK_BYTES only.

#include <cstdint>
#include <string>

#include "batch/read/content_kind.h"
#include "fuzz_check.h"

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const batch::ContentLook look = batch::lookAtContent(bytes);
  const bool refused = look.kind == batch::ContentLook::Kind::Refused;
  check(refused == !look.refusal.empty(), "a refusal, and only a refusal, has its words");
  check(!refused || look.refusal.rfind("looks like ", 0) == 0, "a refusal says what the file looks like");
  const batch::ContentLook longer = batch::lookAtContent(bytes + std::string(100, 'x'));
  if (size >= batch::CONTENT_LOOK_BYTES)
    check(longer.kind == look.kind && longer.refusal == look.refusal, "only the first bytes are looked at");
  return 0;
}
