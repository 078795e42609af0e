#pragma once
// The fields of one record as the table readers hand them on: the fields'
// bytes one after another with one byte (a separator) between each two, and
// the offset where each field ends. A record of a text table that lies whole
// in the reader's block is its own bytes, so no field is copied.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

/// One record's fields; valid while the reader that made them is not asked for more.
struct RowFields {
  std::string_view bytes;               ///< the fields, each but the last followed by one byte
  std::span<const std::uint32_t> ends;  ///< the offset in bytes after each field

  std::size_t size() const { return ends.size(); }
  /// Where a field starts in bytes.
  std::uint32_t start(std::size_t field) const { return field == 0 ? 0 : ends[field - 1] + 1; }
  std::string_view operator[](std::size_t field) const {
    const std::uint32_t from = start(field);
    return bytes.substr(from, ends[field] - from);
  }
};

/// Fields held in storage of their own, for records that were not read in
/// place (quoted fields, the rows of a statistical file) and for tests.
class HeldFields {
 public:
  void clear() {
    bytes_.clear();
    ends_.clear();
  }
  /// Begins a field, empty; append() adds to it.
  void startField() {
    if (!ends_.empty()) bytes_ += ',';
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  }
  void append(std::string_view text) {
    bytes_ += text;
    ends_.back() = static_cast<std::uint32_t>(bytes_.size());
  }
  void append(char byte) { append(std::string_view(&byte, 1)); }
  void add(std::string_view field) {
    startField();
    append(field);
  }
  template <typename Texts>
  void assign(const Texts& texts) {
    clear();
    for (const auto& text : texts) add(text);
  }
  RowFields view() const { return {bytes_, ends_}; }

 private:
  std::string bytes_;
  std::vector<std::uint32_t> ends_;
};

/// A row's fields filled column by column, as a statistical file's values
/// come. Values in the order of their columns are appended where they lie (a
/// column passed over is empty); a column that comes again or out of order
/// sends the row to texts held by column, the last value of a column kept.
class ColumnFields {
 public:
  /// Sets the field of a column (below columns, the columns known so far).
  [[gnu::always_inline]] void set(std::size_t column, std::size_t columns, std::string_view text) {
    if (column == next_ && !finished_ && !scattered_) {
      appendField(text);
      return;
    }
    setAside(column, columns, text);
  }
  /// The row: a field for each of the columns (at least as many as any
  /// set() was given), those that had no value empty. Valid until the next set().
  RowFields finish(std::size_t columns) {
    if (finished_) restart();  // a row without a value
    if (scattered_) {
      texts_.resize(columns);
      restart();
      for (const std::string& text : texts_) appendField(text);
      scattered_ = false;
    }
    while (next_ < columns) appendField({});
    finished_ = true;
    if (next_ == 0) return {};
    return {std::string_view(bytes_.data() + 1, used_ - 1), std::span<const std::uint32_t>(ends_.data(), next_)};
  }

 private:
  void restart() {
    used_ = 0;
    next_ = 0;
    finished_ = false;
  }
  // Appends the next column's field. Every field is written after a
  // separator, the first one's passed over in the row's bytes.
  [[gnu::always_inline]] void appendField(std::string_view text) {
    if (used_ + 1 + text.size() > bytes_.size() || next_ == ends_.size()) grow(text.size());
    char* const out = bytes_.data() + used_;
    out[0] = ',';
    if (text.size() == 1) out[1] = text[0];  // an answer's digit
    else if (!text.empty()) std::memcpy(out + 1, text.data(), text.size());
    used_ += 1 + text.size();
    ends_[next_++] = static_cast<std::uint32_t>(used_ - 1);
  }
  void grow(std::size_t size) {
    bytes_.resize(std::max(used_ + 1 + size, 2 * bytes_.size() + 64));
    if (next_ == ends_.size()) ends_.resize(2 * ends_.size() + 64);
  }
  void setAside(std::size_t column, std::size_t columns, std::string_view text) {
    if (finished_) restart();
    if (!scattered_ && column >= next_) {
      while (next_ < column) appendField({});
      appendField(text);
      return;
    }
    if (!scattered_) {
      texts_.assign(columns, std::string());
      for (std::size_t i = 0; i < next_; ++i) {
        const std::size_t start = i == 0 ? 0 : ends_[i - 1] + 1;
        texts_[i].assign(bytes_.data() + 1 + start, ends_[i] - start);
      }
      scattered_ = true;
    }
    if (texts_.size() < columns) texts_.resize(columns);
    texts_[column].assign(text);
  }

  std::string bytes_;  // a separator before each field, used_ bytes of it
  std::size_t used_ = 0;
  std::vector<std::uint32_t> ends_;  // next_ of it
  std::size_t next_ = 0;             // the column of the next value in order
  std::vector<std::string> texts_;   // the fields by column, when scattered_
  bool scattered_ = false;
  bool finished_ = false;  // a row was handed on: the next set() begins another
};

/// The fields as strings of their own.
inline std::vector<std::string> fieldTexts(const RowFields& fields) {
  std::vector<std::string> texts;
  texts.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) texts.emplace_back(fields[i]);
  return texts;
}

}  // namespace batch
