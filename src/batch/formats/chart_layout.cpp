#include "batch/formats/chart_layout.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace batch {

namespace {

// The widest advance of each printable ASCII character (space to tilde) in
// DejaVu Sans and Liberation Sans, in thousandths of an em, rounded up.
constexpr std::array<int, 95> ASCII_WIDTHS = {
    318, 401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361, 318, 339,
    637, 637, 637, 637, 637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 557,
    1016, 699, 687, 723, 771, 668, 611, 778, 752, 295, 500, 668, 559, 863, 749, 788,
    668, 788, 723, 668, 612, 732, 685, 989, 686, 668, 686, 391, 339, 391, 838, 574,
    500, 613, 635, 550, 635, 616, 355, 635, 634, 278, 288, 580, 278, 975, 634, 612,
    635, 635, 407, 522, 393, 634, 592, 818, 592, 592, 525, 637, 337, 637, 838,
};

}  // namespace

bool overlaps(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool crosses(const Segment& s, const Box& box) {
  // Liang and Barsky: the part of the stroke within the box's open inside.
  double from = 0, to = 1;
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {s.x1 - box.left, box.right - s.x1, s.y1 - box.top, box.bottom - s.y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] <= 0) return false;  // parallel to this edge and not inside it
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) from = std::max(from, t);
    else to = std::min(to, t);
    if (from >= to) return false;
  }
  return true;
}

bool contains(const Box& outer, const Box& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

double textWidth(std::string_view text, double fontSize) {
  long thousandths = 0;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) thousandths += ASCII_WIDTHS[c - 0x20];
    else if (c >= 0xc0 || c < 0x20 || c == 0x7f) thousandths += 1000;  // a lead byte: one character
    // continuation bytes (0x80 to 0xbf) belong to the character already counted
  }
  return static_cast<double>(thousandths) / 1000.0 * fontSize;
}

Box textBox(double width, double fontSize, double x, double y, Anchor anchor) {
  const double left = anchor == Anchor::Start ? x : anchor == Anchor::Middle ? x - width / 2 : x - width;
  return {left, y - TEXT_ASCENT * fontSize, left + width, y + TEXT_DESCENT * fontSize};
}

std::vector<double> spreadApart(const std::vector<double>& wanted, double size, double low, double high) {
  const std::size_t n = wanted.size();
  if (n == 0) return {};
  const double step = std::min(size, (high - low) / static_cast<double>(n));
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return wanted[a] < wanted[b]; });

  // Runs of labels that stand edge to edge: each run at the mean of what its
  // members want, less their offsets in the run, kept within the room; a run
  // that reaches into the one before merges with it.
  struct Run {
    std::size_t count;
    double sum;  // of wanted - offset in the run
    double start;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < n; ++i) {
    Run run{1, wanted[order[i]], 0};
    auto settle = [&](Run& r) {
      r.start = std::clamp(r.sum / static_cast<double>(r.count), low, high - static_cast<double>(r.count) * step);
    };
    settle(run);
    while (!runs.empty() && runs.back().start + static_cast<double>(runs.back().count) * step > run.start) {
      const Run before = runs.back();
      runs.pop_back();
      run = Run{before.count + run.count, before.sum + run.sum - static_cast<double>(before.count) * step * static_cast<double>(run.count), 0};
      settle(run);
    }
    runs.push_back(run);
  }
  std::vector<double> placed(n);
  std::size_t at = 0;
  for (const Run& run : runs)
    for (std::size_t k = 0; k < run.count; ++k, ++at) placed[order[at]] = run.start + static_cast<double>(k) * step;
  return placed;
}

bool LabelBoard::claim(const Box& box) {
  if (!contains(bounds, box)) return false;
  for (const Box& other : taken)
    if (overlaps(other, box)) return false;
  taken.push_back(box);
  return true;
}

std::optional<std::size_t> LabelBoard::claimFirst(const std::vector<Box>& candidates) {
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (claim(candidates[i])) return i;
  return std::nullopt;
}

std::vector<std::string> wrapWords(std::string_view text, double width, double fontSize, std::size_t maxLines,
                                   bool breakAfterHyphen) {
  // The words, each with the separator that ends it kept ("OBSESSIVE-"), spaces dropped.
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    word += c;
    if (c == '-' && breakAfterHyphen) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);

  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const bool glued = !line.empty() && line.back() == '-' && breakAfterHyphen;
    const std::string joined = line.empty() ? words[i] : line + (glued ? "" : " ") + words[i];
    if (line.empty() || textWidth(joined, fontSize) <= width) {
      line = joined;
      continue;
    }
    lines.push_back(line);
    line = words[i];
    if (lines.size() == maxLines) break;
  }
  if (!line.empty() && lines.size() < maxLines) {
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty() && maxLines > 0) lines.back() += "\u2026";  // words were left over
  return lines;
}

}  // namespace batch
