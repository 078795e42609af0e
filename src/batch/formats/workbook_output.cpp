/*
 * Writes the scores as an Excel workbook through libxlsxwriter, one row per subject, into a
 * scratch folder. The first add, or finish if there was none, begins the workbook; add then
 * gathers a subject's values into reusable cells and writes them as the next row. finish closes
 * the workbook, reads the file back and hands it to the sink in blocks, so it has to be the last
 * call. A failure to begin or to write a row is kept in the shared state, and later calls return
 * it again.
 */
#include "batch/formats/workbook_output.h"

#include <xlsxwriter.h>

#include <charconv>
#include <optional>
#include <vector>

#include "batch/formats/stat_output.h"
#include "batch/common/text.h"
#include "platform/directory.h"
#include "platform/scratch_folder.h"

namespace batch {

namespace {

// The characters of a UTF-8 text.
std::size_t characters(std::string_view text) {
  // Bytes of the form 10xxxxxx continue a character and are not counted, so the two bytes of "é"
  // count as one.
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// The longest start of a UTF-8 text of at most `limit` characters.
std::string_view firstCharacters(std::string_view text, std::size_t limit) {
  // Stops at the first byte of the character after the limit, so a character is not split. With a
  // limit of 2, "aéb" is cut before the b, at byte 3. The counter moves on at starting bytes only,
  // because the test before it short-circuits.
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == limit) return text.substr(0, i);
  return text;
}

// Reads digits of a fixed count at text[at]; false when they are not there.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int& value) {
  // The parse must end exactly after the counted characters: "1:" fails because it stops at the
  // colon. The value may have been set even when the result is false.
  if (at + count > text.size()) return false;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + count, value);
  return error == std::errc() && end == text.data() + at + count;
}

// Takes HH:MM or HH:MM:SS and nothing longer, so "08:30Z" is refused. Without seconds the cell's
// second is left untouched. 24:00 and a 60th second are refused as well.
bool readTime(std::string_view text, KeptCell& cell) {
  if (text.size() != 5 && text.size() != 8) return false;
  if (!digitsAt(text, 0, 2, cell.hour) || text[2] != ':' || !digitsAt(text, 3, 2, cell.minute)) return false;
  if (text.size() == 8 && (text[5] != ':' || !digitsAt(text, 6, 2, cell.second))) return false;
  return cell.hour <= 23 && cell.minute <= 59 && cell.second <= 59;
}

// Looks at the first ten characters only; what follows them is for the caller to judge. The length
// is tested first because the dashes are read by index. Years before 1900 are refused, as Excel's
// calendar starts there. The leap rule makes 2000-02-29 a date but not 1900-02-29, which divides
// by 100 and not by 400.
bool readDate(std::string_view text, KeptCell& cell) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  if (!digitsAt(text, 0, 4, cell.year) || !digitsAt(text, 5, 2, cell.month) || !digitsAt(text, 8, 2, cell.day))
    return false;
  if (cell.year < 1900 || cell.month < 1 || cell.month > 12 || cell.day < 1) return false;
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (cell.year % 4 == 0 && cell.year % 100 != 0) || cell.year % 400 == 0;
  return cell.day <= DAYS[cell.month - 1] + (cell.month == 2 && leap ? 1 : 0);
}

// The significant digits of a plain number ("0.050": 2).
std::size_t significantDigits(std::string_view text) {
  // Counting starts at the first digit that is not zero, so leading zeros do not count and a plain
  // 0 gives 0. The loop over trailing zeros halts at the point: "100.0" gives 3, and "1200",
  // without a point, gives 4.
  const std::size_t first = text.find_first_of("123456789");
  if (first == std::string_view::npos) return 0;
  std::size_t count = 0;
  for (char c : text.substr(first)) count += c >= '0' && c <= '9' ? 1 : 0;
  const std::size_t point = text.find('.');
  if (point != std::string_view::npos)  // zeros at the end of a fraction say nothing
    for (std::size_t i = text.size(); i > point + 1 && text[i - 1] == '0' && count > 0; --i) --count;
  return count;
}

// One value of a row, gathered before the row is written.
struct Cell {
  KeptCell kept;
  std::string text;
};

}  // namespace

// Tries the kinds from number through date and time to text, and the first that fits wins. A
// number of more than 15 significant digits goes on as text, since Excel keeps no more than 15 and
// a long identifier would lose its last digits.
KeptCell keptCell(std::string_view text) {
  KeptCell cell;
  if (text.empty()) return cell;
  if (isPlainNumberText(text, cell.number) && significantDigits(text) <= 15) {
    cell.kind = KeptCell::Kind::Number;
    return cell;
  }
  if (readDate(text, cell)) {
    if (text.size() == 10) {
      cell.kind = KeptCell::Kind::Date;
      return cell;
    }
    // The text is longer than ten characters here, so text[10] exists. An unreadable remainder
    // makes the whole value a text rather than a date with its end dropped.
    if ((text[10] == 'T' || text[10] == ' ') && readTime(text.substr(11), cell)) {
      cell.kind = KeptCell::Kind::DateTime;
      return cell;
    }
  }
  // A failed readDate or readTime may have filled some fields already, so the next attempt starts
  // from a fresh cell.
  cell = KeptCell{};
  if (readTime(text, cell)) {
    cell.kind = KeptCell::Kind::Time;
    return cell;
  }
  cell = KeptCell{};
  cell.kind = KeptCell::Kind::Text;
  return cell;
}

// Everything that lasts from one subject to the next. The row is the next one to write, with row 0
// taken by the header, and the cells are reused for each subject.
struct WorkbookScoresOutput::State {
  FormatSettings settings;
  std::vector<ScoreColumn> columns;
  platform::ScratchFolder folder;
  std::string path;
  std::string tmpdir;  // libxlsxwriter's own scratch files
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* bold = nullptr;
  lxw_format* date = nullptr;
  lxw_format* dateTime = nullptr;
  lxw_format* time = nullptr;
  std::string error;  // why the workbook could not be begun or written on
  std::string warning;  // the last subject's texts cut to fit a cell
  lxw_row_t row = 0;
  std::vector<Cell> cells;

  // Begins the workbook and writes its header row; the error text, or empty.
  std::string open() {
    // Once begun, or once failed, the workbook is not begun again; the stored error, or the empty
    // one, is the answer.
    if (workbook != nullptr || !error.empty()) return error;
    if (folder.make() != platform::FileError::None) return error = "no scratch folder for the workbook in $TMPDIR";
    path = folder.path() + "/scores.xlsx";
    tmpdir = folder.path();
    lxw_workbook_options options{};
    // In this mode the library flushes a row to its scratch file when a later one starts, so
    // memory does not grow with the subjects, but rows must be written in ascending order and
    // cannot be revisited.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    workbook = workbook_new_opt(path.c_str(), &options);
    if (workbook != nullptr) sheet = workbook_add_worksheet(workbook, "scores");
    // A workbook that failed leaves the sheet null too, so one test covers both.
    if (sheet == nullptr) return error = "the workbook could not be begun";
    bold = workbook_add_format(workbook);
    format_set_bold(bold);
    date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy-mm-dd");
    dateTime = workbook_add_format(workbook);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    time = workbook_add_format(workbook);
    format_set_num_format(time, "hh:mm:ss");
    worksheet_freeze_panes(sheet, 1, 0);
    for (lxw_col_t column = 0; column < columns.size(); ++column)
      worksheet_write_string(sheet, 0, column, columns[column].name.c_str(), bold);
    row = 1;
    return {};
  }

  // An empty value writes no cell at all. Dates and times need their number format, or Excel would
  // show them as bare serial numbers.
  lxw_error write(lxw_col_t column, const Cell& cell) {
    lxw_datetime when{cell.kept.year, cell.kept.month, cell.kept.day, cell.kept.hour, cell.kept.minute,
                      static_cast<double>(cell.kept.second)};
    switch (cell.kept.kind) {
      case KeptCell::Kind::Empty: return LXW_NO_ERROR;
      case KeptCell::Kind::Number: return worksheet_write_number(sheet, row, column, cell.kept.number, nullptr);
      case KeptCell::Kind::Date: return worksheet_write_datetime(sheet, row, column, &when, date);
      case KeptCell::Kind::DateTime: return worksheet_write_datetime(sheet, row, column, &when, dateTime);
      case KeptCell::Kind::Time:
        // Excel stores days with the time as a fraction, and this date is its day 0, so 06:00 is
        // stored as 0.25 with no date in it.
        when.year = 1899, when.month = 12, when.day = 31;  // a time of no day
        return worksheet_write_datetime(sheet, row, column, &when, time);
      case KeptCell::Kind::Text: break;
    }
    return worksheet_write_string(sheet, row, column, cell.text.c_str(), nullptr);
  }
};

WorkbookScoresOutput::WorkbookScoresOutput(const ScoringKey& key, const FormatSettings& settings)
    : state_(std::make_unique<State>()) {
  state_->settings = settings;
  state_->columns = scoreColumns(key, settings);
  state_->cells.resize(state_->columns.size());
}

// Frees a workbook that finish did not close, as after a failed write. It happens before the
// state's members, the scratch folder among them, are destroyed.
WorkbookScoresOutput::~WorkbookScoresOutput() {
  if (state_->workbook != nullptr) lxw_workbook_free(state_->workbook);
}

std::string WorkbookScoresOutput::add(const SubjectScores& s) {
  State& state = *state_;
  if (std::string error = state.open(); !error.empty()) return error;
  // Rows 1 to 1,048,575 hold subjects under the header. This refusal is not stored as an error, so
  // broken() stays false and finish can still deliver the rows written.
  if (state.row >= LXW_ROW_MAX)
    return "subject " + excerpt(s.subject) + ": an Excel sheet holds 1,048,575 subjects; not written";
  // The row is gathered first; a text too long for a cell is cut to fit, with a warning.
  std::size_t column = 0;
  const std::size_t kept = state.settings.keptNames.size();
  std::vector<std::string> cut;
  state.warning.clear();
  // The text callback accepts everything, so the visit runs to the end of the row and every reused
  // cell is overwritten. That is why its result is not needed.
  visitScoreRow(
      s, state.settings,
      {[&](std::string_view text) {
         if (characters(text) > WORKBOOK_TEXT_LIMIT) {
           text = firstCharacters(text, WORKBOOK_TEXT_LIMIT);
           cut.push_back(state.columns[column].name);
         }
         Cell& cell = state.cells[column];
         // Column 0 is the subject and columns 1 to kept are the input's own; only these have
         // their kind read from the text.
         cell.kept = column >= 1 && column <= kept ? keptCell(text) : KeptCell{};
         // A numeric id of the input stays a number, so that the scores merge back on it.
         if (column == 0 && s.idNumeric) cell.kept = keptCell(text);
         // Outside the kept columns nothing but a number is recognised, so a subject called
         // "2024-01-05" stays text and does not become a date.
         if ((column < 1 || column > kept) && cell.kept.kind != KeptCell::Kind::Number)
           cell.kept.kind = text.empty() ? KeptCell::Kind::Empty : KeptCell::Kind::Text;
         cell.text.assign(text);
         ++column;
         return true;
       },
       [&](std::optional<double> number) {
         Cell& cell = state.cells[column];
         // Without a number the cell keeps the kind that keptCell gives an empty text. Text left
         // from the previous subject does no harm, as write reads it for the Text kind only.
         cell.kept = KeptCell{};
         if (number && state.columns[column].yesNo) {
           cell.kept.kind = KeptCell::Kind::Text;
           cell.text = *number != 0 ? "yes" : "no";  // as the CSV has it
         } else if (number) {
           cell.kept.kind = KeptCell::Kind::Number;
           cell.kept.number = *number;
         }
         ++column;
       }});
  if (!cut.empty()) {
    std::string names;
    for (const std::string& name : cut) names += (names.empty() ? "" : ", ") + terminalText(name);
    state.warning = "subject " + excerpt(s.subject) + ": a text longer than the 32,767 characters of an Excel cell cut to fit: " + names;
  }
  for (lxw_col_t c = 0; c < state.columns.size(); ++c)
    if (const lxw_error error = state.write(c, state.cells[c]); error != LXW_NO_ERROR)
      return state.error = std::string("the workbook could not be written: ") + lxw_strerror(error);
  ++state.row;
  return {};
}

// Tells a workbook that cannot go on from an add that merely refused its subject at the row limit.
bool WorkbookScoresOutput::broken() const { return !state_->error.empty(); }

const std::string& WorkbookScoresOutput::warning() const { return state_->warning; }

std::string WorkbookScoresOutput::finish(const std::function<bool(std::string_view bytes)>& sink) {
  State& state = *state_;
  if (std::string error = state.open(); !error.empty()) return error;
  // The library frees the workbook here even when closing fails, so the pointer is cleared at once
  // to keep the destructor from freeing it again.
  const lxw_error error = workbook_close(state.workbook);
  state.workbook = nullptr;
  if (error != LXW_NO_ERROR) return std::string("the workbook could not be written: ") + lxw_strerror(error);
  platform::EntryOpened opened = platform::openFileForReading(state.path, nullptr);
  // Done before the result of opening is checked, so that the folder is also removed when the file
  // could not be opened.
  state.folder.remove();  // the open file is read on without its name
  if (!opened.file.isOpen()) return "the workbook could not be read back from its scratch folder";
  std::vector<char> block(64 * 1024);
  for (;;) {
    const platform::BlockRead read = opened.file.read(block.data(), block.size());
    if (read.error != platform::FileError::None) return "the workbook could not be read back from its scratch folder";
    if (read.count == 0) return {};
    // A sink that refuses a block ends the copy without an error text, so the caller has to learn
    // of the refusal from the sink itself.
    if (!sink(std::string_view(block.data(), read.count))) return {};
  }
}

}  // namespace batch
