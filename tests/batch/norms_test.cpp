/*
 * Checks norms from their CSV text to the scores made with them. The formulas for T-scores and
 * reliable change are tested on norms built by hand, the reading on small texts that must give
 * either a full table or an error with its line. Norms near the numeric limit are read and then
 * put through both formulas. The last test fills a table directly and applies it to one subject's
 * scores, where a missing mean or norm must leave the T-score empty.
 */
#include "batch/results/norms.h"
#include "batch/read/norms_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace batch {
namespace {

NormsReading readText(const std::string& text, std::string_view group) {
  CsvReader reader(bytesSource(text));
  return readNorms(reader, group);
}

// Rows for the nine scales that must have a norm and for GSI; ADD is left out as it is optional.
// The caller supplies the header, and extra continues each row, so ",0.5" fills a fifth column.
std::string fullGroup(const std::string& group, const std::string& extra = "") {
  std::string text;
  for (const char* scale : {"SOM", "OC", "IS", "DEP", "ANX", "HOS", "PHOB", "PAR", "PSY", "GSI"})
    text += group + "," + scale + ",0.5,0.5" + extra + "\n";
  return text;
}

TEST(TScore, IsLinearByHand) {
  const Norm norm{0.5f, 0.5f, std::nullopt};
  // T is 50 + 10 * (mean - 0.5) / 0.5 with this norm: a mean of 2.25 lies 3.5 SDs above and gives
  // 85, a mean of 0 lies one below and gives 40.
  const std::pair<float, float> cases[] = {{0.5f, 50}, {1.0f, 60}, {1.5f, 70}, {0, 40}, {2.25f, 85}, {0.75f, 55}};
  for (auto [mean, t] : cases) EXPECT_FLOAT_EQ(tScore(mean, norm), t) << mean;
}

TEST(ReliableChangeIndex, ByHand) {
  // SD 0.5, r 0.875: the standard error of the difference is 0.5 * sqrt(2) * sqrt(0.125) = 0.25.
  const Norm norm{0.5f, 0.5f, 0.875f};
  // The index is (last - first) / 0.25, so a falling score is negative: 2 to 1.5 gives -2, and 1
  // to 1.49 gives 1.96.
  const std::tuple<float, float, float> cases[] = {{2, 1.5f, -2}, {1, 1.25f, 1}, {1, 1.49f, 1.96f}, {3, 3, 0}};
  for (auto [first, last, rci] : cases) EXPECT_NEAR(*reliableChangeIndex(first, last, norm), rci, 1e-5) << first << " " << last;
  EXPECT_FALSE(reliableChangeIndex(1, 2, Norm{0.5f, 0.5f, std::nullopt}).has_value()) << "no reliability, no RCI";
}

TEST(ReadNorms, TakesTheGroupsRowsInAnyColumnOrder) {
  const std::string text = "scale,sd,group,mean,reliability\r\n"
                           "SOM,0.4,clinic,1.2,0.9\r\n" +
                           [] {
                             std::string rows;
                             // The lower-case "oc" must be taken as OC. The later SOM row belongs
                             // to another group, so it must neither replace the clinic's values
                             // nor count as a second norm.
                             for (const char* s : {"oc", "IS", "DEP", "ANX", "HOS", "PHOB", "PAR", "PSY", "GSI"})
                               rows += std::string(s) + ",0.5,clinic,1,\r\n";
                             return rows;
                           }() +
                           "SOM,9,other,9,0.5\r\n";
  const NormsReading reading = readText(text, "clinic");
  ASSERT_TRUE(reading.table) << reading.error;
  EXPECT_EQ(reading.table->scales[0]->mean, 1.2f);
  EXPECT_EQ(reading.table->scales[0]->sd, 0.4f);
  EXPECT_EQ(reading.table->scales[0]->reliability, 0.9f);
  EXPECT_FALSE(reading.table->scales[1]->reliability.has_value()) << "an empty reliability is none";
  EXPECT_FALSE(reading.table->scales[ADDITIONAL_SCALE].has_value()) << "ADD is optional";
  EXPECT_TRUE(reading.table->scales[GSI_NORM].has_value());
}

TEST(ReadNorms, RefusesWithTheLineAtFault) {
  struct Case {
    const char* name;
    std::string text;
    long line;
    std::string error;
  };
  const std::string header = "group,scale,mean,sd,reliability\n";
  // The numeric cases fail at different steps. 1e-45 is still above 0 as a float and is stopped
  // only by the T-score limit, while 1e39 does not fit a float at all. With sd 0.0001 and
  // reliability 0.9999999 the T-scores are within the limit, but the standard error is about 5e-8,
  // so a change of 1 already gives an index near 2e7.
  const Case cases[] = {
      {"no header columns", "group,scale,mean\nA,SOM,1\n", 1,
       "the header must name the columns group,scale,mean,sd (and optionally reliability)"},
      {"sd of 0", header + "A,SOM,1,0,\n", 2, "the sd 0 is not above 0"},
      {"negative sd", header + "A,SOM,1,-1,\n", 2, "the sd -1 is not above 0"},
      {"reliability above 1", header + "A,SOM,1,1,1.2\n", 2, "the reliability 1.2 is outside 0 to 1"},
      {"negative reliability", header + "A,SOM,1,1,-0.1\n", 2, "the reliability -0.1 is outside 0 to 1"},
      {"reliability of 1", header + "A,SOM,1,1,1\n", 2,
       "a reliability of 1 leaves no room for error: no reliable change index"},
      {"unknown scale", header + "A,SOM,1,1,\nA,XYZ,1,1,\n", 3,
       "unknown scale \"XYZ\" (SOM OC IS DEP ANX HOS PHOB PAR PSY ADD or GSI)"},
      {"doubled scale", header + "A,SOM,1,1,\nA,som,1,1,\n", 3, "a second norm for SOM in group \"A\""},
      {"mean not a number", header + "A,SOM,x,1,\n", 2, "the mean \"x\" is not a number"},
      {"short row", header + "A,SOM,1\n", 2, "3 fields where the header has 5"},
      {"broken CSV", header + "A,\"SOM,1,1\n", 2, "not valid CSV: a quoted field is not closed before the end of the file"},
      {"no such group", "group,scale,mean,sd\n" + fullGroup("A"), 0, "no group \"B\" (the file has \"A\")"},
      {"scales missing", "group,scale,mean,sd\nB,SOM,1,1\nB,GSI,1,1\n", 0,
       "group \"B\" has no norm for OC IS DEP ANX HOS PHOB PAR PSY"},
      {"empty", "", 0, "the norms file is empty"},
      // Norms that cannot give finite scores of a sensible size.
      {"sd too small", header + "A,SOM,0.5,1e-45,\n", 2,
       "the mean 0.5 and sd 1e-45 give T-scores beyond the limit of +-10000000"},
      {"mean too large", header + "A,SOM,-1e30,1,\n", 2,
       "the mean -1e+30 and sd 1 give T-scores beyond the limit of +-10000000"},
      {"sd beyond single precision", header + "A,SOM,1,1e39,\n", 2, "the sd \"1e39\" is not a number"},
      {"RCI beyond the limit", header + "A,SOM,0.5,0.0001,0.9999999\n", 2,
       "the sd 1e-04 and reliability 0.9999999 give reliable change indices beyond the limit of +-10000000"},
      {"a long field quoted short", header + "A,SOM,1," + std::string(5000, 'x') + "\x1B,\n", 2,
       "the sd \"" + std::string(40, 'x') + "...\" is not a number"},
  };
  for (const Case& c : cases) {
    const NormsReading reading = readText(c.text, "B");
    EXPECT_FALSE(reading.table) << c.name;
    EXPECT_EQ(reading.error, c.error) << c.name;
    EXPECT_EQ(reading.line, c.line) << c.name;
  }
  // A complete group under a header without the reliability column is accepted.
  EXPECT_TRUE(readText("group,scale,mean,sd\n" + fullGroup("B"), "B").table);
}

// At the edge of the limit the norm is taken, and a change gives its index.
TEST(ReadNorms, TakesTheSmallestSdWithinTheLimit) {
  std::string text = "group,scale,mean,sd,reliability\n" + fullGroup("B", ",0.5");
  // The 13 characters replaced are exactly "B,SOM,0.5,0.5", so the reliability of 0.5 after them
  // stays in the row.
  text.replace(text.find("B,SOM,0.5,0.5"), 13, "B,SOM,0,0.00005");
  const NormsReading reading = readText(text, "B");
  ASSERT_TRUE(reading.table) << reading.error;
  const Norm& som = *reading.table->scales[0];
  // 50 + 10 * 4 / 0.00005 = 800050. For the index below, a reliability of 0.5 makes sqrt(2) *
  // sqrt(0.5) equal 1, so the standard error is the sd itself and 4 / 0.00005 = 80000.
  EXPECT_NEAR(tScore(4, som), 800050, 1);
  ASSERT_TRUE(reliableChangeIndex(0, 4, som).has_value());
  EXPECT_NEAR(*reliableChangeIndex(0, 4, som), 80000, 1);
}

TEST(ApplyNorms, GivesTheMeansAndTheGsiTheirTScores) {
  NormTable table;
  // GSI_NORM is the last slot of the table, hence the <=. ADD stays without a norm although it
  // gets a mean below, and scale 1 has a norm but no mean, so each half is missing once.
  for (int i = 0; i <= GSI_NORM; ++i)
    if (i != ADDITIONAL_SCALE) table.scales[i] = Norm{1, 0.5f, std::nullopt};
  SubjectScores scores;
  scores.scales[0].mean = 2;
  scores.scales[1].mean = std::nullopt;
  scores.gsi = 0.5f;
  scores.scales[ADDITIONAL_SCALE].mean = 3;
  applyNorms(scores, table);
  // (2 - 1) / 0.5 is 2 SDs above the mean, giving 70; the GSI of 0.5 is one below, giving 40.
  EXPECT_EQ(scores.scales[0].t, 70.0f);
  EXPECT_FALSE(scores.scales[1].t.has_value()) << "no mean, no T";
  EXPECT_FALSE(scores.scales[ADDITIONAL_SCALE].t.has_value()) << "no norm, no T";
  EXPECT_EQ(scores.gsiT, 40.0f);
}

}  // namespace
}  // namespace batch
