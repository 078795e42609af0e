#include "batch/read/table_notes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "batch/common/text.h"

namespace batch {
namespace {

// A row of the given subject whose items are 1 but the given values; a row
// with texts that are not numbers failed as the reader fails it.
RowReading rowOf(const std::string& subject, std::vector<std::pair<int, float>> values = {},
                 std::vector<std::string> notNumbers = {}) {
  RowReading row;
  row.subject = subject;
  row.sheet.fill(1.0f);
  for (const auto& [item, value] : values) row.sheet[item] = value;
  row.notNumbers = std::move(notNumbers);
  if (!row.notNumbers.empty()) {
    row.notNumberItem = 1;
    row.error = notNumberError(row, 0);
  }
  return row;
}

TEST(MissingCodeHint, NamesTheCodesThatFailTwoRowsOrMore) {
  struct Case {
    const char* name;
    std::vector<RowReading> rows;
    AnswerCoding coding;
    std::optional<std::string> hint;
  };
  const Case cases[] = {
      {"no fault", {rowOf("A"), rowOf("B")}, {}, std::nullopt},
      {"one row only", {rowOf("A", {{3, 99}, {4, 99}}), rowOf("B")}, {}, std::nullopt},
      {"a number in two rows",
       {rowOf("A", {{3, 99}, {4, 99}}), rowOf("B"), rowOf("C", {{9, 99}})},
       {},
       "the code 99 (3 fields in 2 rows) recurs in the rows not scored: --missing=99 would treat it as unanswered"},
      {"texts and numbers, the most frequent first",
       {rowOf("A", {}, {"ND"}), rowOf("B", {{2, -9}}, {"ND", "ND"}), rowOf("C", {{2, -9}, {5, -9}}), rowOf("D", {{7, 999}})},
       {},
       "the codes ND (3 fields in 2 rows) and -9 (3 fields in 2 rows) recur in the rows not scored: "
       "--missing=ND,-9 would treat them as unanswered"},
      {"a 5 is the other coding, not a code", {rowOf("A", {{3, 5}}), rowOf("B", {{3, 5}})}, {}, std::nullopt},
      {"a 0 is the other coding, not a code", {rowOf("A", {{3, 0}}), rowOf("B", {{3, 0}})}, {true}, std::nullopt},
      {"a 9 coded 1 to 5",
       {rowOf("A", {{3, 9}}), rowOf("B", {{3, 9}})},
       {true},
       "the code 9 (2 fields in 2 rows) recurs in the rows not scored: --missing=9 would treat it as unanswered"},
      {"a text with a comma cannot be given to --missing", {rowOf("A", {}, {"1,5,3"}), rowOf("B", {}, {"1,5,3"})}, {}, std::nullopt},
      {"shown escaped",
       {rowOf("A", {}, {"\x1b[2J"}), rowOf("B", {}, {"\x1b[2J"})},
       {},
       "the code \\x1B[2J (2 fields in 2 rows) recurs in the rows not scored: --missing=\\x1B[2J would treat it as unanswered"},
  };
  for (const Case& c : cases) {
    TableNotes notes;
    long line = 1;
    for (const RowReading& row : c.rows) noteTableRow(notes, ++line, row, c.coding);
    EXPECT_EQ(missingCodeHint(notes), c.hint) << c.name;
  }
}

TEST(MissingCodeHint, NamesAtMostThreeOfManyCodes) {
  TableNotes notes;
  for (long line = 2; line < 100'002; ++line)
    noteTableRow(notes, line, rowOf("S", {}, {"x" + std::to_string(line % 50), "NA?"}), {});
  EXPECT_LE(notes.codes.size(), 32u);
  EXPECT_EQ(missingCodeHint(notes),
            "the codes NA? (100000 fields in 100000 rows), x2 (2000 fields in 2000 rows) and x3 (2000 fields in 2000 rows) "
            "recur in the rows not scored: --missing=NA?,x2,x3 would treat them as unanswered");
}

TEST(RepeatedSubjectsWarning, NamesAFewAndCountsTheRest) {
  struct Case {
    const char* name;
    std::vector<const char*> subjects;  // rows from line 2 on
    std::optional<std::string> warning;
  };
  const Case cases[] = {
      {"each once", {"P01", "P02", "P03"}, std::nullopt},
      {"empty codes are no subject", {"", " ", "P01"}, std::nullopt},
      {"two", {"P01", "P09", "P03", "P09", "P04", "P01"},
       "2 subject codes occur more than once: P01 (rows 2, 7), P09 (rows 3, 5)"},
      {"blanks around a code", {"P01", " P01 "}, "1 subject code occurs more than once: P01 (rows 2, 3)"},
      {"case matters", {"p01", "P01"}, std::nullopt},
      {"many rows of one", {"A", "A", "A", "A", "A", "A", "A"}, "1 subject code occurs more than once: A (rows 2, 3, 4, 5 and 3 more)"},
      {"many codes", {"A", "B", "C", "D", "E", "A", "B", "C", "D", "E", "E"},
       "5 subject codes occur more than once: A (rows 2, 7), B (rows 3, 8), C (rows 4, 9) and 2 more"},
  };
  for (const Case& c : cases) {
    TableNotes notes;
    notes.checkSubjects = true;
    long line = 1;
    for (const char* subject : c.subjects) noteTableRow(notes, ++line, rowOf(subject), {});
    EXPECT_EQ(repeatedSubjectsWarning(notes, "rows"), c.warning) << c.name;
  }
  // A subject's rows of different dates are its visits; two of one date are a repeat.
  {
    TableNotes dated;
    dated.checkSubjects = true;
    const std::pair<const char*, const char*> rows[] = {
        {"A", "2026-01-12"}, {"A", "2026-02-23"}, {"B", "2026-01-12"}, {"A", "2026-02-23"}, {"B", ""}};
    long line = 1;
    for (const auto& [subject, date] : rows) noteTableRow(dated, ++line, rowOf(subject), {}, date);
    EXPECT_EQ(repeatedSubjectsWarning(dated, "lines"), "1 subject code occurs more than once: A on 2026-02-23 (lines 3, 5)");
  }
  // Not looked for where a subject has rows of its visits.
  TableNotes notes;
  for (long line = 2; line < 5; ++line) noteTableRow(notes, line, rowOf("A"), {});
  EXPECT_EQ(repeatedSubjectsWarning(notes, "rows"), std::nullopt);
}

TEST(RepeatedSubjectsWarning, KeepsAFewNamesOfALargeTable) {
  TableNotes notes;
  notes.checkSubjects = true;
  for (long line = 2; line < 100'002; ++line) noteTableRow(notes, line, rowOf("S" + std::to_string(line % 40'000)), {});
  const std::optional<std::string> warning = repeatedSubjectsWarning(notes, "lines");
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->rfind("40000 subject codes occur more than once: S2 (lines 2, 40002, 80002), ", 0), 0u) << *warning;
  EXPECT_NE(warning->find(" and 39997 more"), std::string::npos) << *warning;
}

// Hashes that make codes share theirs: one for all, and one by the length.
std::uint64_t sameHash(std::string_view, std::string_view) { return 42; }
std::uint64_t lengthHash(std::string_view subject, std::string_view date) { return subject.size() * 31 + date.size(); }

// The ways of holding the codes, each of which must find the same repeats:
// all in memory; a bound that a few codes fill, so that they go to the
// scratch file in runs; a bound of one byte (a run a code, merged in steps
// of two); and each of these with codes whose hashes are the same.
struct Holding {
  const char* name;
  std::size_t bound;
  SubjectHash hash;
};
const Holding HOLDINGS[] = {
    {"in memory", SubjectCodes::MEMORY_BOUND, subjectHash},
    {"a few in memory", 8400, subjectHash},
    {"a code a run", 1, subjectHash},
    {"in memory, one hash", SubjectCodes::MEMORY_BOUND, sameHash},
    {"a few in memory, hashes by length", 8400, lengthHash},
    {"a code a run, one hash", 1, sameHash},
};

TEST(SubjectCodes, FindTheSameRepeatsHowEverTheyAreHeld) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> rows;  // subject and date, from line 2 on
    std::optional<std::string> warning;
  };
  std::vector<std::pair<std::string, std::string>> many;  // 300 codes, then each again, then the first again
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < (round < 2 ? 300 : 1); ++i) many.emplace_back("P" + std::to_string(i), "");
  std::vector<std::pair<std::string, std::string>> across;  // A first and last, 500 others between
  across.emplace_back("A", "");
  for (int i = 0; i < 500; ++i) across.emplace_back("B" + std::to_string(i), "");
  across.emplace_back("A", "");
  std::vector<std::pair<std::string, std::string>> bothSides = across;  // and repeats among the others
  bothSides.emplace_back("B7", "");
  bothSides.emplace_back("B499", "");
  bothSides.emplace_back("B7", "");
  bothSides.emplace(bothSides.begin() + 3, "B1", "");
  // Codes longer than a small bound: a run each, merged a few at a time.
  const std::string tail(5000, 'x');
  std::vector<std::pair<std::string, std::string>> longCodes;
  for (const char* first : {"A", "B", "C", "D", "B", "E", "F", "A", "G", "B"}) longCodes.emplace_back(first + tail, "");
  const Case cases[] = {
      {"none", {{"P01", ""}, {"P02", ""}, {"P03", ""}}, std::nullopt},
      {"long codes", longCodes,
       "2 subject codes occur more than once: " + excerpt("A" + tail) + " (rows 2, 9), " + excerpt("B" + tail) +
           " (rows 3, 6, 11)"},
      {"one", {{"P01", ""}, {"P02", ""}, {"P01", ""}}, "1 subject code occurs more than once: P01 (rows 2, 4)"},
      {"named in the order of their second rows, shown by their first",
       {{"C", ""}, {"B", ""}, {"A", ""}, {"D", ""}, {"A", ""}, {"D", ""}, {"C", ""}, {"B", ""}},
       "4 subject codes occur more than once: C (rows 2, 8), A (rows 4, 6), D (rows 5, 7) and 1 more"},
      {"many rows of one, lines after the fourth counted",
       {{"A", ""}, {"A", ""}, {"B", ""}, {"A", ""}, {"A", ""}, {"A", ""}, {"A", ""}},
       "1 subject code occurs more than once: A (rows 2, 3, 5, 6 and 2 more)"},
      {"many codes", many,
       "300 subject codes occur more than once: P0 (rows 2, 302, 602), P1 (rows 3, 303), P2 (rows 4, 304) and 297 more"},
      {"a repeat across the bound", across, "1 subject code occurs more than once: A (rows 2, 503)"},
      {"repeats on both sides of it", bothSides,
       "4 subject codes occur more than once: A (rows 2, 504), B1 (rows 4, 5), B7 (rows 11, 505, 507) and 1 more"},
      {"visits of different dates are no repeat",
       {{"A", "2026-01-12"}, {"A", "2026-02-23"}, {"B", "2026-01-12"}, {"A", "2026-02-23"}, {"B", ""}, {"A", "2026-01-12"}},
       "2 subject codes occur more than once: A on 2026-01-12 (rows 2, 7), A on 2026-02-23 (rows 3, 5)"},
      {"subject and date are not run together", {{"A1", "2"}, {"A", "12"}, {"A12", ""}}, std::nullopt},
      {"codes that differ in one byte", {{"P1", ""}, {"P2", ""}, {"P\xff", ""}, {"P1", ""}},
       "1 subject code occurs more than once: P1 (rows 2, 5)"},
  };
  for (const Holding& holding : HOLDINGS)
    for (const Case& c : cases) {
      TableNotes notes;
      notes.checkSubjects = true;
      notes.subjects = SubjectCodes(holding.bound, holding.hash);
      long line = 1;
      for (const auto& [subject, date] : c.rows) noteTableRow(notes, ++line, rowOf(subject), {}, date);
      const bool spilled = notes.subjects.runs() > 0;
      EXPECT_EQ(repeatedSubjectsWarning(notes, "rows"), c.warning) << holding.name << ": " << c.name;
      if ((holding.bound < 10'000 && c.rows.size() > 500) || (holding.bound == 1 && c.rows.size() > 3)) {
        EXPECT_TRUE(spilled) << holding.name << ": " << c.name;
      }
    }
}

// What the repeats are, by a plain map of every code: the codes on more than
// one row, and the first three to have their second, with their first four
// lines and their rows.
SubjectCodes::Repeats repeatsByMap(const std::vector<std::tuple<std::string, std::string, long>>& rows) {
  struct Seen {
    std::vector<long> lines;
    long rows = 0;
    std::size_t second = 0;
  };
  std::map<std::pair<std::string, std::string>, Seen> seen;
  std::vector<std::pair<std::size_t, std::pair<std::string, std::string>>> detected;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& [subject, date, line] = rows[i];
    Seen& code = seen[{subject, date}];
    if (code.lines.size() < 4) code.lines.push_back(line);
    if (++code.rows == 2) detected.push_back({i, {subject, date}});
  }
  SubjectCodes::Repeats repeats;
  repeats.count = static_cast<long>(detected.size());
  for (std::size_t k = 0; k < detected.size() && k < 3; ++k) {
    const Seen& code = seen[detected[k].second];
    repeats.named.push_back({detected[k].second.first, detected[k].second.second, code.lines, code.rows});
  }
  return repeats;
}

// Tables of random codes (few or many, with dates or not) held in tiny bounds
// and with hashes that collide, against the plain map.
TEST(SubjectCodes, AgreeWithAPlainMapOnRandomTables) {
  std::mt19937 random(90);
  const std::size_t bounds[] = {1, 600, 9000, 20'000, SubjectCodes::MEMORY_BOUND};
  const SubjectHash hashes[] = {subjectHash, lengthHash, sameHash};
  for (int table = 0; table < 40; ++table) {
    const int codes = 1 + static_cast<int>(random() % (table % 3 == 0 ? 5 : 3000));
    const int dates = table % 4 == 0 ? 3 : 0;
    const std::size_t rowCount = random() % 4000;
    std::vector<std::tuple<std::string, std::string, long>> rows;
    long line = 1;
    for (std::size_t i = 0; i < rowCount; ++i) {
      line += 1 + static_cast<long>(random() % 3);  // a row may take more than one line
      std::string date = dates > 0 && random() % 2 ? "2026-01-1" + std::to_string(random() % dates) : "";
      rows.emplace_back("S" + std::to_string(random() % codes), std::move(date), line);
    }
    const SubjectCodes::Repeats expected = repeatsByMap(rows);
    for (const std::size_t bound : bounds)
      for (const SubjectHash hash : hashes) {
        // Slow cases kept small: a search of every code a row, a write of each code.
        if ((hash == sameHash && rowCount > 600) || (bound == 1 && rowCount > 1000)) continue;
        SubjectCodes subjects(bound, hash);
        for (const auto& [subject, date, at] : rows) subjects.note(subject, date, at);
        const SubjectCodes::Repeats found = subjects.repeats();
        ASSERT_EQ(found.count, expected.count) << "table " << table << ", bound " << bound;
        ASSERT_EQ(found.named.size(), expected.named.size()) << "table " << table << ", bound " << bound;
        for (std::size_t k = 0; k < found.named.size(); ++k) {
          const RepeatedSubject& a = found.named[k];
          const RepeatedSubject& b = expected.named[k];
          ASSERT_EQ(std::tie(a.subject, a.date, a.lines, a.rows), std::tie(b.subject, b.date, b.lines, b.rows))
              << "table " << table << ", bound " << bound << ", named " << k;
        }
      }
  }
}

// Where no scratch file can be made the codes stay in memory, and the
// repeats are the same.
TEST(SubjectCodes, StayInMemoryWithoutAScratchFile) {
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", "/nonexistent-scratch-folder", 1);
  SubjectCodes subjects(600, subjectHash);
  for (long line = 2; line < 2002; ++line) subjects.note("S" + std::to_string(line % 700), "", line);
  if (before) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_TRUE(subjects.scratchFailed());
  EXPECT_EQ(subjects.runs(), 0u);
  const SubjectCodes::Repeats repeats = subjects.repeats();
  EXPECT_EQ(repeats.count, 700);
  ASSERT_EQ(repeats.named.size(), 3u);
  EXPECT_EQ(repeats.named[0].subject, "S2");
  EXPECT_EQ(repeats.named[0].lines, (std::vector<long>{2, 702, 1402}));
}

// A scratch file that can no longer be read back (its descriptor swapped for
// one open for writing alone): the warning says that codes were left out,
// instead of a count that looks whole.
TEST(SubjectCodes, SayWhenTheScratchFileCannotBeReadBack) {
  char folder[] = "/tmp/scl90-notes-test-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", folder, 1);
  TableNotes notes;
  notes.checkSubjects = true;
  notes.subjects = SubjectCodes(600, subjectHash);
  for (long line = 2; line < 2002; ++line) noteTableRow(notes, line, rowOf("S" + std::to_string(line % 700)), {});
  if (before) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ASSERT_GT(notes.subjects.runs(), 0u);
  // The scratch file is the descriptor that leads into the folder.
  int scratch = -1;
  for (int fd = 3; fd < 1024 && scratch < 0; ++fd) {
    char target[4096];
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (size > 0 && std::string(target, static_cast<std::size_t>(size)).starts_with(std::string(folder) + "/"))
      scratch = fd;
  }
  ASSERT_GE(scratch, 0);
  const std::string sink = std::string(folder) + "/write-only";
  const int writeOnly = ::open(sink.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(writeOnly, 0);
  ASSERT_EQ(::dup2(writeOnly, scratch), scratch);
  ::close(writeOnly);
  const std::optional<std::string> warning = repeatedSubjectsWarning(notes, "rows");
  ::unlink(sink.c_str());
  ::rmdir(folder);
  EXPECT_EQ(warning, "the scratch file of the subject codes could not be read back in full: "
                     "codes that occur more than once may be missed");
}

}  // namespace
}  // namespace batch
