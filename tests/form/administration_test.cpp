/*
 * Checks an administration as draft text and as a sequence of pages. The sample is a form under
 * way, which the draft tests write with draftText, read back with parseDraft and damage in one
 * place at a time. The page tests cover where an opened link resumes, which items are still
 * unanswered, and how page positions and form fields translate into each other.
 */
#include "form/administration.h"

#include <gtest/gtest.h>

namespace form {
namespace {

Administration sample() {
  Administration a;
  a.id = "0123456789abcdef";
  a.code = "SMITH J 1970";  // blanks are part of a code
  a.replace = true;
  a.ticketHash = std::string(64, 'a');
  a.started = 1766650000;
  a.expires = 1766693200;
  a.deviceId = "00ff00ff00ff00ff";
  a.deviceKey = std::string(32, 'b');
  a.deviceSince = 1766650001234;
  a.deviceSeed = std::string(32, 'c');
  // Slot 0 stands for the instructions and slots 1 to 9 for the item pages; the review has no
  // slot.
  a.pagesSent = {true, true, true, false, false, false, false, false, false, false};
  // The answers repeat 0 to 4, so item 1 holds 0 and item 6 holds 0 again; item 5 is then taken
  // back as unanswered.
  for (int item = 1; item <= 30; ++item) a.sheet[item] = static_cast<float>((item - 1) % 5);
  a.sheet[5] = UNANSWERED;
  return a;
}

TEST(Draft, ATextReadsBackAsTheSameAdministration) {
  const Administration a = sample();
  const std::optional<Administration> back = parseDraft(draftText(a));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->code, a.code);
  EXPECT_EQ(back->replace, a.replace);
  EXPECT_EQ(back->expires, a.expires);
  EXPECT_EQ(back->deviceKey, a.deviceKey);
  EXPECT_EQ(back->deviceSince, a.deviceSince);
  EXPECT_EQ(back->deviceSeed, a.deviceSeed);
  EXPECT_EQ(back->pagesSent, a.pagesSent);
  EXPECT_FALSE(back->endedByStaff);
  Administration ended = a;
  ended.finished = a.started + 60;
  ended.endedByStaff = true;
  EXPECT_TRUE(parseDraft(draftText(ended))->endedByStaff);
  EXPECT_EQ(back->sheet, a.sheet);
  // Comparing the two texts also covers written fields that are not compared one by one above.
  EXPECT_EQ(draftText(*back), draftText(a));
}

TEST(Draft, DamagedTextsAreNoDrafts) {
  const std::string good = draftText(sample());
  // Changes the first occurrence in a fresh copy of the good text. The searched text must occur in
  // it, otherwise std::string::replace throws out_of_range.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"cut short", good.substr(0, good.size() - 5)},
      {"no end line", replaced("end\n", "")},
      {"another header", replaced("draft 1", "draft 2")},
      {"an answer out of range", replaced("answers 0", "answers 5")},
      {"89 answers", replaced("answers 0 ", "answers ")},
      {"a bad page mark", replaced("pages 111", "pages 112")},
      {"an id not hex", replaced("id 0123", "id ../x")},
      {"no code", replaced("code SMITH J 1970", "code")},
  };
  for (const auto& [name, text] : cases) EXPECT_FALSE(parseDraft(text)) << name;
}

TEST(Pages, AnOpenedLinkGoesOnAtTheFirstPageNotSent) {
  Administration a;
  EXPECT_EQ(resumePage(a), INSTRUCTIONS);
  markSent(a, INSTRUCTIONS);
  EXPECT_EQ(resumePage(a), itemPage(1));
  // Page 4 is a gap before page 5, which was sent; the first gap decides, not the last page sent.
  a.pagesSent = {true, true, true, true, false, true, false, false, false, false};
  EXPECT_EQ(resumePage(a), itemPage(4));
  EXPECT_TRUE(pageSent(a, itemPage(5)));
  a.pagesSent.fill(true);
  EXPECT_EQ(resumePage(a), REVIEW);
  // The review stays unsent even with all ten marks set, since it has none of its own.
  EXPECT_FALSE(pageSent(a, REVIEW));
}

TEST(Pages, UnansweredItemsAreListedInOrder) {
  Administration a = sample();
  for (int item = 31; item <= 90; ++item) a.sheet[item] = 0;
  a.sheet[90] = UNANSWERED;
  EXPECT_EQ(unansweredItems(a), (std::vector<int>{5, 90}));
  // Items answered with 0 count as answered: 90 items less 5 and 90 leave 88.
  EXPECT_EQ(answeredCount(a), 88);
}

TEST(Pages, TheTableRunsFromTheInstructionsThroughNineItemPagesToTheReview) {
  // Ten items to a page: page 9 holds 81 to 90, and item 11 is the first of page 2.
  EXPECT_EQ(firstItemOf(itemPage(9)), 81);
  EXPECT_EQ(lastItemOf(itemPage(9)), 90);
  EXPECT_EQ(pageOfItem(90), itemPage(9));
  EXPECT_EQ(pageOfItem(11), itemPage(2));
  EXPECT_EQ(nextPage(INSTRUCTIONS), itemPage(1));
  EXPECT_EQ(nextPage(itemPage(9)), REVIEW);
  EXPECT_EQ(nextPage(REVIEW), REVIEW);
  EXPECT_EQ(previousPage(itemPage(1)), INSTRUCTIONS);
  EXPECT_EQ(previousPage(INSTRUCTIONS), INSTRUCTIONS);
  for (int position = 0; position < PAGE_POSITIONS; ++position) {
    EXPECT_EQ(pageOfField(pageField(*pageAt(position))), pageAt(position)) << position;
  }
  // A position has one spelling; signs, leading zeros and blanks are refused, as is 11, one past
  // the review.
  for (const char* text : {"", "-1", "11", "01", " 1", "1 "}) EXPECT_FALSE(pageOfField(text)) << text;
  EXPECT_EQ(moveOfField("page3")->target, itemPage(3));
  EXPECT_EQ(moveOfField("finish")->kind, Move::Finish);
  EXPECT_EQ(moveOfField("review")->target, REVIEW);
  for (const char* text : {"page0", "page10", "Next", ""}) EXPECT_FALSE(moveOfField(text)) << text;
}

}  // namespace
}  // namespace form
