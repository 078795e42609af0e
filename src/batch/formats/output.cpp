#include "batch/formats/output.h"

namespace batch {

void BufferedOutput::write(std::string_view bytes) {
  if (fault_.any()) return;
  buffer_.append(bytes);
  if (buffer_.size() >= OUTPUT_BLOCK) flush();
}

OutputFault BufferedOutput::flush() {
  if (!buffer_.empty() && !fault_.any()) fault_ = sink_(buffer_);
  buffer_.clear();
  return fault_;
}

}  // namespace batch
