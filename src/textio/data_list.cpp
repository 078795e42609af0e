/*
 * Hands out comma-separated items one at a time, as text or as numbers, going on from line to
 * line. A read sets the position if it is unset, skips spacing, takes its item and leaves
 * finishItem to step over the comma or on to the next line. Data that has run out, a bad number or
 * stray characters after an item leave through failProgram.
 */
#include "textio/data_list.h"

#include "textio/failure.h"
#include "textio/text_rules.h"

namespace textio {
namespace {

bool isSpacing(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

DataList::DataList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

void DataList::rewind() { position_.reset(); }

void DataList::startIfUnset() {
  if (!position_) position_ = Position{};
}

std::string_view DataList::rest() const {
  // The line index must be below lines_.size(), so the readers test atEnd() first. The view points
  // into lines_ and copies nothing.
  return std::string_view(lines_[position_->line]).substr(position_->offset);
}

void DataList::skipSpacing() {
  const std::string& line = lines_[position_->line];
  while (position_->offset < line.size() && isSpacing(line[position_->offset])) ++position_->offset;
}

// After an item: a comma keeps the position in the line, the line's end moves
// it to the next line; anything else is a syntax error.
void DataList::finishItem() {
  skipSpacing();
  std::string_view after = rest();
  // A comma that closes a line leaves one more item there: 7, gives 7 and then an empty item
  // before the next line is read.
  if (after.empty()) {
    ++position_->line;
    position_->offset = 0;
  } else if (after.front() == ',') {
    ++position_->offset;
  } else {
    failProgram(Failure::SyntaxError);
  }
}

std::string DataList::readTextItem() {
  startIfUnset();
  if (!atEnd()) skipSpacing();
  if (atEnd()) failProgram(Failure::OutOfData);
  std::string_view text = rest();
  std::string item;
  if (!text.empty() && text.front() == '"') {
    std::size_t close = text.find('"', 1);
    // For "a,b",5 the closing quote is at 4: three characters are taken and the offset moves by 5,
    // past the quote. With no closing quote the item runs to the line's end.
    item = std::string(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    position_->offset += close == std::string_view::npos ? text.size() : close + 1;
  } else {
    std::size_t comma = text.find(',');
    std::string_view raw = text.substr(0, comma);
    position_->offset += raw.size();
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
    item = std::string(raw);
  }
  finishItem();
  return item;
}

float DataList::readNumberItem() {
  startIfUnset();
  if (!atEnd()) skipSpacing();
  if (atEnd()) failProgram(Failure::OutOfData);
  const core::NumberScan scan = core::scanNumber(rest());
  if (scan.fault) failProgram(numberFailure(*scan.fault));
  std::optional<float> value = core::toSingle(scan.value);
  if (!value) failProgram(Failure::Overflow);
  // The offset moves past the number only after both the scan and the range check have passed.
  position_->offset += scan.end;
  finishItem();
  return *value;
}

}  // namespace textio
