#pragma once
// What a table's rows show only as a whole, said once after its last row: the
// codes that fail row after row (a 99 or ND for a missing answer), and the
// subject codes that occur more than once. A few codes and subjects are
// named, the rest counted; the subject codes seen are held as 16 bytes each.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/read/table_source.h"
#include "batch/results/answers.h"

namespace batch {

/// A field's text that failed rows: a number outside the coding or a text
/// that is not a number.
struct FailingCode {
  std::string text;
  long fields = 0;
  long rows = 0;
  long lastLine = 0;  ///< the last row it was counted in
};

/// A subject code seen on more than one row.
struct RepeatedSubject {
  std::string subject;
  std::string date;         ///< the rows' date, in a table with one
  std::vector<long> lines;  ///< the first few
  long rows = 0;
};

/// The first line of each subject code seen, by a 64-bit hash of the code, in
/// one table of open places: 16 bytes a place, at least a fifth of them free,
/// and no allocation a row.
class FirstLines {
 public:
  /// The first line noted for key; line, noted as such, when key is new.
  long& find(std::uint64_t key, long line);
  std::size_t size() const { return used_; }

 private:
  struct Place {
    std::uint64_t key = 0;  // 0: free (a key of 0 is taken as 1)
    long line = 0;
  };
  void grow();
  std::vector<Place> places_;
  std::size_t used_ = 0;
};

struct TableNotes {
  std::vector<FailingCode> codes;  ///< at most a few dozen
  bool checkSubjects = false;      ///< whether repeated subject codes are looked for
  FirstLines firstLine;  ///< by the hash of a subject code; -1 once repeated
  std::vector<RepeatedSubject> repeated;  ///< the first few
  long repeatedCount = 0;                 ///< subject codes seen more than once
};

/// Notes the row that starts on line. In a table with a date column a
/// subject's rows of different dates are its visits, no repeats: date is the row's.
void noteTableRow(TableNotes& notes, long line, const RowReading& row, const AnswerCoding& coding,
                  std::string_view date = {});

/// The number of answers outside the coding.
std::size_t outOfRangeCount(const core::ScoreSheet& answers, const AnswerCoding& coding);

/// The --missing that would take the recurring codes of failed rows as
/// unanswered, said as a warning's text; empty when no code fails two rows or more.
std::optional<std::string> missingCodeHint(const TableNotes& notes);

/// The warning's text on subject codes that occur more than once, rows called
/// by rowWord ("rows" or "lines"); empty when each occurs once.
std::optional<std::string> repeatedSubjectsWarning(const TableNotes& notes, std::string_view rowWord);

}  // namespace batch
