#pragma once
// The scores of one subject: the nine subscales of the program's key and the
// additional items, each with its answered count, total and mean, and the
// global indices over all 90 items.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/scale_table.h"
#include "core/sheet.h"

namespace batch {

struct KeptDictionary;  // batch/read/stat_file.h

/// The nine subscales and ADD, the items of no subscale.
using core::SCALE_COUNT;
/// The row of the additional items among the scales.
using core::ADDITIONAL_SCALE;
/// The item on suicidal ideation.
inline constexpr int SUICIDAL_THOUGHTS_ITEM = 15;

/// The short names, in key order, then ADD (the key's literals, so each ends in a NUL).
inline constexpr std::array<const char*, SCALE_COUNT> SCALE_SHORT_NAMES = [] {
  std::array<const char*, SCALE_COUNT> names{};
  for (int i = 0; i < SCALE_COUNT; ++i) names[i] = core::SCALES[i].shortName.data();
  return names;
}();

/// The key as the companion uses it: the nine subscales and the items that
/// none of them holds.
struct ScoringKey {
  std::array<std::string, SCALE_COUNT> names;  ///< the full names, "ADDITIONAL ITEMS" last
  std::array<std::vector<int>, SCALE_COUNT> items;  ///< each scale's item numbers in key order
};

/// The constant key of both programs.
ScoringKey loadScoringKey();

/// One scale's scores.
struct ScaleScore {
  int items = 0;                  ///< how many items the scale has
  int answered = 0;               ///< how many of them are answered
  /// The sum of the answered values, in key order; empty when --min-answered
  /// withholds it (too few answered items to compare subjects).
  std::optional<float> total = 0.0f;
  std::optional<float> mean;      ///< total / answered; empty when too few are answered
  std::optional<float> t;         ///< the T-score against a norm group, when one is given

  bool operator==(const ScaleScore&) const = default;
};

/// Everything scored for one subject.
struct SubjectScores {
  std::string subject;  ///< the patient code: the file's name, the table's subject field, or "-"
  std::string source;   ///< where the answers came from: the path as given, or TABLE.csv:LINE
  int answered = 0;     ///< answered items of the 90
  std::array<ScaleScore, SCALE_COUNT> scales{};
  float total = 0;              ///< the sum of all answered values, in item order
  std::optional<float> gsi;     ///< total / answered
  /// Answered items above 0; empty when --min-answered withholds the global
  /// indices (GSI, PST and PSDI go together).
  std::optional<int> pst = 0;
  std::optional<float> psdi;    ///< total / PST
  std::optional<float> gsiT;    ///< the GSI's T-score, when norms are given
  std::optional<float> item15;  ///< the answer to item 15; empty when unanswered
  std::optional<bool> caseness; ///< with norms: a case by the T-scores; empty when undecided
  std::string normGroup;        ///< the norm group of the T-scores, when norms are given
  std::vector<std::string> kept;  ///< the fields of the --keep columns (empty for a response file)
  std::string date;  ///< the administration's date (YYYY-MM-DD) when known: a table's date, a file's time
  std::string idName;      ///< the table's subject column's header; empty for a response file
  bool idNumeric = false;  ///< that column holds numbers by the table's own types (SPSS, Stata)
  std::shared_ptr<const KeptDictionary> keptDictionary;  ///< an SPSS or Stata table's labels of the kept columns
  /// The checked answers in items 1 to 90, NULL_SCORE where unanswered.
  core::ScoreSheet sheet{};

  /// The answer to an item 1 to 90; empty when unanswered.
  std::optional<float> answer(int item) const {
    if (sheet[item] == core::NULL_SCORE) return std::nullopt;
    return sheet[item];
  }

  bool operator==(const SubjectScores&) const = default;
};

/// A critical item that the subject endorsed: answered above 0.
struct EndorsedItem {
  int item = 0;
  float value = 0;
};

/// Whether an answer endorses its item: answered above 0.
inline bool isEndorsed(const std::optional<float>& answer) { return answer && *answer > 0; }

/// The items of the list (in item order) that the subject endorsed.
std::vector<EndorsedItem> endorsedItems(const SubjectScores& scores, const std::vector<int>& items);

/// How the means are given.
struct ScoringRules {
  /// A scale with a smaller share of answered items, in percent, gets no
  /// total and no mean, and below it over all 90 items there is no GSI, PST
  /// or PSDI: no number that compares subjects; the answered counts stay. At
  /// 0 only a scale without any answer goes without a mean (its total is 0),
  /// as in the interactive report.
  double minAnsweredPercent = 0;
};

/// Scores a checked sheet (answers 0 to 4 or NULL_SCORE in items 1 to 90)
/// with the scoring of both programs.
SubjectScores scoreSubject(const core::ScoreSheet& sheet, const ScoringKey& key, const ScoringRules& rules);
/// scoreSubject into scores, a room that another subject's scores may hold:
/// every score is set again (T-scores, case and norm group emptied); subject,
/// source and kept are left to the caller.
void scoreSubject(const core::ScoreSheet& sheet, const ScoringKey& key, const ScoringRules& rules,
                  SubjectScores& scores);

}  // namespace batch
