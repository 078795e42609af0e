#pragma once
// The pages a patient goes through, in order: the instructions, nine pages of
// ten items, the last page before the end. One table for the administrations,
// the service and the rendered pages, so that no page is an integer whose
// meaning each of them must know.

#include <optional>
#include <string>
#include <string_view>

namespace form {

inline constexpr int ITEMS_PER_PAGE = 10;
/// The item pages.
inline constexpr int ITEM_PAGES = 9;

enum class PageKind { Instructions, Items, Review };

/// One page: its kind, and for an item page its number (1 to 9).
struct Page {
  PageKind kind = PageKind::Instructions;
  int index = 0;  ///< 1 to ITEM_PAGES for an item page, 0 otherwise

  friend bool operator==(const Page&, const Page&) = default;
};

inline constexpr Page INSTRUCTIONS{PageKind::Instructions, 0};
inline constexpr Page REVIEW{PageKind::Review, 0};
/// The pages in order, instructions first; the review page last.
inline constexpr int PAGE_POSITIONS = ITEM_PAGES + 2;

/// The item page of its number (1 to 9).
constexpr Page itemPage(int number) { return Page{PageKind::Items, number}; }

/// Where the page stands in the order: 0 the instructions, 1 to 9 the item pages, 10 the review.
int positionOf(Page page);
/// The page at a position of the order; empty outside it.
std::optional<Page> pageAt(int position);

/// The page that a form names in its field "page" (its position, as pageField writes it).
std::optional<Page> pageOfField(std::string_view text);
std::string pageField(Page page);

/// The pages before and after; the instructions have none before, the review none after.
Page previousPage(Page page);
Page nextPage(Page page);

/// The first and last item of an item page.
int firstItemOf(Page page);
int lastItemOf(Page page);
/// The item page that holds an item (1 to 90).
Page pageOfItem(int item);

/// Where a sent page asks to go: the page after, the one before, an item page or the last
/// page ("review"), or the end.
struct Move {
  enum Kind { Next, Back, GoTo, Finish } kind = Next;
  Page target;  ///< for GoTo
};
/// The move of a form's button "go"; empty for a value that no page sends.
std::optional<Move> moveOfField(std::string_view text);

}  // namespace form
