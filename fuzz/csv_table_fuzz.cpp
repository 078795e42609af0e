// The companion's CSV reader and table rows over arbitrary bytes: reading in
// short blocks gives the same records; the first record is a header that is
// taken or refused with a message; every later record is scored or refused
// with a message, and every score lies in the range of the answers; a text
// field that the companion writes reads back as one field.
//
// Input: one byte for the block size of the short reads, then the table.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/results/answers.h"
#include "batch/read/csv_reader.h"
#include "batch/results/scores.h"
#include "batch/read/table_source.h"
#include "batch/common/text.h"
#include "fuzz_check.h"

using fuzzing::check;

namespace {

struct Outcome {
  batch::CsvReader::Status status;
  long line;
  std::vector<std::string> fields;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::vector<Outcome> readAll(const std::string& text, std::size_t block) {
  std::size_t position = 0;
  batch::CsvReader reader([&](char* buffer, std::size_t size) {
    const std::size_t n = std::min({size, block, text.size() - position});
    std::copy_n(text.data() + position, n, buffer);
    position += n;
    return platform::BlockRead{n, platform::FileError::None};
  });
  std::vector<Outcome> outcomes;
  batch::RowFields fields;
  long lastLine = 0;
  for (;;) {
    const batch::CsvReader::Status status = reader.next(fields);
    if (status == batch::CsvReader::Status::End) break;
    check(status != batch::CsvReader::Status::ReadError, "no read error from a text");
    check(reader.line() > lastLine, "every record starts on a later line");
    lastLine = reader.line();
    if (status == batch::CsvReader::Status::Malformed || status == batch::CsvReader::Status::Broken)
      check(!reader.problem().empty(), "a malformed record says why");
    if (status == batch::CsvReader::Status::Broken) {
      batch::RowFields after;
      check(reader.next(after) == batch::CsvReader::Status::End, "nothing is read after a broken record");
    }
    outcomes.push_back({status, reader.line(),
                        status == batch::CsvReader::Status::Record ? batch::fieldTexts(fields) : std::vector<std::string>{}});
    check(outcomes.size() <= text.size() + 1, "every record takes at least one byte");
  }
  return outcomes;
}

bool inRange(float value) { return value >= 0 && value <= 4; }

void scoreRows(const std::vector<Outcome>& outcomes, const batch::ScoringKey& key) {
  std::optional<batch::TableLayout> layout;
  for (const Outcome& outcome : outcomes) {
    if (outcome.status != batch::CsvReader::Status::Record) continue;
    if (!layout) {
      batch::LayoutReading reading = batch::readTableLayout(outcome.fields);
      check(reading.layout.has_value() != !reading.error.empty(), "a header is taken or refused with a message");
      if (!reading.layout) return;
      layout = reading.layout;
      continue;
    }
    batch::HeldFields fields;
    fields.assign(outcome.fields);
    static const batch::MissingMarkers missing = [] {
      batch::MissingMarkers markers;
      batch::addMissingMarker(markers, "99");
      return markers;
    }();
    batch::RowReading row = batch::readTableRow(*layout, fields.view(), missing);
    if (!row.error.empty()) continue;
    for (bool fromOneToFive : {false, true}) {
      core::ScoreSheet sheet = row.sheet;
      const batch::AnswerCoding coding{fromOneToFive};
      const std::vector<batch::BadValue> bad = batch::checkAnswers(sheet, coding);
      if (!bad.empty()) {
        check(!batch::badValuesMessage(bad, coding).empty(), "a refused row says why");
        continue;
      }
      const batch::SubjectScores scores = batch::scoreSubject(sheet, key, batch::ScoringRules{});
      // The default rules withhold nothing: every total and PST is there.
      check(scores.answered >= 0 && scores.answered <= 90 && scores.pst && *scores.pst <= scores.answered,
            "the counts fit");
      for (const batch::ScaleScore& scale : scores.scales) {
        check(scale.answered <= scale.items, "a scale's count fits");
        check(!scale.mean || inRange(*scale.mean), "a mean lies in 0 to 4");
        check(scale.total && std::isfinite(*scale.total) && *scale.total >= 0, "a total is finite");
      }
      check(!scores.gsi || inRange(*scores.gsi), "the GSI lies in 0 to 4");
      check(!scores.psdi || (*scores.psdi > 0 && *scores.psdi <= 4), "the PSDI lies in 0 to 4");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::size_t block = data[0] % 16 + 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::vector<Outcome> whole = readAll(text, text.size() + 1);
  check(readAll(text, block) == whole, "short blocks read the same records");
  static const batch::ScoringKey key = batch::loadScoringKey();
  scoreRows(whole, key);

  // What the companion writes as a text field reads back as that one field.
  const std::string field = batch::csvTextField(text);
  // (after a first field, as the subject follows nothing but the header row)
  const std::vector<Outcome> back = readAll("x," + field + "\r\n", 7);
  check(back.size() == 1 && back[0].status == batch::CsvReader::Status::Record && back[0].fields.size() == 2,
        "a written field reads back as one field");
  std::size_t replaced = 0;
  check(batch::csvTextField(text, &replaced) == field, "a field is written the same with its count");
  if (replaced == 0) {
    std::string expected = batch::utf8Text(text);
    if (!expected.empty() && std::string_view("=+-@\t\r").find(expected[0]) != std::string_view::npos)
      expected.insert(0, 1, '\'');
    check(back[0].fields[1] == expected, "a written field reads back unchanged");
  }
  for (char c : back[0].fields[1])
    check(c == '\t' || c == '\n' || c == '\r' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F),
          "a written field holds no control byte but tab and line ends");
  return 0;
}
