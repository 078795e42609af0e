// The tables for people keep within an 80-column terminal: the scores with
// norms, and compare with norms, a cut-off and up to nine administrations.
#include <gtest/gtest.h>

#include <sstream>

#include "batch/results/compare.h"
#include "batch/formats/progress_formats.h"
#include "support/sheets.h"

namespace batch {
namespace {

using testing_support::sheetOf;

// The cells a line takes on a terminal: one per character (the bars' blocks included).
std::size_t cellsOf(const std::string& line) {
  std::size_t n = 0;
  for (unsigned char c : line) n += (c & 0xc0) != 0x80;
  return n;
}

// The widest line of a text, and the line itself.
std::pair<std::size_t, std::string> widest(const std::string& text) {
  std::istringstream in(text);
  std::pair<std::size_t, std::string> most{0, ""};
  for (std::string line; std::getline(in, line);)
    if (cellsOf(line) > most.first) most = {cellsOf(line), line};
  return most;
}

NormTable normsOf(float mean, float sd, float reliability) {
  NormTable norms;
  for (int i = 0; i <= GSI_NORM; ++i) norms.scales[i] = Norm{mean, sd, reliability};
  return norms;
}

TEST(TerminalWidth, TheScoresWithNormsKeepWithin80Columns) {
  const ScoringKey key = loadScoringKey();
  for (const bool withT : {false, true}) {
    // Full bars, T-scores of three digits and one decimal, totals of the longest whole numbers.
    SubjectScores scores = scoreSubject(sheetOf(4), key, ScoringRules{});
    scores.subject = scores.source = "P002";
    for (ScaleScore& scale : scores.scales) scale.t = 123.4f;
    scores.gsiT = 118.8f;
    scores.caseness = true;
    FormatSettings settings;
    settings.withT = withT;
    settings.criticalItems = {9, 15, 63};
    const auto [width, line] = widest(tableBlock(scores, key, settings));
    EXPECT_LE(width, 80u) << (withT ? "with" : "without") << " norms: " << line;
  }
}

TEST(TerminalWidth, CompareKeepsWithin80ColumnsAndEveryValueIsShown) {
  const ScoringKey key = loadScoringKey();
  for (int k = 2; k <= 9; ++k) {
    for (const int norms : {0, 1, 2}) {  // none, one group, a clinical and a normal group
      std::vector<SubjectScores> administrations;
      std::vector<std::string> labels;
      for (int a = 0; a < k; ++a) {
        SubjectScores scores = scoreSubject(sheetOf(a % 2 ? 4.0f : 0.5f), key, ScoringRules{});
        scores.source = scores.subject = "visit" + std::to_string(a + 1);
        administrations.push_back(scores);
        labels.push_back("follow-up visit at the outpatient clinic " + std::to_string(a + 1));
      }
      ChangeNorms change;
      FormatSettings settings;
      if (norms == 1) change.norms = normsOf(0.1f, 0.05f, 0.9f);  // T-scores far above 100
      if (norms == 2) {
        change.clinical = normsOf(1.6f, 0.6f, 0.9f);
        change.normal = normsOf(0.01f, 0.05f, 0.85f);
        settings.withCutoff = true;
      }
      settings.withT = norms > 0;
      const std::string table = tableProgress({compareAdministrations(administrations, key, change, labels)}, settings);
      const auto [width, line] = widest(table);
      EXPECT_LE(width, 80u) << k << " administrations, norms " << norms << ": " << line;
      // Every administration's mean and T of SOM is in the table: nothing cut off to fit.
      const std::string som = "  SOM ";
      std::size_t means = 0, seen = 0;
      std::istringstream in(table);
      for (std::string l; std::getline(in, l);) {
        if (l.rfind(som, 0) != 0) continue;
        for (std::size_t at = l.find("0.50"); at != std::string::npos; at = l.find("0.50", at + 1)) ++means;
        for (std::size_t at = l.find("4.00"); at != std::string::npos; at = l.find("4.00", at + 1)) ++means;
        ++seen;
      }
      EXPECT_EQ(means, static_cast<std::size_t>(k)) << k << " administrations, norms " << norms << "\n" << table;
      if (norms > 0) {
        EXPECT_GE(seen, 2u) << "the T-scores in a block of their own\n" << table;
        EXPECT_NE(table.find("T" + std::to_string(k)), std::string::npos) << table;
      }
    }
  }
}

}  // namespace
}  // namespace batch
