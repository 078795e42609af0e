#pragma once
// The fields of one record as the table readers hand them on: the fields'
// bytes one after another with one byte (a separator) between each two, and
// the offset where each field ends. A record of a text table that lies whole
// in the reader's block is its own bytes, so no field is copied.

#include <algorithm>
#include <cstdint>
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
  /// Starts the field of a column (below columns), empty; append() adds to it.
  void start(std::size_t column, std::size_t columns) {
    if (finished_) {
      fields_.clear();
      finished_ = false;
    }
    column_ = column;
    if (!scattered_ && column >= next_) {
      for (; next_ < column; ++next_) fields_.startField();
      fields_.startField();
      ++next_;
      return;
    }
    if (!scattered_) {
      const RowFields held = fields_.view();
      texts_.assign(columns, std::string());
      for (std::size_t i = 0; i < held.size(); ++i) texts_[i].assign(held[i]);
      scattered_ = true;
    }
    if (texts_.size() < columns) texts_.resize(columns);
    texts_[column].clear();
  }
  void append(std::string_view text) {
    if (scattered_) texts_[column_] += text;
    else fields_.append(text);
  }
  /// The row: a field for each of the columns (at least as many as any
  /// start() was given), those that had no value empty. Valid until the next start().
  RowFields finish(std::size_t columns) {
    if (finished_) fields_.clear();  // a row without a value
    if (scattered_) {
      texts_.resize(columns);
      fields_.assign(texts_);
      scattered_ = false;
    } else {
      for (; next_ < columns; ++next_) fields_.startField();
    }
    next_ = 0;
    finished_ = true;
    return fields_.view();
  }

 private:
  HeldFields fields_;
  std::vector<std::string> texts_;
  std::size_t next_ = 0;    // the column of the next value in order
  std::size_t column_ = 0;  // the column last started
  bool scattered_ = false;  // the fields are held by column in texts_
  bool finished_ = false;  // a row was handed on: the next start() begins another
};

/// The fields as strings of their own.
inline std::vector<std::string> fieldTexts(const RowFields& fields) {
  std::vector<std::string> texts;
  texts.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) texts.emplace_back(fields[i]);
  return texts;
}

}  // namespace batch
