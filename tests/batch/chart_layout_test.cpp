/*
 * Checks the geometry that keeps chart labels readable: measuring text, placing its box, testing
 * boxes and strokes for collisions, spreading labels along one axis, claiming free places and
 * wrapping words. Boxes are given as left, top, right, bottom, with y growing downwards. Touching
 * edges count as free throughout, which is what lets labels be packed without gaps. Expected
 * numbers are worked by hand, and expectSpread adds the general rules that a spread must keep when
 * the labels fit the room.
 */
#include "batch/formats/chart_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace batch {
namespace {

// Widths are fractions of the font size: 6.37 at size 10 is 0.637 em. The last check relies on
// that, as doubling the size must double the width.
TEST(TextWidth, CountsCharactersNotBytes) {
  EXPECT_DOUBLE_EQ(textWidth("", 10), 0);
  EXPECT_DOUBLE_EQ(textWidth("0", 10), 6.37);
  EXPECT_DOUBLE_EQ(textWidth("W", 10), 9.89) << "the widest capital";
  EXPECT_DOUBLE_EQ(textWidth("\u00e9", 10), 10) << "two bytes, one character, a whole em";
  EXPECT_DOUBLE_EQ(textWidth("\u2026", 10), 10);
  EXPECT_DOUBLE_EQ(textWidth("ab", 20), 2 * textWidth("ab", 10));
}

TEST(TextBox, StandsOnItsAnchor) {
  // The arguments are width 30, font size 10 and the anchor point 100, 50. The box rises one font
  // size above the anchor, to 40, and reaches 0.3 of it below, to 53. Middle moves the left edge
  // back by half the width, to 85; End puts the right edge on 100.
  const Box start = textBox(30, 10, 100, 50, Anchor::Start);
  EXPECT_DOUBLE_EQ(start.left, 100);
  EXPECT_DOUBLE_EQ(start.right, 130);
  EXPECT_DOUBLE_EQ(start.top, 40);
  EXPECT_DOUBLE_EQ(start.bottom, 53);
  EXPECT_DOUBLE_EQ(textBox(30, 10, 100, 50, Anchor::Middle).left, 85);
  EXPECT_DOUBLE_EQ(textBox(30, 10, 100, 50, Anchor::End).right, 100);
}

TEST(Overlaps, EdgesMayTouch) {
  const Box a{0, 0, 10, 10};
  const std::pair<Box, bool> cases[] = {
      {{10, 0, 20, 10}, false}, {{0, 10, 10, 20}, false}, {{9.9, 9.9, 20, 20}, true},
      {{2, 2, 3, 3}, true},     {{-5, -5, 0, 0}, false},  {{-5, 4, 15, 5}, true},
  };
  for (const auto& [b, expected] : cases) {
    EXPECT_EQ(overlaps(a, b), expected) << b.left << " " << b.top;
    // The answer may not depend on which box comes first, also where one box lies wholly inside
    // the other.
    EXPECT_EQ(overlaps(b, a), expected) << b.left << " " << b.top;
  }
}

// Checks the promises of spreadApart for one case: order kept, room kept, size apart.
void expectSpread(const std::vector<double>& wanted, const std::vector<double>& placed, double size, double low,
                  double high) {
  // The loops below index both vectors by the same numbers, so a differing size has to end the
  // helper here.
  ASSERT_EQ(placed.size(), wanted.size());
  std::vector<std::size_t> order(wanted.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorting indices leaves both vectors as given. The sort is stable because labels that want the
  // same point must stay in the order given, and the check of neighbours below relies on that
  // order.
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return wanted[a] < wanted[b]; });
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_GE(placed[order[i]], low - 1e-9);
    EXPECT_LE(placed[order[i]] + size, high + 1e-9);
    if (i > 0) {
      EXPECT_GE(placed[order[i]] - placed[order[i - 1]], size - 1e-9) << "labels " << i - 1 << " and " << i;
    }
  }
}

TEST(SpreadApart, ByHand) {
  // For {60, 20, 55} the label at 20 stays. 55 and 60 are closer than 10, so they part around
  // their mean 57.5 to 52.5 and 62.5, and the results go back to the given positions. {95, 95}
  // would part to 90 and 100, but the last label may start at 90 at most, so the pair moves up to
  // 80 and 90.
  struct Case {
    const char* what;
    std::vector<double> wanted, placed;
  };
  // Size 10 in the room 0 to 100.
  const Case cases[] = {
      {"none", {}, {}},
      {"apart already", {5, 40, 80}, {5, 40, 80}},
      {"two on one point part evenly", {50, 50}, {45, 55}},
      {"three on one point", {50, 50, 50}, {40, 50, 60}},
      {"order of the given kept", {60, 20, 55}, {62.5, 20, 52.5}},
      {"against the top", {0, 0, 0}, {0, 10, 20}},
      {"against the bottom", {95, 95}, {80, 90}},
      {"beyond the room", {-30, 200}, {0, 90}},
      {"nine at one point, then more room needed than there is at the edge", {95, 95, 95, 95, 95, 95, 95, 95, 95},
       {10, 20, 30, 40, 50, 60, 70, 80, 90}},
  };
  for (const Case& c : cases) {
    const std::vector<double> placed = spreadApart(c.wanted, 10, 0, 100);
    ASSERT_EQ(placed.size(), c.placed.size()) << c.what;
    for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_NEAR(placed[i], c.placed[i], 1e-9) << c.what << " #" << i;
    expectSpread(c.wanted, placed, 10, 0, 100);
  }
}

TEST(SpreadApart, TooManyForTheRoomAreSpreadEvenly) {
  // Four labels of size 10 need 40 but have 20, so they start 20 / 4 = 5 apart and overlap. The
  // rules of expectSpread cannot hold here, hence the direct comparison.
  const std::vector<double> placed = spreadApart({5, 5, 5, 5}, 10, 0, 20);
  EXPECT_EQ(placed, (std::vector<double>{0, 5, 10, 15}));
}

TEST(SpreadApart, RunsMergeInCascade) {
  // Each new label pushes the run before it up, which then meets the one before that.
  const std::vector<double> wanted = {10, 22, 34, 40, 40, 40, 40};
  const std::vector<double> placed = spreadApart(wanted, 10, 0, 100);
  expectSpread(wanted, placed, 10, 0, 100);
  // Both variables hold sums, which serve as well as means for equal counts. The wanted starts add
  // up to 226, so seven labels in one run start from about 2.29 to 62.29; no edge of the room is
  // reached that would shift the run off its centre.
  double mean = 0, wantedMean = 0;
  for (std::size_t i = 0; i < wanted.size(); ++i) mean += placed[i], wantedMean += wanted[i];
  EXPECT_NEAR(mean, wantedMean, 1e-9) << "one run, centred on what its labels want";
}

TEST(LabelBoard, TakesOnlyFreeBoxesWithinBounds) {
  LabelBoard board{{0, 0, 100, 50}, {}};
  EXPECT_TRUE(board.claim({10, 10, 30, 20}));
  EXPECT_FALSE(board.claim({20, 15, 40, 25})) << "overlaps the first";
  EXPECT_FALSE(board.claim({90, 10, 101, 20})) << "past the right edge";
  EXPECT_FALSE(board.claim({50, -1, 60, 5})) << "above the top";
  EXPECT_TRUE(board.claim({30, 10, 50, 20})) << "touching is not overlapping";
  // The first candidate lies inside the box claimed at the start and the second passes the right
  // edge at 105, so index 2 is returned and that box is now taken.
  EXPECT_EQ(board.claimFirst({{15, 12, 20, 18}, {95, 0, 105, 5}, {60, 30, 70, 40}}), 2u);
  EXPECT_EQ(board.claimFirst({{60, 30, 70, 40}}), std::nullopt) << "taken just now";
  // Two single claims and one claimFirst succeeded; a refused box must leave no entry.
  EXPECT_EQ(board.taken.size(), 3u);
}

TEST(WrapWords, ByHand) {
  struct Case {
    const char* text;
    double width;
    std::size_t maxLines;
    bool hyphen;
    std::vector<std::string> lines;
  };
  // At font size 10 a capital O is 7.88 wide, a space 3.18.
  const Case cases[] = {
      {"", 100, 3, false, {}},
      {"OO OO", 100, 3, false, {"OO OO"}},
      {"OO OO", 20, 3, false, {"OO", "OO"}},
      {"  OO   OO  ", 20, 3, false, {"OO", "OO"}},
      {"OOOOOOOOOO", 20, 3, false, {"OOOOOOOOOO"}},
      {"OO-OO", 20, 3, true, {"OO-", "OO"}},
      {"OO-OO", 100, 3, true, {"OO-OO"}},
      {"OO-OO", 20, 3, false, {"OO-OO"}},
      {"OO OO OO OO", 20, 2, false, {"OO", "OO\u2026"}},
  };
  // At width 20 one "OO" (15.76) fits but "OO OO" (34.70) does not. A single word that is too long
  // stays whole, a hyphen is a place to break only when the flag allows it, and text left over
  // after the last permitted line is marked by an ellipsis.
  for (const Case& c : cases)
    EXPECT_EQ(wrapWords(c.text, c.width, 10, c.maxLines, c.hyphen), c.lines) << '"' << c.text << "\" in " << c.width;
}


TEST(Crosses, AStrokeThroughTheInsideOfABox) {
  // The slanted strokes that run from one axis to the other keep x + y constant. The far corner
  // has the sum 40, so the stroke with sum 41 misses the box and the one with 39 cuts it.
  const Box box{10, 10, 20, 20};
  const std::pair<Segment, bool> cases[] = {
      {{0, 15, 30, 15}, true},    // straight across
      {{15, 15, 16, 16}, true},   // wholly inside
      {{0, 0, 30, 30}, true},     // the diagonal
      {{0, 10, 30, 10}, false},   // along the top edge: touching only
      {{20, 0, 20, 30}, false},   // along the right edge
      {{0, 0, 9, 30}, false},     // beside it
      {{0, 25, 30, 21}, false},   // below it
      {{0, 0, 10, 10}, false},    // ends at a corner
      {{0, 41, 41, 0}, false},    // passes the far corner outside
      {{0, 39, 39, 0}, true},     // cuts the far corner
      {{0, 29, 29, 0}, true},     // cuts the corner
      {{15, 30, 15, 19.9}, true}, // ends just inside
  };
  for (const auto& [segment, expected] : cases)
    EXPECT_EQ(crosses(segment, box), expected) << segment.x1 << "," << segment.y1 << " " << segment.x2 << "," << segment.y2;
}

}  // namespace
}  // namespace batch
