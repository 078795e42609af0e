#include "batch/read/sorted_directory.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/directory.h"

namespace batch {

platform::FileError forEachFileInNameOrder(const std::string& directory,
                                           const std::function<void(const std::string& name)>& visit,
                                           std::size_t batch, int (*stopSignal)()) {
  // A fixed set of slots, made once: the working memory is the same for any directory.
  std::vector<std::string> heap(batch);
  std::optional<std::string> last;
  for (;;) {
    std::size_t size = 0;  // heap[0..size) is a max-heap of the smallest names after last
    const platform::FileError error = platform::forEachRegularFile(directory, [&](std::string_view name) {
      if (last && name <= *last) return;
      if (size < batch) {
        heap[size++].assign(name);
        std::push_heap(heap.begin(), heap.begin() + static_cast<long>(size));
      } else if (name < heap.front()) {
        std::pop_heap(heap.begin(), heap.begin() + static_cast<long>(size));
        heap[size - 1].assign(name);
        std::push_heap(heap.begin(), heap.begin() + static_cast<long>(size));
      }
    }, stopSignal);
    if (error != platform::FileError::None) return error;
    std::sort_heap(heap.begin(), heap.begin() + static_cast<long>(size));
    for (std::size_t i = 0; i < size; ++i) visit(heap[i]);
    if (size < batch) return platform::FileError::None;
    last = heap[size - 1];
  }
}

}  // namespace batch
