/*
 * Ties together a page, its position in the order (0 to 10) and the form fields that name it. The
 * order is fixed by positionOf and pageAt, which must stay inverse to each other, since the
 * neighbouring pages and the "page" field are worked out through them. Item ranges come from an
 * item page's number alone.
 */
#include "form/page_table.h"

namespace form {

int positionOf(Page page) {
  switch (page.kind) {
    case PageKind::Instructions: return 0;
    case PageKind::Items: return page.index;
    case PageKind::Review: return ITEM_PAGES + 1;
  }
  return 0;
}

std::optional<Page> pageAt(int position) {
  if (position == 0) return INSTRUCTIONS;
  if (position >= 1 && position <= ITEM_PAGES) return itemPage(position);
  if (position == ITEM_PAGES + 1) return REVIEW;
  return std::nullopt;
}

std::optional<Page> pageOfField(std::string_view text) {
  // Comparing with each written position instead of parsing means that "07", "+7" or an empty text
  // names no page.
  for (int position = 0; position < PAGE_POSITIONS; ++position) {
    if (text == std::to_string(position)) return pageAt(position);
  }
  return std::nullopt;
}

std::string pageField(Page page) { return std::to_string(positionOf(page)); }

// Holding position 0 in place keeps pageAt from returning an empty optional, which must not be
// dereferenced; nextPage does the same at the review.
Page previousPage(Page page) { return *pageAt(positionOf(page) == 0 ? 0 : positionOf(page) - 1); }

Page nextPage(Page page) { return *pageAt(positionOf(page) == ITEM_PAGES + 1 ? ITEM_PAGES + 1 : positionOf(page) + 1); }

int firstItemOf(Page page) { return (page.index - 1) * ITEMS_PER_PAGE + 1; }
int lastItemOf(Page page) { return page.index * ITEMS_PER_PAGE; }

// Item 10 gives 9 / 10 + 1 = 1 and item 11 gives 10 / 10 + 1 = 2.
Page pageOfItem(int item) { return itemPage((item - 1) / ITEMS_PER_PAGE + 1); }

std::optional<Move> moveOfField(std::string_view text) {
  if (text == "next") return Move{Move::Next, {}};
  if (text == "back") return Move{Move::Back, {}};
  if (text == "finish") return Move{Move::Finish, {}};
  if (text == "review") return Move{Move::GoTo, REVIEW};
  // A single digit covers the item pages while ITEM_PAGES is 9; "page0" and "page10" are no move.
  if (text.size() == 5 && text.substr(0, 4) == "page" && text[4] >= '1' && text[4] <= '9') {
    return Move{Move::GoTo, itemPage(text[4] - '0')};
  }
  return std::nullopt;
}

}  // namespace form
