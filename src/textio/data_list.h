#pragma once
// The program's constant list of items, read in order from its start.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

/// An ordered list of comma-separated items over several lines, with a read
/// position that rewind() unsets.
class DataList {
 public:
  explicit DataList(std::vector<std::string> lines);

  /// The next read starts again at the first item.
  void rewind();
  /// The next item as a text; blanks inside it are kept.
  std::string readTextItem();
  /// The next item as a single-precision number; an empty item gives 0.
  float readNumberItem();

 private:
  struct Position {
    std::size_t line = 0;
    std::size_t offset = 0;
  };
  void startIfUnset();
  void skipSpacing();
  bool atEnd() const { return position_->line >= lines_.size(); }
  std::string_view rest() const;
  void finishItem();

  std::vector<std::string> lines_;
  std::optional<Position> position_;
};

}  // namespace textio
