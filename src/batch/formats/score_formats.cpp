#include "batch/formats/score_formats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "batch/read/stat_file.h"
#include "core/ascii.h"
#include "batch/common/text.h"

namespace batch {

namespace {

constexpr const char* CRLF = "\r\n";
constexpr int BAR_WIDTH = 20, BAR_WIDTH_WITH_T = 12;

// The numbers of a CSV row, written one after another into room that holds
// them all, without a string operation per field.
struct CsvNumbers {
  // The room that a row's numbers take at most: each field's number and its comma.
  static std::size_t room(const FormatSettings& settings) {
    const std::size_t perScale = settings.withT ? 4 : 3;
    const std::size_t fields = 1 + SCALE_COUNT * perScale + 6 + (settings.withItems ? core::ITEM_COUNT : 0);
    // And the case ("yes"), the endorsed critical items ("15=2 63=1") and CR LF.
    return fields * (core::SHORTEST_NUMBER_ROOM + 1) + 4 + settings.criticalItems.size() * ENDORSED_ROOM + 2;
  }
  // The room of an endorsed item: "90=", the answer and a blank.
  static constexpr std::size_t ENDORSED_ROOM = core::SHORTEST_NUMBER_ROOM + 6;
  char* at;
  void comma() { *at++ = ','; }
  void scale(const ScaleScore& score);
  void count(int value) { at = core::writeWhole(at, static_cast<unsigned>(value)); }
  void number(float value) { at = core::writeShortest(at, value); }
  void number(std::optional<float> value) {
    if (value) number(*value);
  }
  void text(std::string_view text) { at = std::copy(text.begin(), text.end(), at); }
  // The endorsed critical items: "15=2 63=1", nothing for none.
  void endorsed(const SubjectScores& scores, const std::vector<int>& items) {
    bool first = true;
    for (int item : items) {
      const std::optional<float> answer = scores.answer(item);
      if (!isEndorsed(answer)) continue;
      if (!first) *at++ = ' ';
      first = false;
      count(item);
      *at++ = '=';
      number(*answer);
    }
  }
};

// A scale's count, total and mean as the row writes them ("12,13,1.0833334"),
// remembered by the count, the total and whether the mean is shown: a table
// brings the same few hundred of them again and again. Only small counts and
// whole totals are remembered; the mean's bits are kept to tell that a
// remembered text is the one of these numbers.
struct ScaleText {
  static constexpr int COUNTS = 16, TOTALS = 64;
  static constexpr std::size_t ROOM = 16;  // "13,52,1.0833334": two whole numbers below 100 and a mean
  std::uint32_t meanBits = 0;
  std::uint8_t length = 0;  // 0: nothing remembered
  char text[ROOM];
};
static_assert(2 * 2 + 2 + 9 <= ScaleText::ROOM, "a mean of a total below 64 has at most nine characters");

void CsvNumbers::scale(const ScaleScore& score) {
  if (!score.total) {  // withheld with its mean: the count alone
    count(score.answered);
    comma();
    comma();
    return;
  }
  const float scaleTotal = *score.total;
  thread_local std::array<ScaleText, ScaleText::COUNTS * ScaleText::TOTALS * 2> remembered{};
  // Not -0, which is negative by its bits and is written so, nor a NaN.
  const bool inRange = score.answered >= 0 && score.answered < ScaleText::COUNTS &&
                       std::bit_cast<std::int32_t>(scaleTotal) >= 0 && scaleTotal < ScaleText::TOTALS;
  const unsigned total = inRange ? static_cast<unsigned>(scaleTotal) : 0;
  const bool small = inRange && static_cast<float>(total) == scaleTotal;
  if (!small) {
    count(score.answered);
    comma();
    number(scaleTotal);
    comma();
    number(score.mean);
    return;
  }
  const std::uint32_t meanBits = score.mean ? std::bit_cast<std::uint32_t>(*score.mean) : 0;
  ScaleText& text = remembered[(static_cast<unsigned>(score.answered) * ScaleText::TOTALS + total) * 2 +
                               (score.mean ? 1 : 0)];
  if (text.length == 0 || text.meanBits != meanBits) {
    char written[3 * (core::SHORTEST_NUMBER_ROOM + 1)];
    CsvNumbers numbers{written};
    numbers.count(score.answered);
    numbers.comma();
    numbers.count(static_cast<int>(total));
    numbers.comma();
    numbers.number(score.mean);
    const auto length = static_cast<std::size_t>(numbers.at - written);
    if (length > ScaleText::ROOM) {  // no mean of such numbers is this long; written as it is
      at = std::copy(written, numbers.at, at);
      return;
    }
    std::copy(written, numbers.at, text.text);
    text.length = static_cast<std::uint8_t>(length);
    text.meanBits = meanBits;
  }
  std::memcpy(at, text.text, ScaleText::ROOM);  // the room holds three numbers
  at += text.length;
}

}  // namespace

std::size_t appendCsvRow(std::string& row, const SubjectScores& s, const FormatSettings& settings) {
  std::size_t replaced = 0;
  appendCsvText(row, s.subject, &replaced);
  row += ',';
  for (std::size_t i = 0; i < settings.keptNames.size(); ++i) {
    if (i < s.kept.size()) appendCsvText(row, s.kept[i], &replaced);
    row += ',';
  }
  if (settings.groupPerSubject) {
    appendCsvText(row, s.normGroup, &replaced);
    row += ',';
  }
  appendCsvText(row, s.source, &replaced);
  row += ',';

  // The numbers up to the critical items, then the answers: written into
  // room made once (a row's string would be filled with zeros first each
  // time) and added to the row together.
  thread_local std::string room;
  if (const std::size_t most = CsvNumbers::room(settings); room.size() < most) room.resize(most);
  CsvNumbers numbers{room.data()};
  numbers.count(s.answered);
  for (const ScaleScore& scale : s.scales) {
    numbers.comma();
    numbers.scale(scale);
    if (settings.withT) {
      numbers.comma();
      numbers.number(scale.t);
    }
  }
  numbers.comma();
  numbers.number(s.gsi);
  if (settings.withT) {
    numbers.comma();
    numbers.number(s.gsiT);
  }
  numbers.comma();
  if (s.pst) numbers.count(*s.pst);
  numbers.comma();
  numbers.number(s.psdi);
  numbers.comma();
  numbers.number(s.item15);
  if (settings.withT) numbers.text(!s.caseness ? "," : *s.caseness ? ",yes" : ",no");
  // The endorsed critical items: a field of digits, points, "=" and blanks only.
  numbers.comma();
  numbers.endorsed(s, settings.criticalItems);
  if (settings.withItems) {
    for (int item = 1; item <= core::ITEM_COUNT; ++item) {
      numbers.comma();
      numbers.number(s.answer(item));
    }
  }
  numbers.text(CRLF);
  row.append(room.data(), static_cast<std::size_t>(numbers.at - room.data()));
  return replaced;
}

namespace {

// A text as a JSON string appended to out: printable ASCII without a quote or
// a backslash (the usual code, path and name) is its own text.
void appendJsonText(std::string& out, std::string_view bytes) {
  const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 0x20 && code < 0x7F && c != '"' && c != '\\';
  });
  if (!plain) {
    out += jsonString(bytes);
    return;
  }
  out += '"';
  out += bytes;
  out += '"';
}

// The numbers of a JSON line, written with their keys one after another into
// room that holds them all, as a CSV row's are.
struct JsonNumbers {
  static constexpr std::size_t NUMBER_ROOM = core::SHORTEST_NUMBER_ROOM + 4;  // a number or "null"
  // The room that the numbers take at most, with their keys.
  static std::size_t room(const FormatSettings& settings, std::size_t endorsed) {
    constexpr std::size_t KEYS = 64;  // a scale's keys and marks: ,"PHOB":{"n":,"items":,"total":,"mean":,"T":}
    return 256 + SCALE_COUNT * (KEYS + 5 * NUMBER_ROOM) + endorsed * (32 + 2 * NUMBER_ROOM) +
           (settings.withItems ? core::ITEM_COUNT * (NUMBER_ROOM + 1) + 16 : 0);
  }
  char* at;
  void text(std::string_view text) { at = std::copy(text.begin(), text.end(), at); }
  void integer(int value) {
    if (value >= 0) at = core::writeWhole(at, static_cast<unsigned>(value));
    else at = std::to_chars(at, at + NUMBER_ROOM, value).ptr;
  }
  // appendJsonNumber's text.
  void number(std::optional<float> value) {
    if (!value || !std::isfinite(*value)) text("null");
    else at = core::writeShortest(at, *value);
  }
};

}  // namespace

void appendJsonLine(std::string& line, const SubjectScores& s, const FormatSettings& settings) {
  line += "{\"subject\":";
  appendJsonText(line, s.subject);
  if (!settings.keptNames.empty()) {
    line += ",\"kept\":{";
    for (std::size_t i = 0; i < settings.keptNames.size(); ++i) {
      if (i > 0) line += ',';
      appendJsonText(line, settings.keptNames[i]);
      line += ':';
      if (i < s.kept.size()) appendJsonText(line, s.kept[i]);
      else line += "null";
    }
    line += '}';
  }
  if (settings.withT && !s.normGroup.empty()) {
    line += ",\"group\":";
    appendJsonText(line, s.normGroup);
  }
  line += ",\"source\":";
  appendJsonText(line, s.source);

  // The numbers: written into room made once and added to the line together.
  const std::vector<EndorsedItem> endorsed = endorsedItems(s, settings.criticalItems);
  thread_local std::string room;
  if (const std::size_t most = JsonNumbers::room(settings, endorsed.size()); room.size() < most) room.resize(most);
  JsonNumbers numbers{room.data()};
  numbers.text(",\"answered\":");
  numbers.integer(s.answered);
  numbers.text(",\"scales\":{");
  for (int i = 0; i < SCALE_COUNT; ++i) {
    const ScaleScore& scale = s.scales[i];
    if (i > 0) numbers.text(",");
    numbers.text("\"");
    numbers.text(SCALE_SHORT_NAMES[i]);
    numbers.text("\":{\"n\":");
    numbers.integer(scale.answered);
    numbers.text(",\"items\":");
    numbers.integer(scale.items);
    numbers.text(",\"total\":");
    numbers.number(scale.total);
    numbers.text(",\"mean\":");
    numbers.number(scale.mean);
    if (settings.withT) {
      numbers.text(",\"T\":");
      numbers.number(scale.t);
    }
    numbers.text("}");
  }
  numbers.text("},\"GSI\":");
  numbers.number(s.gsi);
  if (settings.withT) {
    numbers.text(",\"GSI_T\":");
    numbers.number(s.gsiT);
  }
  numbers.text(",\"PST\":");
  if (s.pst) numbers.integer(*s.pst);
  else numbers.text("null");
  numbers.text(",\"PSDI\":");
  numbers.number(s.psdi);
  numbers.text(",\"item15\":");
  numbers.number(s.item15);
  if (settings.withT) numbers.text(!s.caseness ? ",\"case\":null" : *s.caseness ? ",\"case\":true" : ",\"case\":false");
  numbers.text(",\"critical\":[");
  bool first = true;
  for (const EndorsedItem& item : endorsed) {
    numbers.text(first ? "{\"item\":" : ",{\"item\":");
    first = false;
    numbers.integer(item.item);
    numbers.text(",\"value\":");
    numbers.number(item.value);
    numbers.text("}");
  }
  numbers.text("]");
  if (settings.withItems) {
    numbers.text(",\"answers\":[");
    for (int item = 1; item <= core::ITEM_COUNT; ++item) {
      if (item > 1) numbers.text(",");
      numbers.number(s.answer(item));
    }
    numbers.text("]");
  }
  numbers.text("}\n");
  line.append(room.data(), static_cast<std::size_t>(numbers.at - room.data()));
}


std::string tableBlock(const SubjectScores& s, const ScoringKey& key, const FormatSettings& settings) {
  std::string out = "SUBJECT " + terminalText(s.subject) + "   (" + terminalText(s.source) + ")\n";
  if (!settings.keptNames.empty()) {
    std::string line = " ";
    for (std::size_t i = 0; i < settings.keptNames.size(); ++i)
      line += " " + terminalText(settings.keptNames[i]) + " " + (i < s.kept.size() ? terminalText(s.kept[i]) : "") + " ";
    while (line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  if (settings.withT && !s.normGroup.empty()) out += "  norm group " + terminalText(s.normGroup) + "\n";
  // With the T column the bar is shorter, so that a line keeps within 80 columns.
  const int barWidth = settings.withT ? BAR_WIDTH_WITH_T : BAR_WIDTH;
  out += "  scale                              n     total   mean";
  out += settings.withT ? "      T  0  1  2  3  4\n" : "  0    1    2    3    4\n";
  for (int i = 0; i < SCALE_COUNT; ++i) {
    const ScaleScore& scale = s.scales[i];
    std::string name = key.names[i];
    if (name.size() > 25) name.resize(25);
    std::string line = "  " + padRight(SCALE_SHORT_NAMES[i], 5) +
                       padRight(name, 26);
    line += padLeft(std::to_string(scale.answered), 3) + " of " + padRight(std::to_string(scale.items), 2);
    line += padLeft(scale.total ? shortestNumber(*scale.total) : "n/a", 8) + padLeft(fixedOrNone(scale.mean), 7);
    if (settings.withT) line += padLeft(scale.t ? fixedNumber(*scale.t, 1) : "n/a", 7);
    line += "  ";
    line += scale.mean ? blockBar(*scale.mean, 4, barWidth) : scale.answered > 0 ? "(too few answered)" : "(no answers)";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  out += "  GSI " + fixedOrNone(s.gsi);
  if (settings.withT) out += " (T " + (s.gsiT ? fixedNumber(*s.gsiT, 1) : std::string("n/a")) + ")";
  out += "   PST " + (s.pst ? std::to_string(*s.pst) : "n/a") + "   PSDI " + fixedOrNone(s.psdi) + "   answered " +
         std::to_string(s.answered) + " of 90\n";
  if (!s.item15) {
    out += "  item 15 (suicidal ideation): unanswered\n";
  } else if (*s.item15 > 0) {
    out += "  item 15 (suicidal ideation): " + shortestNumber(*s.item15) + "   <<< ENDORSED >>>\n";
  } else {
    out += "  item 15 (suicidal ideation): 0\n";
  }
  if (settings.withT)
    out += std::string("  case (GSI T or two subscales at T >= ") + shortestNumber(settings.caseT) +
           "): " + (!s.caseness ? "undecided" : *s.caseness ? "yes   <<< CASE >>>" : "no") + "\n";
  const std::vector<EndorsedItem> critical = endorsedItems(s, settings.criticalItems);
  // With the list of item 15 alone, its own line says it all.
  if (!critical.empty() && settings.criticalItems != std::vector<int>{SUICIDAL_THOUGHTS_ITEM}) {
    out += "  critical items endorsed:";
    for (const EndorsedItem& endorsed : critical)
      out += " " + std::to_string(endorsed.item) + "=" + shortestNumber(endorsed.value);
    out += "\n";
  }
  return out + "\n";
}

std::string blockBar(float value, float top, int width) {
  static constexpr const char* EIGHTHS[] = {"", "\u258F", "\u258E", "\u258D", "\u258C", "\u258B", "\u258A", "\u2589"};
  const double clamped = std::clamp(static_cast<double>(value), 0.0, static_cast<double>(top));
  const long eighths = std::lround(clamped / top * width * 8);
  std::string bar;
  for (long i = 0; i < eighths / 8; ++i) bar += "\u2588";
  bar += EIGHTHS[eighths % 8];
  return bar;
}

std::string endorsedText(const SubjectScores& scores, const std::vector<int>& items) {
  std::string text(items.size() * CsvNumbers::ENDORSED_ROOM, '\0');
  CsvNumbers numbers{text.data()};
  numbers.endorsed(scores, items);
  text.resize(static_cast<std::size_t>(numbers.at - text.data()));
  return text;
}

std::vector<std::string> computedColumnNames(const FormatSettings& settings) {
  std::vector<std::string> names{"subject", "source", "answered"};
  if (settings.groupPerSubject) names.insert(names.begin() + 1, "group");
  for (const char* name : SCALE_SHORT_NAMES) {
    const std::string s(name);
    for (const char* part : {"_n", "_total", "_mean"}) names.push_back(s + part);
    if (settings.withT) names.push_back(s + "_T");
  }
  names.emplace_back("GSI");
  if (settings.withT) names.emplace_back("GSI_T");
  for (const char* name : {"PST", "PSDI", "item15"}) names.emplace_back(name);
  if (settings.withT) names.emplace_back("case");
  names.emplace_back("critical");
  if (settings.withItems)
    for (int item = 1; item <= core::ITEM_COUNT; ++item) names.push_back("i" + std::to_string(item));
  return names;
}

std::vector<KeptRename> nameKeptColumns(FormatSettings& settings) {
  const std::vector<std::string> computed = computedColumnNames(settings);
  // A name as the statistical formats make it, which also compare names in any case.
  auto clashes = [&](const std::string& name, const std::vector<std::string>& taken) {
    const std::string asVariable = statVariableName(name, {});
    return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) {
      return core::equalsIgnoringCase(t, name) || core::equalsIgnoringCase(t, asVariable);
    });
  };
  // The new name takes none of the others, computed or kept.
  std::vector<KeptRename> renamed;
  std::vector<std::string> taken = computed;
  for (const std::string& name : settings.keptNames)
    if (!clashes(name, computed)) taken.push_back(name);
  for (std::string& name : settings.keptNames) {
    if (!clashes(name, computed)) continue;
    std::string renaming = "kept_" + name;
    for (int n = 2; clashes(renaming, taken); ++n) renaming = "kept_" + name + "_" + std::to_string(n);
    renamed.push_back({name, renaming});
    taken.push_back(name = renaming);
  }
  return renamed;
}

std::string keptRenameWarning(const std::vector<KeptRename>& renamed) {
  if (renamed.empty()) return {};
  std::string text = renamed.size() == 1 ? "a kept column named like a computed one is renamed in the output: "
                                         : "kept columns named like computed ones are renamed in the output: ";
  for (std::size_t i = 0; i < renamed.size(); ++i)
    text += (i > 0 ? ", " : "") + terminalText(renamed[i].from) + " as " + terminalText(renamed[i].to);
  return text;
}

std::string csvHeader(const FormatSettings& settings) {
  const std::vector<std::string> names = computedColumnNames(settings);
  std::string header = names[0];
  for (const std::string& name : settings.keptNames) header += "," + csvTextField(name);
  for (std::size_t i = 1; i < names.size(); ++i) header += "," + names[i];
  return header + CRLF;
}

}  // namespace batch
