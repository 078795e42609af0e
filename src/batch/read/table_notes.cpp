#include "batch/read/table_notes.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "batch/common/text.h"

namespace batch {

namespace {

constexpr std::size_t CODE_LIMIT = 32;          // distinct codes counted
constexpr std::size_t CODE_LENGTH_LIMIT = 40;   // a longer text is no code
constexpr std::size_t CODES_NAMED = 3;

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
  if (!subject.empty()) notes.subjects.note(subject, date, line);
}

// The scratch file holds runs of records, each a code with its rows in one
// stretch of the table, sorted by hash, subject and date. A record: a head of
// fixed size, then, for a code on two rows or more, a second part, then the
// subject's and the date's bytes. The file is this process's own: its numbers
// are as the machine holds them.
struct RecordHead {
  std::uint64_t hash;
  std::uint32_t subjectSize;
  std::uint32_t dateSize;
  long count;
  long firstOrder;
  long firstLine;
};
struct RecordRepeat {
  long secondOrder;
  std::array<long, 3> lines;  // of the second to fourth rows; as many as there are
};

constexpr std::size_t WRITE_BLOCK = 64 * 1024;
constexpr std::size_t FIRST_PLACES = 64;  // doubled as the codes fill four fifths
constexpr std::size_t READ_BLOCK_LEAST = 512;
constexpr std::size_t MERGE_BUFFER = 4096;  // the least read buffer of a run merged with others

std::size_t linesOf(const CodeRows& rows) { return static_cast<std::size_t>(std::min(rows.count, 4L)); }

template <typename Part>
void putPart(std::string& out, const Part& part) {
  const std::size_t at = out.size();
  out.resize(at + sizeof(Part));
  std::memcpy(out.data() + at, &part, sizeof(Part));
}

void putRecord(std::string& out, std::uint64_t hash, std::string_view subject, std::string_view date,
               const CodeRows& rows) {
  putPart(out, RecordHead{hash, static_cast<std::uint32_t>(subject.size()), static_cast<std::uint32_t>(date.size()),
                          rows.count, rows.firstOrder, rows.lines[0]});
  if (rows.count >= 2) putPart(out, RecordRepeat{rows.secondOrder, {rows.lines[1], rows.lines[2], rows.lines[3]}});
  out.append(subject).append(date);
}

// Adds the rows of a later stretch to those of an earlier one.
void addRows(CodeRows& earlier, const CodeRows& later) {
  if (earlier.count == 1) earlier.secondOrder = later.firstOrder;
  std::size_t have = linesOf(earlier);
  for (std::size_t k = 0; k < linesOf(later) && have < earlier.lines.size(); ++k) earlier.lines[have++] = later.lines[k];
  earlier.count += later.count;
}

// A code read back: its texts in the reader's buffer, valid until it reads on.
struct Record {
  std::uint64_t hash = 0;
  std::string_view subject;
  std::string_view date;
  CodeRows rows;
};

bool codeBefore(std::uint64_t hashA, std::string_view subjectA, std::string_view dateA, std::uint64_t hashB,
                std::string_view subjectB, std::string_view dateB) {
  if (hashA != hashB) return hashA < hashB;
  if (const int order = subjectA.compare(subjectB); order != 0) return order < 0;
  return dateA < dateB;
}

bool sameCode(const Record& a, const Record& b) { return a.hash == b.hash && a.subject == b.subject && a.date == b.date; }

// Writes one run at the scratch file's end, in blocks.
class RunWriter {
 public:
  RunWriter(platform::SpoolFile& file, std::uint64_t at) : file_(file), begin_(at), end_(at) {}
  void add(std::uint64_t hash, std::string_view subject, std::string_view date, const CodeRows& rows) {
    const std::size_t before = block_.size();
    putRecord(block_, hash, subject, date, rows);
    largest_ = std::max(largest_, block_.size() - before);
    if (block_.size() >= WRITE_BLOCK) flush();
  }
  /// The run's end; nullopt when a write failed.
  std::optional<std::uint64_t> finish() {
    flush();
    return failed_ ? std::nullopt : std::optional<std::uint64_t>(end_);
  }
  std::uint64_t begin() const { return begin_; }
  /// The bytes of its longest record.
  std::size_t largest() const { return largest_; }

 private:
  void flush() {
    if (!failed_ && !block_.empty()) failed_ = file_.write(block_) != platform::FileError::None;
    end_ += block_.size();
    block_.clear();
  }
  platform::SpoolFile& file_;
  std::uint64_t begin_;
  std::uint64_t end_;
  std::string block_;
  std::size_t largest_ = 0;
  bool failed_ = false;
};

// Reads the records of one run, from the scratch file or from memory.
class RunReader {
 public:
  RunReader(platform::SpoolFile* file, std::uint64_t begin, std::uint64_t end, std::size_t block)
      : file_(file), next_(begin), end_(end), block_(std::max(block, READ_BLOCK_LEAST)) {}
  explicit RunReader(std::string_view bytes) : memory_(bytes) {}

  /// The next record into record(); false at the run's end or on a read fault.
  bool next() {
    RecordHead head;
    if (!take(head)) return false;
    record_.hash = head.hash;
    record_.rows = {head.count, head.firstOrder, -1, {head.firstLine, 0, 0, 0}};
    if (head.count >= 2) {
      RecordRepeat repeat;
      if (!take(repeat)) return false;
      record_.rows.secondOrder = repeat.secondOrder;
      std::copy(repeat.lines.begin(), repeat.lines.end(), record_.rows.lines.begin() + 1);
    }
    if (!have(head.subjectSize + head.dateSize)) return false;
    record_.subject = view().substr(at_, head.subjectSize);
    record_.date = view().substr(at_ + head.subjectSize, head.dateSize);
    at_ += head.subjectSize + head.dateSize;
    return true;
  }
  const Record& record() const { return record_; }
  /// Whether a read of the scratch file failed or ended short of the run.
  bool faulted() const { return faulted_; }

 private:
  std::string_view view() const { return file_ ? std::string_view(buffer_) : memory_; }
  template <typename Part>
  bool take(Part& part) {
    if (!have(sizeof(Part))) return false;
    std::memcpy(&part, view().data() + at_, sizeof(Part));
    at_ += sizeof(Part);
    return true;
  }
  // Whether count bytes from at_ on are at hand, read from the file if need be.
  bool have(std::uint64_t count) {
    if (view().size() - at_ >= count) return true;
    if (file_ == nullptr) return false;
    buffer_.erase(0, at_);
    at_ = 0;
    while (buffer_.size() < count && next_ < end_) {
      // The buffer filled to its block, or to the record that is longer.
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
          std::max<std::uint64_t>(block_ - std::min(block_, buffer_.size()), count - buffer_.size()), end_ - next_));
      const std::size_t had = buffer_.size();
      buffer_.resize(had + want);
      const platform::BlockRead read = file_->readAt(next_, buffer_.data() + had, want);
      buffer_.resize(had + read.count);
      next_ += read.count;
      if (read.error != platform::FileError::None || read.count == 0) {
        next_ = end_;  // what was not read is left out, and said to be
        faulted_ = true;
      }
    }
    return buffer_.size() >= count;
  }

  platform::SpoolFile* file_ = nullptr;
  std::uint64_t next_ = 0, end_ = 0;  // the part of the file still to read
  std::size_t block_ = 0;
  std::string buffer_;       // of a run in the file
  std::string_view memory_;  // a run in memory
  std::size_t at_ = 0;       // the next byte's place in view()
  Record record_;
  bool faulted_ = false;
};

bool anyFaulted(const std::vector<RunReader>& readers) {
  return std::any_of(readers.begin(), readers.end(), [](const RunReader& reader) { return reader.faulted(); });
}

// Merges runs, earlier stretches of the table first: each code once, with
// its rows of all of them.
template <typename Each>
void mergeRuns(std::vector<RunReader>& readers, const Each& each) {
  // The heap holds each reader's hash beside it: only equal hashes look at the texts.
  using Top = std::pair<std::uint64_t, std::size_t>;
  const auto after = [&](const Top& a, const Top& b) {
    if (a.first != b.first) return a.first > b.first;
    const Record& x = readers[a.second].record();
    const Record& y = readers[b.second].record();
    if (x.subject != y.subject) return x.subject > y.subject;
    if (x.date != y.date) return x.date > y.date;
    return a.second > b.second;
  };
  std::vector<Top> heap;
  for (std::size_t i = 0; i < readers.size(); ++i)
    if (readers[i].next()) heap.emplace_back(readers[i].record().hash, i);
  std::make_heap(heap.begin(), heap.end(), after);
  std::vector<std::size_t> same;  // the readers at one code, the earliest stretch first
  while (!heap.empty()) {
    same.clear();
    do {
      std::pop_heap(heap.begin(), heap.end(), after);
      same.push_back(heap.back().second);
      heap.pop_back();
    } while (!heap.empty() && sameCode(readers[heap.front().second].record(), readers[same.front()].record()));
    Record code = readers[same.front()].record();
    for (std::size_t k = 1; k < same.size(); ++k) addRows(code.rows, readers[same[k]].record().rows);
    each(code);
    for (const std::size_t reader : same)
      if (readers[reader].next()) {
        heap.emplace_back(readers[reader].record().hash, reader);
        std::push_heap(heap.begin(), heap.end(), after);
      }
  }
}

// The codes on more than one row, counted, and the first few of them to have
// a second row.
struct RepeatFinder {
  long count = 0;
  std::vector<std::pair<long, RepeatedSubject>> first;  // by the order of the second row

  void add(std::string_view subject, std::string_view date, const CodeRows& rows) {
    if (rows.count < 2) return;
    ++count;
    const auto later = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (first.size() == SubjectCodes::NAMED) {
      auto last = std::max_element(first.begin(), first.end(), later);
      if (last->first < rows.secondOrder) return;
      first.erase(last);
    }
    RepeatedSubject repeat{std::string(subject), std::string(date), {}, rows.count};
    repeat.lines.assign(rows.lines.begin(), rows.lines.begin() + static_cast<long>(linesOf(rows)));
    first.emplace_back(rows.secondOrder, std::move(repeat));
    std::sort(first.begin(), first.end(), later);
  }
};

}  // namespace

struct SubjectCodes::Code {
  std::uint64_t hash;
  std::size_t textAt;
  std::uint32_t subjectSize;  // a field of a record, which is at most 1 MiB
  std::uint32_t dateSize;
  long firstLine;
  long firstOrder;
  std::int32_t repeat;  // its place in repeated_; -1 while on one row
};

struct SubjectCodes::Repeat {
  long secondOrder;
  long count;
  std::array<long, 3> lines;  // of the second to fourth rows
};

struct SubjectCodes::Scratch {
  struct Run {
    std::uint64_t begin, end;
    std::size_t largest;  // the bytes of its longest record, which its reader holds at once
  };
  platform::SpoolFile file;
  std::uint64_t size = 0;  // the bytes written
  std::vector<Run> runs;   // in the order of the rows
};

std::uint64_t subjectHash(std::string_view subject, std::string_view date) {
  std::uint64_t hash = std::hash<std::string_view>{}(subject);
  if (!date.empty()) hash ^= std::hash<std::string_view>{}(date) * 0x9E3779B97F4A7C15u;  // a visit of its own
  return hash;
}

SubjectCodes::SubjectCodes(std::size_t memoryBound, SubjectHash hash) : bound_(memoryBound), hash_(hash) {}
SubjectCodes::SubjectCodes(SubjectCodes&&) noexcept = default;
SubjectCodes& SubjectCodes::operator=(SubjectCodes&&) noexcept = default;
SubjectCodes::~SubjectCodes() = default;

std::size_t SubjectCodes::runs() const { return scratch_ ? scratch_->runs.size() : 0; }

std::string_view SubjectCodes::subjectOf(const Code& code) const {
  return std::string_view(text_).substr(code.textAt, code.subjectSize);
}

std::string_view SubjectCodes::dateOf(const Code& code) const {
  return std::string_view(text_).substr(code.textAt + code.subjectSize, code.dateSize);
}

std::size_t SubjectCodes::memory() const {
  return codes_.capacity() * (sizeof(Code) + sizeof(sorted_[0])) + places_.size() * sizeof(std::uint64_t) +
         text_.capacity() + repeated_.capacity() * sizeof(Repeat);
}

void SubjectCodes::note(std::string_view subject, std::string_view date, long line) {
  const long order = order_++;
  const std::uint64_t hash = hash_(subject, date);
  if (Code* code = find(hash, subject, date)) {
    if (code->repeat < 0 && !scratchFailed_ && repeated_.size() == repeated_.capacity() &&
        memory() + std::max<std::size_t>(repeated_.size(), 16) * sizeof(Repeat) > bound_) {
      spill();  // this row the first of its code in the next run
      if (!scratchFailed_) return add(hash, subject, date, line, order);
    }
    if (code->repeat < 0) {
      code->repeat = static_cast<std::int32_t>(repeated_.size());
      repeated_.push_back({order, 2, {line, 0, 0}});
      return;
    }
    Repeat& repeat = repeated_[static_cast<std::size_t>(code->repeat)];
    if (repeat.count < 4) repeat.lines[static_cast<std::size_t>(repeat.count) - 1] = line;
    ++repeat.count;
    return;
  }
  add(hash, subject, date, line, order);
}

SubjectCodes::Code* SubjectCodes::find(std::uint64_t hash, std::string_view subject, std::string_view date) {
  if (places_.empty()) return nullptr;
  const std::size_t mask = places_.size() - 1;
  const std::uint64_t tag = hash >> 32;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint64_t place = places_[at];
    if (place == 0) return nullptr;
    if (place >> 32 != tag) continue;
    Code& code = codes_[(place & 0xFFFFFFFFu) - 1];
    if (code.hash == hash && subjectOf(code) == subject && dateOf(code) == date) return &code;
  }
}

void SubjectCodes::add(std::uint64_t hash, std::string_view subject, std::string_view date, long line, long order) {
  if (codes_.capacity() == 0 && !scratchFailed_) {
    // Room for as many codes as the bound holds, of 24 bytes of text each:
    // nothing grows while they come (untouched room takes no memory).
    const std::size_t room = bound_ / (sizeof(Code) + sizeof(sorted_[0]) + 2 * sizeof(std::uint64_t) + 24);
    codes_.reserve(room);
    sorted_.reserve(room);
    text_.reserve(room * 24);
  }
  const auto full = [&] { return (codes_.size() + 1) * 5 > places_.size() * 4; };  // at most four fifths taken
  const std::size_t growth = full() ? std::max<std::size_t>(places_.size(), FIRST_PLACES) * sizeof(std::uint64_t) : 0;
  if (!codes_.empty() && !scratchFailed_ &&
      (codes_.size() == codes_.capacity() || text_.size() + subject.size() + date.size() > text_.capacity() ||
       memory() + growth > bound_))
    spill();
  if (full()) {
    places_.assign(places_.empty() ? FIRST_PLACES : places_.size() * 2, 0);
    placeAll();
  }
  codes_.push_back({hash, text_.size(), static_cast<std::uint32_t>(subject.size()),
                    static_cast<std::uint32_t>(date.size()), line, order, -1});
  text_.append(subject).append(date);
  place(codes_.size() - 1);
}

void SubjectCodes::place(std::size_t index) {
  const std::size_t mask = places_.size() - 1;
  const std::uint64_t hash = codes_[index].hash;
  std::size_t at = hash & mask;
  while (places_[at] != 0) at = (at + 1) & mask;
  places_[at] = (hash >> 32 << 32) | (index + 1);
}

void SubjectCodes::placeAll() {
  std::fill(places_.begin(), places_.end(), 0);
  for (std::size_t i = 0; i < codes_.size(); ++i) place(i);
}

CodeRows SubjectCodes::rowsOf(const Code& code) const {
  CodeRows rows{1, code.firstOrder, -1, {code.firstLine, 0, 0, 0}};
  if (code.repeat < 0) return rows;
  const Repeat& repeat = repeated_[static_cast<std::size_t>(code.repeat)];
  rows.count = repeat.count;
  rows.secondOrder = repeat.secondOrder;
  std::copy(repeat.lines.begin(), repeat.lines.end(), rows.lines.begin() + 1);
  return rows;
}

// By the high bits of the hash into about a place a code, then each place
// sorted: the hashes of codes are spread evenly.
void SubjectCodes::sortCodes() {
  int bits = 1;  // about four codes a place
  while (bits < 20 && (std::size_t{4} << bits) < codes_.size()) ++bits;
  const auto placeOf = [bits](std::uint64_t hash) { return static_cast<std::size_t>(hash >> (64 - bits)); };
  std::vector<std::uint32_t> starts((std::size_t{1} << bits) + 1, 0);
  for (const Code& code : codes_) ++starts[placeOf(code.hash) + 1];
  for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
  sorted_.resize(codes_.size());
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (std::size_t i = 0; i < codes_.size(); ++i)
    sorted_[next[placeOf(codes_[i].hash)]++] = {codes_[i].hash, static_cast<std::uint32_t>(i)};
  const auto before = [this](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const Code& x = codes_[a.second];
    const Code& y = codes_[b.second];
    return codeBefore(x.hash, subjectOf(x), dateOf(x), y.hash, subjectOf(y), dateOf(y));
  };
  for (std::size_t place = 0; place + 1 < starts.size(); ++place)
    if (starts[place + 1] - starts[place] > 1)
      std::sort(sorted_.begin() + starts[place], sorted_.begin() + starts[place + 1], before);
}

// The codes in memory written as a run; kept in memory from now on if the
// scratch file cannot take them.
void SubjectCodes::spill() {
  if (!scratch_) scratch_ = std::make_unique<Scratch>();
  sortCodes();
  RunWriter run(scratch_->file, scratch_->size);
  for (const auto& [hash, index] : sorted_) run.add(hash, subjectOf(codes_[index]), dateOf(codes_[index]), rowsOf(codes_[index]));
  const std::optional<std::uint64_t> end = run.finish();
  if (!end) {
    scratchFailed_ = true;
    return;
  }
  scratch_->runs.push_back({run.begin(), *end, run.largest()});
  scratch_->size = *end;
  codes_.clear();
  text_.clear();
  repeated_.clear();
  std::fill(places_.begin(), places_.end(), 0);
}

// Merges the runs of the scratch file and the last one, in memory. While the
// runs' readers would take more than the bound (MERGE_BUFFER each, or a run's
// longest record), neighbouring runs are first merged into longer ones.
void SubjectCodes::mergeScratch(std::string_view last, const CodeHandler& each) {
  Scratch& scratch = *scratch_;
  const auto room = [](const Scratch::Run& run) { return std::max(MERGE_BUFFER, run.largest); };
  const auto fits = [&](std::size_t from, std::size_t count) {
    std::size_t bytes = 0;
    for (std::size_t k = from; k < from + count; ++k) bytes += room(scratch.runs[k]);
    return bytes <= bound_;
  };
  while (!scratchFailed_ && scratch.runs.size() > 1 && !fits(0, scratch.runs.size())) {
    std::vector<Scratch::Run> longer;
    for (std::size_t i = 0; i < scratch.runs.size() && !scratchFailed_;) {
      std::size_t count = 1;
      while (i + count < scratch.runs.size() && (count < 2 || fits(i, count + 1))) ++count;
      if (count == 1) {
        longer.push_back(scratch.runs[i++]);
        continue;
      }
      std::vector<RunReader> readers;
      for (std::size_t k = i; k < i + count; ++k)
        readers.emplace_back(&scratch.file, scratch.runs[k].begin, scratch.runs[k].end, bound_ / count);
      RunWriter run(scratch.file, scratch.size);
      mergeRuns(readers, [&](const Record& code) { run.add(code.hash, code.subject, code.date, code.rows); });
      if (anyFaulted(readers)) scratchUnread_ = true;
      const std::optional<std::uint64_t> end = run.finish();
      if (!end) scratchFailed_ = true;  // the runs as they are, merged at once below
      else longer.push_back({run.begin(), *end, run.largest()});
      if (end) scratch.size = *end;
      i += count;
    }
    if (!scratchFailed_) scratch.runs = std::move(longer);
  }
  std::vector<RunReader> readers;
  for (const Scratch::Run& run : scratch.runs)
    readers.emplace_back(&scratch.file, run.begin, run.end, bound_ / (scratch.runs.size() + 1));
  readers.emplace_back(last);
  mergeRuns(readers, [&](const Record& code) { each(code.subject, code.date, code.rows); });
  if (anyFaulted(readers)) scratchUnread_ = true;
}

SubjectCodes::Repeats SubjectCodes::repeats() {
  RepeatFinder finder;
  if (runs() == 0) {
    for (const Code& code : codes_)
      if (code.repeat >= 0) finder.add(subjectOf(code), dateOf(code), rowsOf(code));
  } else {
    // The codes in memory are the last run: in the file, else in memory.
    if (!scratchFailed_) spill();
    sortCodes();
    std::string last;
    for (const auto& [hash, index] : sorted_)
      putRecord(last, hash, subjectOf(codes_[index]), dateOf(codes_[index]), rowsOf(codes_[index]));
    codes_ = {};
    text_ = {};
    repeated_ = {};
    places_ = {};
    sorted_ = {};
    mergeScratch(last, [&](std::string_view subject, std::string_view date, const CodeRows& rows) {
      finder.add(subject, date, rows);
    });
  }
  Repeats repeats{finder.count, {}, scratchUnread_};
  for (auto& [order, repeat] : finder.first) repeats.named.push_back(std::move(repeat));
  return repeats;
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

std::optional<std::string> repeatedSubjectsWarning(TableNotes& notes, std::string_view rowWord) {
  if (!notes.checkSubjects) return std::nullopt;
  const SubjectCodes::Repeats repeats = notes.subjects.repeats();
  // Codes the scratch file did not give back may have had repeats: the count is then a least one.
  const std::string unread = "the scratch file of the subject codes could not be read back in full: "
                             "codes that occur more than once may be missed";
  if (repeats.count == 0) return repeats.unread ? std::optional<std::string>(unread) : std::nullopt;
  std::string text = std::to_string(repeats.count) +
                     (repeats.count == 1 ? " subject code occurs" : " subject codes occur") + " more than once: ";
  // The ones named in the order of their first rows.
  std::vector<const RepeatedSubject*> named;
  for (const RepeatedSubject& repeat : repeats.named) named.push_back(&repeat);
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
  if (const long more = repeats.count - static_cast<long>(repeats.named.size()); more > 0)
    text += " and " + std::to_string(more) + " more";
  if (repeats.unread) text += "; " + unread;
  return text;
}

}  // namespace batch
