#include "batch/verify.h"

#include "batch/text.h"

namespace batch {

namespace {

std::optional<float> valueOf(float value) {
  if (value == core::NULL_SCORE) return std::nullopt;
  return value;
}

std::string shown(std::optional<float> value) { return value ? shortestNumber(*value) : "unanswered"; }

}  // namespace

std::vector<ItemDifference> differingItems(const core::ScoreSheet& first, const core::ScoreSheet& second) {
  std::vector<ItemDifference> differences;
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
    // Compared as stored, so 2 and 2.0 agree; -9999 is unanswered on both sides.
    if (first[item] == second[item]) continue;
    differences.push_back({item, valueOf(first[item]), valueOf(second[item])});
  }
  return differences;
}

std::string formatDifferences(Format format, const std::vector<ItemDifference>& differences,
                              const std::string& firstSource, const std::string& secondSource) {
  std::string out;
  switch (format) {
    case Format::Csv:
      out = "item,first,second\r\n";
      for (const ItemDifference& d : differences)
        out += std::to_string(d.item) + "," + csvNumberField(d.first) + "," + csvNumberField(d.second) + "\r\n";
      return out;
    case Format::Json:
      for (const ItemDifference& d : differences)
        out += "{\"item\":" + std::to_string(d.item) + ",\"first\":" + jsonNumber(d.first) +
               ",\"second\":" + jsonNumber(d.second) + "}\n";
      return out;
    default:
      out = "first:  " + terminalText(firstSource) + "\nsecond: " + terminalText(secondSource) + "\n";
      for (const ItemDifference& d : differences)
        out += "  item " + std::string(d.item < 10 ? " " : "") + std::to_string(d.item) + ": " + shown(d.first) +
               "  |  " + shown(d.second) + "\n";
      if (differences.empty()) return out + "The entries agree on all 90 items.\n";
      return out + "The entries differ at " + std::to_string(differences.size()) + " of 90 items.\n";
  }
}

}  // namespace batch
