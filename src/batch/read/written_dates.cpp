#include "batch/read/written_dates.h"

#include <algorithm>
#include <optional>

#include "batch/common/calendar.h"
#include "core/ascii.h"
#include "batch/common/text.h"
#include "batch/read/table_source.h"

namespace batch {

namespace {

using Kind = DateEvidence::Kind;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A date other than ISO: two fields of one or two digits and a year of four, with a dot or a
// slash; with slashes the year may come first (then the month, then the day).
struct WrittenDate {
  bool dotted = false;
  bool yearFirst = false;
  int first = 0, second = 0, year = 0;
};

std::optional<WrittenDate> writtenDate(std::string_view v) {
  const char separator = v.find('.') != std::string_view::npos ? '.' : '/';
  int fields[3] = {0, 0, 0};
  std::size_t widths[3] = {0, 0, 0};
  std::size_t at = 0;
  for (int f = 0; f < 3; ++f) {
    const std::size_t start = at;
    // Digits beyond four make no date; they are counted, not added (a long number would overflow).
    for (; at < v.size() && isDigit(v[at]); ++at)
      if (at - start < 4) fields[f] = fields[f] * 10 + (v[at] - '0');
    widths[f] = at - start;
    if (f < 2 && (at >= v.size() || v[at++] != separator)) return std::nullopt;
  }
  if (at != v.size()) return std::nullopt;
  auto shortField = [&](int f) { return widths[f] >= 1 && widths[f] <= 2; };
  if (shortField(0) && shortField(1) && widths[2] == 4)
    return WrittenDate{separator == '.', false, fields[0], fields[1], fields[2]};
  if (separator == '/' && widths[0] == 4 && shortField(1) && shortField(2))
    return WrittenDate{false, true, fields[1], fields[2], fields[0]};
  return std::nullopt;
}

int daysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// The ISO form of a date of DAY, MONTH and YEAR, or empty when there is no such day.
std::string isoDate(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return {};
  return isoDateText(CivilDate{year, month, day});
}

// What kind of value a trimmed, non-empty value is.
Kind kindOf(std::string_view v) {
  if (!isoDateOf(v).empty()) return Kind::Iso;
  const std::optional<WrittenDate> d = writtenDate(v);
  if (!d) return Kind::Other;
  if (d->yearFirst) return isoDate(d->year, d->first, d->second).empty() ? Kind::Other : Kind::YearFirst;
  const bool dayFirst = !isoDate(d->year, d->second, d->first).empty();
  const bool monthFirst = !d->dotted && !isoDate(d->year, d->first, d->second).empty();
  if (d->dotted) return dayFirst ? Kind::Dotted : Kind::Other;
  if (dayFirst && monthFirst) return Kind::Either;
  return dayFirst ? Kind::DayFirst : monthFirst ? Kind::MonthFirst : Kind::Other;
}

std::size_t slashed(const DateEvidence& e) { return e.count[Kind::Either] + e.count[Kind::DayFirst] + e.count[Kind::MonthFirst]; }

// The kind of slashed value that ORDER cannot read (none for Unset).
std::optional<Kind> unreadable(DateOrder order) {
  if (order == DateOrder::DayMonthYear) return Kind::MonthFirst;
  if (order == DateOrder::MonthDayYear) return Kind::DayFirst;
  return std::nullopt;
}

// Whether a value that is no date of a form read looks like a date all the same:
// three groups of digits with one separator, day or month first with a year of
// two or four digits, or the year first (12-01-2026, 12.01.26, 2026.01.12), or a
// day, an English month's name and a year (12 Jan 2026, Jan 12, 2026).
bool looksLikeDate(std::string_view v) {
  std::vector<std::string_view> tokens;
  std::string separators;
  for (std::size_t at = 0; at < v.size();) {
    const std::size_t start = at;
    if (isDigit(v[at])) {
      while (at < v.size() && isDigit(v[at])) ++at;
    } else if (isLetter(v[at])) {
      while (at < v.size() && isLetter(v[at])) ++at;
    } else {
      return false;
    }
    tokens.push_back(v.substr(start, at - start));
    std::string between;
    while (at < v.size() && std::string_view(" ,-./").find(v[at]) != std::string_view::npos) between += v[at++];
    if (at < v.size()) separators += between.empty() ? std::string(1, '\0') : between;
  }
  if (tokens.size() != 3) return false;
  auto digits = [&](std::size_t i, std::size_t low, std::size_t high) {
    return isDigit(tokens[i][0]) && tokens[i].size() >= low && tokens[i].size() <= high;
  };
  auto month = [&](std::size_t i) {
    static constexpr std::string_view MONTHS[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    if (isDigit(tokens[i][0]) || tokens[i].size() < 3 || tokens[i].size() > 9) return false;
    return std::any_of(std::begin(MONTHS), std::end(MONTHS),
                       [&](std::string_view m) { return core::equalsIgnoringCase(tokens[i].substr(0, 3), m); });
  };
  const bool year = digits(2, 4, 4) || digits(2, 2, 2);
  if (digits(0, 1, 2) && digits(1, 1, 2) && year) return separators.size() == 2 && separators[0] == separators[1];
  if (digits(0, 4, 4) && digits(1, 1, 2) && digits(2, 1, 2)) return separators.size() == 2 && separators[0] == separators[1];
  return (digits(0, 1, 2) && month(1) && year) || (month(0) && digits(1, 1, 2) && year);
}

// The refusal of an order column whose every value looks like a date, but which
// is no column of dates of one form: ordered as text, its visits would come out
// in the wrong order without a word. Empty when it is not such a column.
std::string unorderedDatesRefusal(const std::vector<std::string>& values, const DateEvidence& evidence, DateOrder given,
                                  std::string_view column) {
  if (evidence.values < 2) return "";
  for (const std::string& value : values)
    if (const std::string_view v = trimmedField(value); !v.empty() && kindOf(v) == Kind::Other && !looksLikeDate(v))
      return "";
  // The example: a value not read, else one that the order given excludes, else the first of the form seen last.
  const DateExample* example = evidence.count[Kind::Other] > 0 ? &evidence.first[Kind::Other] : nullptr;
  if (const std::optional<Kind> wrong = unreadable(given); example == nullptr && wrong && evidence.count[*wrong] > 0)
    example = &evidence.first[*wrong];
  if (example == nullptr)
    for (int kind = 0; kind < Kind::KINDS; ++kind)
      if (evidence.count[kind] > 0 && (example == nullptr || evidence.first[kind].line > example->line))
        example = &evidence.first[kind];
  return "the order column \"" + std::string(column) + "\" holds dates such as " + excerpt(example->text) +
         " that are not all read as dates of one form (ISO 2026-01-12, DD.MM.YYYY, D/M/YYYY, M/D/YYYY or YYYY/MM/DD, one "
         "form in a column), so the visits cannot be put in order; write the dates in one of those forms, or order by another column";
}

}  // namespace

void addDateValue(DateEvidence& evidence, std::string_view value, long line) {
  const std::string_view v = trimmedField(value);
  if (v.empty()) return;
  const Kind kind = kindOf(v);
  ++evidence.values;
  // A value quoted in a message is cut short anyway: a long text is not held whole.
  if (evidence.count[kind]++ == 0) evidence.first[kind] = {std::string(v.substr(0, 200)), line};
}

bool mayBeRewrittenDates(const DateEvidence& e, DateOrder given) {
  if (e.count[Kind::Other] > 0 || e.count[Kind::Iso] > 0) return false;
  if (e.count[Kind::YearFirst] > 0) return slashed(e) == 0 && e.count[Kind::Dotted] == 0;
  if (e.count[Kind::Dotted] > 0) return slashed(e) == 0;
  if (const std::optional<Kind> wrong = unreadable(given)) return e.count[*wrong] == 0;
  return e.count[Kind::DayFirst] == 0 || e.count[Kind::MonthFirst] == 0;
}

DateJudgement judgeDates(const DateEvidence& e, DateOrder given) {
  const std::size_t forms =
      (e.count[Kind::Iso] > 0) + (e.count[Kind::Dotted] > 0) + (slashed(e) > 0) + (e.count[Kind::YearFirst] > 0);
  if (e.values == 0 || e.count[Kind::Other] > 0 || forms != 1) return {};
  if (e.count[Kind::Iso] > 0) return {DateJudgement::Iso, DateOrder::Unset, {}};
  if (e.count[Kind::Dotted] > 0) return {DateJudgement::Rewritten, DateOrder::DayMonthYear, {}};
  if (e.count[Kind::YearFirst] > 0) return {DateJudgement::Rewritten, DateOrder::YearMonthDay, {}};
  if (const std::optional<Kind> wrong = unreadable(given))
    return e.count[*wrong] > 0 ? DateJudgement{} : DateJudgement{DateJudgement::Rewritten, given, {}};
  const bool dayFirst = e.count[Kind::DayFirst] > 0, monthFirst = e.count[Kind::MonthFirst] > 0;
  if (dayFirst && monthFirst) return {};
  if (!dayFirst && !monthFirst) return {DateJudgement::Ambiguous, DateOrder::Unset, e.first[Kind::Either]};
  return {DateJudgement::Rewritten, dayFirst ? DateOrder::DayMonthYear : DateOrder::MonthDayYear, {}};
}

std::string isoOfWrittenDate(std::string_view value, DateOrder order) {
  const std::optional<WrittenDate> d = writtenDate(trimmedField(value));
  if (d && d->yearFirst) return isoDate(d->year, d->first, d->second);
  if (!d || (!d->dotted && order == DateOrder::Unset)) return {};
  if (!d->dotted && order == DateOrder::MonthDayYear) return isoDate(d->year, d->first, d->second);
  return isoDate(d->year, d->second, d->first);
}

std::string nearlyDatesWarning(const DateEvidence& e, DateOrder given, std::string_view column, std::string_view rows) {
  if (judgeDates(e, given).verdict != DateJudgement::NoDates) return "";
  // The forms of date, each with the kinds of value it reads; a slashed order that --date-order excludes is none.
  const std::vector<std::vector<Kind>> forms = {
      {Kind::Iso}, {Kind::Dotted}, {Kind::Either, Kind::DayFirst}, {Kind::Either, Kind::MonthFirst}, {Kind::YearFirst}};
  const std::vector<Kind>* best = nullptr;
  std::size_t most = 0;
  for (std::size_t f = 0; f < forms.size(); ++f) {
    if (f == 2 && given == DateOrder::MonthDayYear) continue;
    if (f == 3 && given == DateOrder::DayMonthYear) continue;
    std::size_t n = 0;
    for (Kind kind : forms[f]) n += e.count[kind];
    if (n > most) best = &forms[f], most = n;
  }
  if (best == nullptr || most * 2 <= e.values) return "";
  // Of a column of ISO dates only a date of another form is worth a word: a text
  // among them stays as it is whatever the judgement.
  const bool iso = best == &forms[0];
  // The first value of the form and the first that is not of it.
  const DateExample *like = nullptr, *unlike = nullptr;
  for (int kind = 0; kind < Kind::KINDS; ++kind) {
    if (e.count[kind] == 0) continue;
    const bool ofForm = std::find(best->begin(), best->end(), kind) != best->end();
    if (!ofForm && iso && kind == Kind::Other) continue;
    const DateExample*& slot = ofForm ? like : unlike;
    if (slot == nullptr || e.first[kind].line < slot->line) slot = &e.first[kind];
  }
  if (unlike == nullptr) return "";
  return "kept column \"" + terminalText(column) + "\" copied as it stands, not as ISO 8601 dates: " +
         std::to_string(most) + " of its " + std::to_string(e.values) + " values are dates like " + excerpt(like->text) +
         ", but \"" + excerpt(unlike->text) + "\" (" + std::string(rows) + " " + std::to_string(unlike->line) +
         ") is no date of that form";
}

OrderColumnDates orderColumnDates(const std::vector<std::string>& values, DateOrder order, std::string_view column) {
  DateEvidence evidence;
  for (std::size_t i = 0; i < values.size(); ++i) addDateValue(evidence, values[i], static_cast<long>(i + 1));
  const DateJudgement judgement = judgeDates(evidence, order);
  switch (judgement.verdict) {
    case DateJudgement::NoDates: return {false, {}, unorderedDatesRefusal(values, evidence, order, column)};
    case DateJudgement::Ambiguous:
      return {false, {}, "the order column \"" + std::string(column) + "\" holds dates such as " + judgement.ambiguous.text +
                             " whose day and month cannot be told apart; give --date-order=dmy or --date-order=mdy"};
    case DateJudgement::Iso:
    case DateJudgement::Rewritten: break;
  }
  OrderColumnDates result{true, {}, {}};
  for (const std::string& value : values) {
    const std::string_view v = trimmedField(value);
    result.iso.push_back(v.empty() || judgement.verdict == DateJudgement::Iso ? std::string(v)
                                                                               : isoOfWrittenDate(v, judgement.order));
  }
  return result;
}

}  // namespace batch
