// The companion's norms reader over arbitrary bytes: it takes the group's
// norms or refuses with a message (and a line within the file); norms it
// takes have an SD above 0 and a reliability in 0 to 1 (below 1), every scale
// but ADD for the group; the T-scores and reliable change indices they give
// are finite.
//
// Input: one byte for the block size, then the norms file; the group asked for is "A".

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "batch/results/norms.h"
#include "batch/read/norms_file.h"
#include "fuzz_check.h"

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::size_t block = data[0] % 16 + 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t position = 0;
  batch::CsvReader reader([&](char* buffer, std::size_t space) {
    const std::size_t n = std::min({space, block, text.size() - position});
    std::copy_n(text.data() + position, n, buffer);
    position += n;
    return platform::BlockRead{n, platform::FileError::None};
  });
  const batch::NormsReading reading = batch::readNorms(reader, "A");
  check(reading.table.has_value() != !reading.error.empty(), "norms are taken or refused with a message");
  if (!reading.table) {
    check(reading.line >= 0 && reading.line <= static_cast<long>(text.size()) + 1, "the line lies in the file");
    return 0;
  }
  for (int scale = 0; scale <= batch::GSI_NORM; ++scale) {
    const auto& norm = reading.table->scales[scale];
    check(norm.has_value() || scale == batch::ADDITIONAL_SCALE, "every scale but ADD has a norm");
    if (!norm) continue;
    check(norm->sd > 0 && std::isfinite(norm->sd) && std::isfinite(norm->mean), "a norm's SD is above 0");
    check(!norm->reliability || (*norm->reliability >= 0 && *norm->reliability < 1), "a reliability lies in 0 to 1");
    for (float value : {0.0f, 2.0f, 4.0f}) {
      const float t = batch::tScore(value, *norm);
      check(!std::isnan(t), "a T-score is a number");
      if (const std::optional<float> rci = batch::reliableChangeIndex(0, value, *norm))
        check(!std::isnan(*rci), "an RCI is a number");
    }
  }
  return 0;
}
