/*
 * Checks the norms text made from summary lines by groupNorms for one group, and by normsFile for
 * the groups of a sample. A summary in which one row differs shows which faults refuse the whole
 * group and which cost it a row or a reliability. Text that is written goes back through
 * readNorms, so writer and reader have to agree on header, quoting and number format. The last
 * test starts from answer sheets instead, so scoring, statistics and writing are checked together
 * against figures worked by hand.
 */
#include "batch/formats/norms_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "batch/results/norms.h"
#include "batch/read/norms_file.h"
#include "batch/read/table_source.h"
#include "batch/common/text.h"

namespace batch {
namespace {

// Sets what the norms depend on; the least, greatest and histogram of the line keep their
// defaults.
SummaryLine lineOf(std::string scale, long n, std::optional<float> mean, std::optional<float> sd, std::optional<float> alpha) {
  SummaryLine line;
  line.scale = std::move(scale);
  line.n = n;
  line.mean = mean;
  line.sd = sd;
  line.alpha = alpha;
  return line;
}

// A summary whose eleven norm rows have mean 0.25 * (row + 1), SD 0.5 and alpha 0.8.
std::vector<SummaryLine> plainSummary() {
  // Every summary row is filled, those after the GSI too, so a writer that went on past the GSI
  // would show as extra rows in the expected text.
  std::vector<SummaryLine> lines;
  for (int row = 0; row < SUMMARY_ROWS; ++row)
    lines.push_back(lineOf(summaryRowName(row), 40, 0.25f * static_cast<float>(row + 1), 0.5f, 0.8f));
  return lines;
}

// The group picks its rows out of the text, so a name that was quoted or guarded on writing must
// come back as it was given, or no table is found.
NormsReading readText(const std::string& text, std::string_view group) {
  CsvReader reader(bytesSource(text));
  return readNorms(reader, group);
}

TEST(GroupNorms, WritesTheElevenRowsThatTheReaderTakes) {
  const GroupNorms norms = groupNorms("clinic", plainSummary());
  ASSERT_EQ(norms.error, "");
  EXPECT_EQ(norms.notes, std::vector<std::string>{});
  // The whole text is compared, so row order, line ends and number format are fixed here. DEP is
  // row 3: 0.25 * 4 = 1, written without a decimal point.
  EXPECT_EQ(normsHeader() + norms.rows,
            "group,scale,mean,sd,reliability\r\n"
            "clinic,SOM,0.25,0.5,0.8\r\nclinic,OC,0.5,0.5,0.8\r\nclinic,IS,0.75,0.5,0.8\r\n"
            "clinic,DEP,1,0.5,0.8\r\nclinic,ANX,1.25,0.5,0.8\r\nclinic,HOS,1.5,0.5,0.8\r\n"
            "clinic,PHOB,1.75,0.5,0.8\r\nclinic,PAR,2,0.5,0.8\r\nclinic,PSY,2.25,0.5,0.8\r\n"
            "clinic,ADD,2.5,0.5,0.8\r\nclinic,GSI,2.75,0.5,0.8\r\n");
}

TEST(GroupNorms, RowsAndReliabilitiesThatCannotBeWritten) {
  // One changed row and its outcome. A case with an error expects no rows at all; one without an
  // error may expect a note, a row text, or both.
  struct Case {
    const char* name;
    int row;
    SummaryLine line;
    std::string error;          // the group is refused
    std::string note;           // or a row or reliability is left out
    std::string rowText;        // the row as written, when it is
  };
  // An SD of 0 refuses the group for DEP but only drops the row for ADD. An alpha out of range
  // costs no more than the reliability, whose field then stays empty. Alpha 0 is still in range
  // and is written; 1 is not.
  const Case cases[] = {
      {"a subscale with one subject", 0, lineOf("SOM", 1, 1, std::nullopt, std::nullopt),
       "SOM: 1 subject with a mean, at least 2 needed", "", ""},
      {"the GSI without subjects", SUMMARY_GSI, lineOf("GSI", 0, std::nullopt, std::nullopt, std::nullopt),
       "GSI: 0 subjects with a mean, at least 2 needed", "", ""},
      {"a subscale that does not vary", 3, lineOf("DEP", 5, 2, 0, std::nullopt),
       "DEP: the means do not vary (SD 0)", "", ""},
      {"ADD that does not vary is left out", ADDITIONAL_SCALE, lineOf("ADD", 5, 2, 0, std::nullopt),
       "", "ADD left out: the means do not vary (SD 0)", ""},
      {"an alpha of 1", 0, lineOf("SOM", 5, 1, 0.5f, 1.0f),
       "", "SOM: no reliability, its alpha 1 is outside 0 to below 1", "clinic,SOM,1,0.5,\r\n"},
      {"a negative alpha", 0, lineOf("SOM", 5, 1, 0.5f, -0.25f),
       "", "SOM: no reliability, its alpha -0.25 is outside 0 to below 1", "clinic,SOM,1,0.5,\r\n"},
      {"no alpha", 1, lineOf("OC", 5, 1, 0.5f, std::nullopt),
       "", "OC: no reliability, fewer than 2 subjects answered all its items or their totals do not vary",
       "clinic,OC,1,0.5,\r\n"},
      {"an SD too small for T-scores", 2, lineOf("IS", 5, 1, 1e-7f, 0.5f),
       "IS: the SD 1e-07 is too small for T-scores of means 0 to 4", "", ""},
      {"an alpha too near 1 for the SD", 2, lineOf("IS", 5, 1, 1e-4f, 0.9999999f),
       "", "IS: no reliability, its alpha 0.9999999 and SD 1e-04 give reliable change indices beyond the limit",
       "clinic,IS,1,1e-04,\r\n"},
      {"an alpha of 0", 1, lineOf("OC", 5, 1, 0.5f, 0.0f), "", "", "clinic,OC,1,0.5,0\r\n"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so one row alone departs from a summary that is accepted, and an
    // error or note can come from that row only.
    std::vector<SummaryLine> summary = plainSummary();
    summary[c.row] = c.line;
    const GroupNorms norms = groupNorms("clinic", summary);
    EXPECT_EQ(norms.error, c.error) << c.name;
    // A refused group writes nothing, not even its ten good rows, so there is no text to read
    // back.
    if (!c.error.empty()) {
      EXPECT_EQ(norms.rows, "") << c.name;
      continue;
    }
    // An empty note stands for no notes at all; otherwise exactly this one is expected.
    EXPECT_EQ(norms.notes, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note}) << c.name;
    if (!c.rowText.empty()) {
      EXPECT_NE(norms.rows.find(c.rowText), std::string::npos) << c.name << ": " << norms.rows;
    } else if (c.row == ADDITIONAL_SCALE) {
      // The commas on both sides tie the search to the scale field of a row.
      EXPECT_EQ(norms.rows.find(",ADD,"), std::string::npos) << c.name;
    }
    // Whatever is written, the reader takes.
    const NormsReading reading = readText(normsHeader() + norms.rows, "clinic");
    // This covers the file without its ADD row and the rows with an empty reliability: the reader
    // must accept both.
    EXPECT_TRUE(reading.table.has_value()) << c.name << ": " << reading.error;
  }
}

TEST(GroupNorms, ReadBackAsTheSameSingles) {
  // Values whose shortest text is long or has an exponent, and group names
  // that need quoting or the guard against formulas.
  const float values[] = {1.3333334f, 0.1f, 1e-05f, 3.0000002f, 0.0001234567f, 2.7182817f, 3.9999998f};
  const char* groups[] = {"women, 18-30", "-1", "=SUM(A1)", "\"quoted\"", "@home"};
  for (const char* group : groups) {
    std::vector<SummaryLine> summary = plainSummary();
    // Eleven rows over seven values bring each value at least once into each of the three columns.
    for (int row = 0; row <= SUMMARY_GSI; ++row) {
      // The offsets 0, 3 and 1 give a row three different values. They also keep the pairs
      // acceptable: the alpha nearest 1 falls in row 5, beside an SD of 0.1, and the smallest SD,
      // 1e-05, in row 6, beside an alpha of about 0.33.
      summary[row].mean = values[row % 7];
      summary[row].sd = values[(row + 3) % 7];
      // Divided by 4, the largest value, 3.9999998, stays just below 1, the bound an alpha must
      // not reach.
      summary[row].alpha = values[(row + 1) % 7] / 4;
    }
    const GroupNorms norms = groupNorms(group, summary);
    ASSERT_EQ(norms.error, "") << group;
    const NormsReading reading = readText(normsHeader() + norms.rows, group);
    ASSERT_TRUE(reading.table.has_value()) << group << ": " << reading.error << "\n" << norms.rows;
    for (int row = 0; row <= SUMMARY_GSI; ++row) {
      const std::optional<Norm>& norm = reading.table->scales[row];
      ASSERT_TRUE(norm.has_value()) << group << " " << row;
      // Equal, not near: the written text must lead back to the very same single.
      EXPECT_EQ(norm->mean, *summary[row].mean) << group << " " << row;
      EXPECT_EQ(norm->sd, *summary[row].sd) << group << " " << row;
      // Compared as an optional, so a reliability dropped on the way fails here as well.
      EXPECT_EQ(norm->reliability, summary[row].alpha) << group << " " << row;
    }
  }
}

}  // namespace
}  // namespace batch

namespace batch {
namespace {

TEST(NormsFile, AGroupPerValueInTheOrderOfTheirFirstSubject) {
  const ScoringKey key = loadScoringKey();
  GroupSamples samples(key);
  // Group "b" first: its subjects answer 1 everywhere, and 3 everywhere but
  // item 1 (2); group "a" has one subject only and gets no norms.
  for (auto [group, value] : {std::pair{"b", 1.0f}, {"a", 2.0f}, {"b", 3.0f}}) {
    core::ScoreSheet sheet{};
    for (int item = 1; item <= core::ITEM_COUNT; ++item) sheet[item] = value;
    // With 3 here too, the SOM items would have variances of 24 in sum and the totals 12 and 36 a
    // variance of 288: alpha = 12/11 * (1 - 24/288) = 1, which is not written as a reliability.
    sheet[1] = value == 3.0f ? 2 : value;
    // The sheet goes in beside the scores because alpha needs the variance of each item, which a
    // scale's mean no longer shows.
    samples.add(group, scoreSubject(sheet, key, {}), sheet);
  }
  const NormsFile file = normsFile(samples);
  // One refused group does not stop the file: "a" is reported here while the rows of "b" are
  // written.
  ASSERT_EQ(file.errors.size(), 1u);
  EXPECT_EQ(file.errors[0].group, "a");
  EXPECT_EQ(file.errors[0].text, "SOM: 1 subject with a mean, at least 2 needed; no norms written for it");
  // The inner find ends the header and the outer one, starting 2 further on, ends the first row;
  // the last + 2 keeps that row's line end.
  EXPECT_EQ(file.text.substr(0, file.text.find("\r\n", file.text.find("\r\n") + 2) + 2),
            "group,scale,mean,sd,reliability\r\nb,SOM,1.9583334,1.355288,0.99810964\r\n");
  // SOM means 1 and (2 + 11 * 3) / 12 = 2.9166667: mean 1.9583334, SD of two
  // values |1.9166667| / sqrt(2) = 1.3552880. Alpha: item 1 holds 1 and 2
  // (variance 1/2), the other 11 hold 1 and 3 (variance 2 each): 22.5; the
  // totals 12 and 35 have the variance 23^2 / 2 = 264.5:
  // 12/11 * (1 - 22.5 / 264.5) = 0.9981096.
  EXPECT_EQ(file.text.find("\r\na,"), std::string::npos);
  const NormsReading reading = readText(file.text, "b");
  EXPECT_TRUE(reading.table.has_value()) << reading.error;
}

}  // namespace
}  // namespace batch
