#pragma once
// One administration of the checklist to one patient: its code, its ticket's
// digest, the device that holds it, the pages sent so far and their answers.
// Plain data with its draft text, so that the folder alone can bring it back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sheet.h"
#include "form/page_table.h"

namespace form {

/// The value of an item without an answer, as the response file holds it.
inline constexpr float UNANSWERED = core::NULL_SCORE;

/// One administration.
struct Administration {
  std::string id;          ///< 16 hex digits, unique in the folder
  std::string code;        ///< the patient code as the staff typed it
  bool replace = false;    ///< the staff ticked "replace the existing file"
  std::string ticketHash;  ///< SHA-256 of the patient link's ticket; the ticket itself is never stored
  std::int64_t started = 0;   ///< seconds since the epoch
  std::int64_t expires = 0;   ///< the ticket's end
  std::int64_t active = 0;    ///< when its link was last opened or a page sent (0: at its start)
  std::int64_t finished = 0;  ///< 0 while open
  bool endedByStaff = false;  ///< the staff pressed End (the patient did not finish)
  std::string deviceId;       ///< the device that opened the link last; empty before the first opening
  std::string deviceKey;      ///< its secret, from which its pages' tokens are made
  std::int64_t deviceSince = 0;  ///< when its device id was made (milliseconds); 0 for none or unknown
  std::string deviceSeed;     ///< the secret from which the key of a device that opened the link is made
  std::array<bool, ITEM_PAGES + 1> pagesSent{};  ///< by the pages' positions: the instructions, the item pages
  core::ScoreSheet sheet{};   ///< the answers in items 1 to ITEM_COUNT; UNANSWERED until answered
  std::string failure;        ///< why the response file could not be written at the end; empty when it was

  Administration() {
    for (int item = 1; item <= core::ITEM_COUNT; ++item) sheet[item] = UNANSWERED;
  }
};

/// How many items have an answer.
int answeredCount(const Administration& administration);

/// The items without an answer, in order.
std::vector<int> unansweredItems(const Administration& administration);

/// The page at which an opened link goes on: the instructions at first, then
/// the first item page not yet sent, then the last page.
Page resumePage(const Administration& administration);

/// Whether a page was sent; the review page never counts as sent.
bool pageSent(const Administration& administration, Page page);
void markSent(Administration& administration, Page page);

/// The draft's text.
std::string draftText(const Administration& administration);

/// An administration from its draft's text; empty when the text is not a draft.
std::optional<Administration> parseDraft(std::string_view text);

}  // namespace form
