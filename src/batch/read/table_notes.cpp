#include "batch/read/table_notes.h"

#include <algorithm>
#include <functional>

#include "batch/common/text.h"

namespace batch {

namespace {

constexpr std::size_t CODE_LIMIT = 32;          // distinct codes counted
constexpr std::size_t CODE_LENGTH_LIMIT = 40;   // a longer text is no code
constexpr std::size_t CODES_NAMED = 3;
constexpr std::size_t SUBJECTS_NAMED = 3;
constexpr std::size_t LINES_NAMED = 4;

void countCode(TableNotes& notes, std::string_view text, long line) {
  // --missing takes a list split at commas: a code with one cannot be named there.
  if (text.empty() || text.size() > CODE_LENGTH_LIMIT || text.find(',') != std::string_view::npos) return;
  auto code = std::find_if(notes.codes.begin(), notes.codes.end(), [&](const FailingCode& c) { return c.text == text; });
  if (code == notes.codes.end()) {
    if (notes.codes.size() >= CODE_LIMIT) return;
    notes.codes.push_back({std::string(text), 0, 0, 0});
    code = notes.codes.end() - 1;
  }
  ++code->fields;
  if (code->lastLine != line) ++code->rows;
  code->lastLine = line;
}

void noteSubject(TableNotes& notes, long line, std::string_view subject, std::string_view date) {
  if (subject.empty()) return;
  std::uint64_t key = std::hash<std::string_view>{}(subject);
  if (!date.empty()) key ^= std::hash<std::string_view>{}(date) * 0x9E3779B97F4A7C15u;  // a visit of its own
  long& first = notes.firstLine.find(key, line);
  if (first == line) return;  // seen for the first time
  auto repeat = std::find_if(notes.repeated.begin(), notes.repeated.end(),
                             [&](const RepeatedSubject& r) { return r.subject == subject && r.date == date; });
  if (first >= 0) {
    ++notes.repeatedCount;
    if (notes.repeated.size() < SUBJECTS_NAMED) {
      notes.repeated.push_back({std::string(subject), std::string(date), {first}, 1});
      repeat = notes.repeated.end() - 1;
    }
    first = -1;
  }
  if (repeat == notes.repeated.end()) return;
  if (repeat->lines.size() < LINES_NAMED) repeat->lines.push_back(line);
  ++repeat->rows;
}

}  // namespace

long& FirstLines::find(std::uint64_t key, long line) {
  if (key == 0) key = 1;
  if ((used_ + 1) * 5 > places_.size() * 4) grow();
  const std::size_t mask = places_.size() - 1;
  for (std::size_t at = key & mask;; at = (at + 1) & mask) {
    Place& place = places_[at];
    if (place.key == key) return place.line;
    if (place.key == 0) {
      ++used_;
      place = {key, line};
      return place.line;
    }
  }
}

void FirstLines::grow() {
  std::vector<Place> old(places_.empty() ? 1024 : places_.size() * 2);
  old.swap(places_);
  const std::size_t mask = places_.size() - 1;
  for (const Place& place : old) {
    if (place.key == 0) continue;
    std::size_t at = place.key & mask;
    while (places_[at].key != 0) at = (at + 1) & mask;
    places_[at] = place;
  }
}

void noteTableRow(TableNotes& notes, long line, const RowReading& row, const AnswerCoding& coding,
                  std::string_view date) {
  if (notes.checkSubjects) noteSubject(notes, line, trimmedField(row.subject), date);
  for (const std::string& text : row.notNumbers) countCode(notes, text, line);
  if (!row.error.empty() && row.notNumbers.empty()) return;  // a row of the wrong length
  if (answersFit(row.sheet, coding)) return;
  core::ScoreSheet sheet = row.sheet;  // checkAnswers shifts a 1 to 5 coding
  // A 0 or 5 out of range is the other coding, which the row's error names: no missing code.
  for (const BadValue& bad : checkAnswers(sheet, coding))
    if (bad.value < 0 || bad.value > 5) countCode(notes, shortestNumber(bad.value), line);
}

std::size_t outOfRangeCount(const core::ScoreSheet& answers, const AnswerCoding& coding) {
  core::ScoreSheet sheet = answers;
  return checkAnswers(sheet, coding).size();
}

std::optional<std::string> missingCodeHint(const TableNotes& notes) {
  std::vector<const FailingCode*> recurring;
  for (const FailingCode& code : notes.codes)
    if (code.rows >= 2) recurring.push_back(&code);
  if (recurring.empty()) return std::nullopt;
  std::stable_sort(recurring.begin(), recurring.end(),
                   [](const FailingCode* a, const FailingCode* b) { return a->fields > b->fields; });
  if (recurring.size() > CODES_NAMED) recurring.resize(CODES_NAMED);
  std::string named;
  std::string list;
  for (std::size_t i = 0; i < recurring.size(); ++i) {
    const FailingCode& code = *recurring[i];
    if (i > 0) named += i + 1 == recurring.size() ? " and " : ", ";
    named += excerpt(code.text) + " (" + std::to_string(code.fields) + (code.fields == 1 ? " field" : " fields") +
             " in " + std::to_string(code.rows) + " rows)";
    if (i > 0) list += ',';
    list += excerpt(code.text);
  }
  const bool one = recurring.size() == 1;
  return std::string(one ? "the code " : "the codes ") + named + (one ? " recurs" : " recur") +
         " in the rows not scored: --missing=" + list + " would treat " + (one ? "it" : "them") + " as unanswered";
}

std::optional<std::string> repeatedSubjectsWarning(const TableNotes& notes, std::string_view rowWord) {
  if (notes.repeatedCount == 0) return std::nullopt;
  std::string text = std::to_string(notes.repeatedCount) +
                     (notes.repeatedCount == 1 ? " subject code occurs" : " subject codes occur") + " more than once: ";
  // The ones named in the order of their first rows.
  std::vector<const RepeatedSubject*> named;
  for (const RepeatedSubject& repeat : notes.repeated) named.push_back(&repeat);
  std::sort(named.begin(), named.end(),
            [](const RepeatedSubject* a, const RepeatedSubject* b) { return a->lines.front() < b->lines.front(); });
  for (std::size_t i = 0; i < named.size(); ++i) {
    const RepeatedSubject& repeat = *named[i];
    if (i > 0) text += ", ";
    text += excerpt(repeat.subject) + (repeat.date.empty() ? "" : " on " + repeat.date) + " (" + std::string(rowWord) + " ";
    for (std::size_t k = 0; k < repeat.lines.size(); ++k) text += (k > 0 ? ", " : "") + std::to_string(repeat.lines[k]);
    if (const long more = repeat.rows - static_cast<long>(repeat.lines.size()); more > 0)
      text += " and " + std::to_string(more) + " more";
    text += ")";
  }
  if (const long more = notes.repeatedCount - static_cast<long>(notes.repeated.size()); more > 0)
    text += " and " + std::to_string(more) + " more";
  return text;
}

}  // namespace batch
