#include "batch/formats/progress_formats.h"

#include <algorithm>

#include "batch/common/text.h"

namespace batch {

namespace {

std::string signedNumber(float value) { return (value > 0 ? "+" : "") + fixedNumber(value, 2); }

// A change as the tables show it: a count without decimals, a mean with two.
std::string changeText(const ScaleProgress& s, bool count) {
  if (!s.change) return "n/a";
  return count ? (*s.change > 0 ? "+" : "") + fixedNumber(*s.change, 0) : signedNumber(*s.change);
}

std::string reliableField(const ScaleProgress& s) { return s.rci ? (isReliable(s) ? "yes" : "no") : ""; }

}  // namespace

// CSV: one row per scale. One comparison of files names its columns by the
// labels when they were given; the comparisons of a long table share one
// header, so their columns are numbered and each row carries the subject and
// the labels.
std::string csvProgress(const std::vector<Progress>& all, const FormatSettings& settings) {
  std::size_t k = 0;
  for (const Progress& p : all) k = std::max(k, p.labels.size());
  const bool table = !all.empty() && !all.front().subject.empty();
  const bool named = !table && all.size() == 1 && all.front().labelsGiven;
  auto column = [&](const std::string& prefix, std::size_t i) {
    return named ? csvTextField(prefix + all.front().labels[i]) : prefix + std::to_string(i + 1);
  };
  std::string out = table ? "subject,scale" : "scale";
  if (table)
    for (std::size_t i = 0; i < k; ++i) out += ",label_" + std::to_string(i + 1);
  for (std::size_t i = 0; i < k; ++i) out += "," + column("mean_", i);
  out += ",change,direction";
  if (settings.withT) {
    for (std::size_t i = 0; i < k; ++i) out += "," + column("T_", i);
    out += ",RCI,reliable,category";
  }
  if (settings.withCutoff) out += ",cutoff";
  out += "\r\n";
  for (const Progress& p : all) {
    for (const ScaleProgress& s : p.scales) {
      if (table) out += csvTextField(p.subject) + ",";
      out += s.name;
      if (table)
        for (std::size_t i = 0; i < k; ++i) out += "," + (i < p.labels.size() ? csvTextField(p.labels[i]) : "");
      for (std::size_t i = 0; i < k; ++i) out += "," + (i < s.means.size() ? csvNumberField(s.means[i]) : "");
      out += "," + csvNumberField(s.change) + "," + directionOf(s);
      if (settings.withT) {
        for (std::size_t i = 0; i < k; ++i) out += "," + (i < s.t.size() ? csvNumberField(s.t[i]) : "");
        out += "," + csvNumberField(s.rci) + "," + reliableField(s) + "," +
               (s.category ? categoryName(*s.category) : "");
      }
      if (settings.withCutoff) out += "," + csvNumberField(s.cutoff ? std::optional<float>(s.cutoff->value) : std::nullopt);
      out += "\r\n";
    }
  }
  return out;
}

namespace {

std::string jsonList(const std::vector<std::optional<float>>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + jsonNumber(values[i]);
  return out + "]";
}

std::string jsonStrings(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + jsonString(values[i]);
  return out + "]";
}

std::string jsonOfOne(const Progress& p, const FormatSettings& settings) {
  const std::string subject = p.subject.empty() ? "" : "\"subject\":" + jsonString(p.subject) + ",";
  const std::string sources = jsonStrings(p.sources), labels = jsonStrings(p.labels);
  std::string out;
  for (const ScaleProgress& s : p.scales) {
    out += "{" + subject + "\"scale\":\"" + s.name + "\",\"sources\":" + sources + ",\"labels\":" + labels +
           ",\"means\":" + jsonList(s.means) + ",\"change\":" + jsonNumber(s.change) + ",\"direction\":" +
           (s.change ? "\"" + directionOf(s) + "\"" : std::string("null"));
    if (settings.withT) {
      out += ",\"T\":" + jsonList(s.t) + ",\"RCI\":" + jsonNumber(s.rci) + ",\"reliable\":" +
             (s.rci ? (isReliable(s) ? "true" : "false") : "null") + ",\"category\":" +
             (s.category ? "\"" + categoryName(*s.category) + "\"" : std::string("null"));
    }
    if (settings.withCutoff)
      out += ",\"cutoff\":" + jsonNumber(s.cutoff ? std::optional<float>(s.cutoff->value) : std::nullopt);
    out += "}\n";
  }
  return out;
}

// The number of characters of a UTF-8 text, for its width in a terminal.
std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xc0) != 0x80;
  return n;
}

// A label in a column of a few cells: cut to fit, padded to it.
std::string cell(const std::string& text, std::size_t width) {
  std::string out;
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xc0) != 0x80 && n++ == width) break;
    out += text[i];
  }
  return out + std::string(width - std::min(width, characters(out)), ' ');
}

// A column of the table for people: its header and a cell per row, each
// padded to its width (the cells are the width's characters, bars included).
struct TextColumn {
  std::string header;
  std::size_t width;
  bool left = false;  ///< the text stands at the column's left, else at its right
  std::vector<std::string> cells;
};

// The width of a terminal the table keeps within.
constexpr std::size_t TERMINAL_COLUMNS = 80;
// The scale's name before every block's columns: two blanks and five characters.
constexpr std::size_t NAME_COLUMN = 7;

std::string padCell(const std::string& text, std::size_t width, bool left) {
  const std::size_t n = characters(text);
  const std::string blanks(width > n ? width - n : 0, ' ');
  return left ? text + blanks : blanks + text;
}

// Groups of columns as blocks of rows no wider than the terminal: a group
// goes on as far as it fits, then on in a block of its own below; a new group
// starts a new block. Each block's rows begin with the scale's name.
std::string columnBlocks(const std::vector<ScaleProgress>& scales, const std::vector<std::vector<TextColumn>>& groups) {
  std::string out;
  for (const std::vector<TextColumn>& group : groups) {
    std::size_t from = 0;
    while (from < group.size()) {
      std::size_t to = from, width = NAME_COLUMN;
      while (to < group.size() && (to == from || width + group[to].width <= TERMINAL_COLUMNS)) width += group[to++].width;
      std::string header = "\n  scale";
      for (std::size_t c = from; c < to; ++c) header += padCell(group[c].header, group[c].width, group[c].left);
      while (header.back() == ' ') header.pop_back();
      out += header + "\n";
      for (std::size_t row = 0; row < scales.size(); ++row) {
        std::string line = "  " + padRight(scales[row].name, NAME_COLUMN - 2);
        for (std::size_t c = from; c < to; ++c) line += padCell(group[c].cells[row], group[c].width, group[c].left);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
      }
      from = to;
    }
  }
  return out;
}

// The table for people within 80 columns: the means (with a bar each while
// four administrations or fewer leave room for them), the change and its
// direction; with norms, a block of the T-scores, the RCI and what the change
// comes to (and the cut-off); more administrations than fit go on in a block below.
std::string tableOfOne(const Progress& p, const FormatSettings& settings) {
  const std::size_t k = p.labels.size();
  std::string out;
  if (!p.subject.empty()) out += "SUBJECT " + terminalText(p.subject) + "\n";
  for (std::size_t i = 0; i < k; ++i) {
    out += "  " + std::to_string(i + 1) + (i == 0 ? " (baseline)" : "") + ": ";
    out += p.labelsGiven ? terminalText(p.labels[i]) + "  (" + terminalText(p.sources[i]) + ")" : terminalText(p.sources[i]);
    out += "\n";
  }
  const bool bars = NAME_COLUMN + 13 * k + 19 <= TERMINAL_COLUMNS;
  std::vector<TextColumn> means;
  for (std::size_t a = 0; a < k; ++a) {
    TextColumn column{"", bars ? 13u : 7u, bars, {}};
    if (bars) column.header = p.labelsGiven ? "  " + cell(terminalText(p.labels[a]), 11) : padLeft(std::to_string(a + 1), 6);
    else column.header = std::to_string(a + 1);
    for (int row = 0; row < COMPARE_ROWS; ++row) {
      // PST is a count of items, not a mean on the answer scale: no bar.
      const bool count = row == PROGRESS_PST;
      const std::optional<float>& mean = p.scales[row].means[a];
      std::string text = padLeft(mean ? fixedNumber(*mean, count ? 0 : 2) : "n/a", bars ? 6 : 7);
      if (bars) text += " " + (mean && !count ? blockBar(*mean, 4, 5) : std::string());
      column.cells.push_back(text);
    }
    means.push_back(column);
  }
  TextColumn change{"change", 8, false, {}}, direction{"  direction", 11, true, {}};
  for (int row = 0; row < COMPARE_ROWS; ++row) {
    change.cells.push_back(changeText(p.scales[row], row == PROGRESS_PST));
    direction.cells.push_back("  " + directionOf(p.scales[row]));
  }
  means.push_back(change);
  means.push_back(direction);
  std::vector<std::vector<TextColumn>> groups{means};
  if (settings.withT || settings.withCutoff) {
    std::vector<TextColumn> norms;
    if (settings.withT) {
      for (std::size_t a = 0; a < k; ++a) {
        TextColumn column{"T" + std::to_string(a + 1), 7, false, {}};
        for (const ScaleProgress& s : p.scales)
          column.cells.push_back(s.t[a] ? fixedNumber(*s.t[a], 1) : "n/a");
        norms.push_back(column);
      }
      TextColumn rci{"RCI", 8, false, {}}, category{"  reliable change", 20, true, {}};
      for (const ScaleProgress& s : p.scales) {
        rci.cells.push_back(s.rci ? fixedNumber(*s.rci, 2) : "n/a");
        category.cells.push_back("  " + (s.category ? categoryWords(*s.category) : std::string("n/a")));
      }
      norms.push_back(rci);
      norms.push_back(category);
    }
    if (settings.withCutoff) {
      TextColumn cutoff{"c", 6, false, {}};
      for (const ScaleProgress& s : p.scales) cutoff.cells.push_back(s.cutoff ? fixedNumber(s.cutoff->value, 2) : "n/a");
      norms.push_back(cutoff);
    }
    groups.push_back(norms);
  }
  return out + columnBlocks(p.scales, groups);
}

}  // namespace

std::string jsonProgress(const std::vector<Progress>& all, const FormatSettings& settings) {
  std::string out;
  for (const Progress& p : all) out += jsonOfOne(p, settings);
  return out;
}

std::string tableProgress(const std::vector<Progress>& all, const FormatSettings& settings) {
  std::string out;
  for (std::size_t i = 0; i < all.size(); ++i) out += (i ? "\n" : "") + tableOfOne(all[i], settings);
  return out;
}

}  // namespace batch
