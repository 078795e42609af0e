#pragma once
// The geometry of the report's chart labels: how much room a text takes, and
// where labels go so that no two overlap and none leaves the chart. Pure: the
// HTML report draws what these place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

/// A rectangle in a chart's user units; y grows downwards.
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
};

/// Whether the two boxes share more than an edge.
bool overlaps(const Box& a, const Box& b);

/// A straight stroke of a chart: a data line's piece, a frame's edge, a level line.
struct Segment {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

/// Whether the stroke passes through the inside of the box (touching its edge does not count).
bool crosses(const Segment& segment, const Box& box);

/// Whether inner lies wholly within outer.
bool contains(const Box& outer, const Box& inner);

/// Where a text stands against its x: its start, its middle or its end.
enum class Anchor { Start, Middle, End };

/// A line of text above its baseline and below it, in ems of its font size:
/// more than the report's fonts (DejaVu Sans, Liberation Sans) take (0.93 and 0.24), for
/// the rounding of a browser that draws them at a few pixels.
inline constexpr double TEXT_ASCENT = 1.0;
inline constexpr double TEXT_DESCENT = 0.3;

/// The width of a text (UTF-8) at a font size, never less than the report's
/// fonts give it: their widest advance of each ASCII character, a whole em
/// for any other character.
double textWidth(std::string_view text, double fontSize);

/// The box of one line of text whose baseline is at y, anchored at x.
Box textBox(double width, double fontSize, double x, double y, Anchor anchor);

/// Positions for labels each `size` tall that want the given positions (in any
/// order): kept in the order of what they want, at least `size` apart, each
/// within [low, high - size], and as near to what each wants as that allows
/// (least squares). Returns them in the order given. When they cannot all fit,
/// they are spread evenly over the room, at less than `size` apart.
std::vector<double> spreadApart(const std::vector<double>& wanted, double size, double low, double high);

/// The boxes of a chart's texts so far, and the room they must stay in.
struct LabelBoard {
  Box bounds;
  std::vector<Box> taken;
  /// Takes the box when it is within bounds and free; whether it did.
  bool claim(const Box& box);
  /// Takes the first of the boxes that is within bounds and free; its index.
  std::optional<std::size_t> claimFirst(const std::vector<Box>& candidates);
};

/// Words of a text in lines no wider than `width` at the font size, at most
/// `maxLines` of them (the last ends in "…" when words are left over). A word
/// wider than the line stands alone on its line; the caller narrows it.
/// breakAfterHyphen: a line may also end after a "-".
std::vector<std::string> wrapWords(std::string_view text, double width, double fontSize, std::size_t maxLines,
                                   bool breakAfterHyphen);

}  // namespace batch
