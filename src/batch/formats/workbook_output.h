#pragma once
// The scores as an Excel workbook (.xlsx), written with libxlsxwriter: one
// sheet "scores" with the columns of the CSV output, the header row bold and
// frozen, numbers as numeric cells and texts as text cells (never formulas),
// kept columns by their values (numbers, ISO dates as dates, else texts).
// Rows are written as the subjects come (libxlsxwriter's constant-memory
// mode), and the file is put together at the end in a private scratch folder,
// then handed on.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "batch/formats/score_formats.h"

namespace batch {

/// The longest text an Excel cell holds, in characters.
inline constexpr std::size_t WORKBOOK_TEXT_LIMIT = 32767;

class WorkbookScoresOutput {
 public:
  WorkbookScoresOutput(const ScoringKey& key, const FormatSettings& settings);
  WorkbookScoresOutput(const WorkbookScoresOutput&) = delete;
  WorkbookScoresOutput& operator=(const WorkbookScoresOutput&) = delete;
  ~WorkbookScoresOutput();

  /// Writes one subject's row; the error text, or empty. A subject that
  /// cannot be written is left out; after a fault of the workbook itself
  /// (broken()) nothing more is written.
  std::string add(const SubjectScores& scores);
  bool broken() const;
  /// The warning of the subject last added (a text cut to fit a cell); empty for none.
  const std::string& warning() const;
  /// Puts the workbook together and hands its bytes to the sink; the error text, or empty.
  std::string finish(const std::function<bool(std::string_view bytes)>& sink);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// How a kept text is written to a cell.
struct KeptCell {
  enum class Kind { Empty, Number, Date, DateTime, Time, Text } kind = Kind::Empty;
  double number = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
/// A plain number of at most 15 significant digits (which a double holds
/// exactly as typed; "007" and longer numbers stay texts), an ISO 8601 date,
/// date and time or time, else a text.
KeptCell keptCell(std::string_view text);

}  // namespace batch
