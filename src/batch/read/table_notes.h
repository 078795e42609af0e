#pragma once
// What a table's rows show only as a whole, said once after its last row: the
// codes that fail row after row (a 99 or ND for a missing answer), and the
// subject codes that occur more than once. A few codes and subjects are
// named, the rest counted; the subject codes seen are held in memory up to a
// bound, the rest in a scratch file.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/read/table_source.h"
#include "batch/results/answers.h"
#include "platform/spool_file.h"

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

/// The hash of a subject code with its date: what the codes are sorted by.
using SubjectHash = std::uint64_t (*)(std::string_view subject, std::string_view date);
std::uint64_t subjectHash(std::string_view subject, std::string_view date);

/// The rows of one subject code (with its date) in a stretch of the table.
struct CodeRows {
  long count = 0;
  long firstOrder = 0;              ///< the place of its first row among the rows noted
  long secondOrder = -1;            ///< and of its second, once there is one
  std::array<long, 4> lines = {};   ///< the lines of its first rows, min(count, 4) of them
};

/// Each subject code seen (with its date) and its first rows, to find the
/// codes that occur more than once. Up to memoryBound bytes the codes are
/// held in memory, in one table of open places by hash; beyond it they are
/// written, sorted by hash and text, in runs to a scratch file, and the runs
/// are merged at the end: memory stays about the bound whatever the rows.
/// Codes are compared by their text, so that two whose hashes are the same are
/// two. Where no scratch file can be written the codes stay in memory.
class SubjectCodes {
 public:
  static constexpr std::size_t MEMORY_BOUND = 1 << 20;
  static constexpr std::size_t NAMED = 3;

  explicit SubjectCodes(std::size_t memoryBound = platform::spoolAfter(MEMORY_BOUND), SubjectHash hash = subjectHash);
  SubjectCodes(SubjectCodes&&) noexcept;
  SubjectCodes& operator=(SubjectCodes&&) noexcept;
  ~SubjectCodes();

  /// Notes a row of subject (not empty) on date (empty in a table without dates).
  void note(std::string_view subject, std::string_view date, long line);

  /// What is found once all rows are noted: the number of codes on more than
  /// one row and the first NAMED of them to have their second row, in that
  /// order. Reads the scratch file; a fault in it leaves out what was not
  /// read, and unread says so.
  struct Repeats {
    long count = 0;
    std::vector<RepeatedSubject> named;
    bool unread = false;  ///< a read of the scratch file failed: codes were left out
  };
  Repeats repeats();

  /// The runs written to the scratch file (for tests).
  std::size_t runs() const;
  /// Whether the scratch file failed, so that the codes stayed in memory.
  bool scratchFailed() const { return scratchFailed_; }

 private:
  struct Code;
  struct Repeat;
  struct Scratch;
  Code* find(std::uint64_t hash, std::string_view subject, std::string_view date);
  void add(std::uint64_t hash, std::string_view subject, std::string_view date, long line, long order);
  void place(std::size_t index);
  void placeAll();
  std::size_t memory() const;
  std::string_view subjectOf(const Code& code) const;
  std::string_view dateOf(const Code& code) const;
  CodeRows rowsOf(const Code& code) const;
  void sortCodes();
  void spill();
  using CodeHandler = std::function<void(std::string_view subject, std::string_view date, const CodeRows& rows)>;
  void mergeScratch(std::string_view last, const CodeHandler& each);

  std::size_t bound_;
  SubjectHash hash_;
  long order_ = 0;
  std::vector<Code> codes_;
  std::vector<std::uint64_t> places_;  // a code's index + 1 and the high half of its hash; 0 free
  std::string text_;                   // each code's subject, then its date
  std::vector<Repeat> repeated_;       // of the codes on two rows or more
  std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted_;  // the codes' hashes and places, sorted for a run
  std::unique_ptr<Scratch> scratch_;
  bool scratchFailed_ = false;
  bool scratchUnread_ = false;  // a read of the scratch file failed while its runs were merged
};

struct TableNotes {
  std::vector<FailingCode> codes;  ///< at most a few dozen
  bool checkSubjects = false;      ///< whether repeated subject codes are looked for
  SubjectCodes subjects;           ///< the subject codes seen, when looked for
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
/// by rowWord ("rows" or "lines"); empty when each occurs once. A fault in
/// reading back the scratch file is said, since the count may then be short.
/// Reads back what the scratch file holds of the codes.
std::optional<std::string> repeatedSubjectsWarning(TableNotes& notes, std::string_view rowWord);

}  // namespace batch
