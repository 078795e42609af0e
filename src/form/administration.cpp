/*
 * Answers questions about the answers and sent pages of an Administration, and turns it into draft
 * text and back. draftText writes a header, lines of a key and its value, and an end line;
 * parseDraft reads them back by key, so a key added to one needs its branch in the other. Both
 * rely on UNANSWERED marking an open item and on pagesSent being indexed by page position. No
 * state is kept between calls.
 */
#include "form/administration.h"

#include <charconv>

namespace form {

namespace {

// parseDraft compares the whole first line with this text, so a draft with another number is
// refused.
constexpr std::string_view DRAFT_HEADER = "scl90-form draft 1";

// Empty text and upper-case digits fail, so a key without its value is refused too.
bool isHex(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The whole text must be the number: "12x", an empty value and a number beyond 64 bits all fail,
// while a minus sign is accepted.
bool readInteger(std::string_view text, std::int64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int answeredCount(const Administration& administration) {
  int count = 0;
  // Slot 0 and the slots above 90 hold 0, not UNANSWERED, so a loop over the whole sheet would
  // count them as answers.
  for (int item = 1; item <= core::ITEM_COUNT; ++item) count += administration.sheet[item] != UNANSWERED ? 1 : 0;
  return count;
}

std::vector<int> unansweredItems(const Administration& administration) {
  std::vector<int> items;
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
    if (administration.sheet[item] == UNANSWERED) items.push_back(item);
  }
  return items;
}

Page resumePage(const Administration& administration) {
  // The first gap wins even when later pages were sent: with positions 0, 1 and 3 sent, the link
  // goes on at 2.
  for (int position = 0; position <= ITEM_PAGES; ++position) {
    if (!administration.pagesSent[position]) return *pageAt(position);
  }
  return REVIEW;
}

bool pageSent(const Administration& administration, Page page) {
  // The review page has no slot in pagesSent, so its kind is tested before the position serves as
  // an index.
  return page.kind != PageKind::Review && administration.pagesSent[positionOf(page)];
}

void markSent(Administration& administration, Page page) {
  if (page.kind != PageKind::Review) administration.pagesSent[positionOf(page)] = true;
}

// Values are written as they are, so none may hold a line feed: parseDraft would read what follows
// it as a new line.
std::string draftText(const Administration& a) {
  std::string text(DRAFT_HEADER);
  text += "\nid " + a.id;
  text += "\ncode " + a.code;
  text += "\nreplace " + std::string(a.replace ? "1" : "0");
  text += "\nticket " + a.ticketHash;
  text += "\nstarted " + std::to_string(a.started);
  text += "\nexpires " + std::to_string(a.expires);
  // Fields at 0 or empty are left out here and below; parseDraft then keeps the same default.
  if (a.active != 0) text += "\nactive " + std::to_string(a.active);
  text += "\nfinished " + std::to_string(a.finished);
  if (a.endedByStaff) text += "\nended staff";
  if (!a.deviceId.empty()) text += "\ndevice " + a.deviceId + " " + a.deviceKey;
  if (a.deviceSince != 0) text += "\nsince " + std::to_string(a.deviceSince);
  if (!a.deviceSeed.empty()) text += "\nseed " + a.deviceSeed;
  text += "\npages ";
  for (bool sent : a.pagesSent) text += sent ? '1' : '0';
  text += "\nanswers";
  for (int item = 1; item <= core::ITEM_COUNT; ++item) {
    const float value = a.sheet[item];
    // Answers are written as whole numbers, since parseDraft takes just a dash or one digit from 0
    // to 4.
    text += value == UNANSWERED ? " -" : " " + std::to_string(static_cast<int>(value));
  }
  if (!a.failure.empty()) text += "\nfailure " + a.failure;
  text += "\nend\n";
  return text;
}

std::optional<Administration> parseDraft(std::string_view text) {
  // The constructor has set each item to UNANSWERED, so a draft without an answers line reads as
  // one with nothing answered.
  Administration a;
  bool header = false, ended = false, hasId = false, hasCode = false, hasTicket = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A draft cut short is no draft: its last line ends in LF.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!header) {
      if (line != DRAFT_HEADER) return std::nullopt;
      header = true;
      continue;
    }
    // Only the first space splits, so "code A B" gives the value "A B"; a line without a space is
    // all key.
    const std::size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (key == "end") {
      ended = true;
      break;
    } else if (key == "id") {
      if (!isHex(value)) return std::nullopt;
      a.id = value;
      hasId = true;
    } else if (key == "code") {
      if (value.empty()) return std::nullopt;
      a.code = value;
      hasCode = true;
    } else if (key == "replace") {
      a.replace = value == "1";
    } else if (key == "ticket") {
      if (!isHex(value)) return std::nullopt;
      a.ticketHash = value;
      hasTicket = true;
    } else if (key == "started") {
      if (!readInteger(value, a.started)) return std::nullopt;
    } else if (key == "expires") {
      if (!readInteger(value, a.expires)) return std::nullopt;
    } else if (key == "active") {
      if (!readInteger(value, a.active)) return std::nullopt;
    } else if (key == "finished") {
      if (!readInteger(value, a.finished)) return std::nullopt;
    } else if (key == "since") {
      if (!readInteger(value, a.deviceSince)) return std::nullopt;
    } else if (key == "seed") {
      if (!isHex(value)) return std::nullopt;
      a.deviceSeed = value;
    } else if (key == "ended") {
      a.endedByStaff = value == "staff";
    } else if (key == "device") {
      const std::size_t split = value.find(' ');
      // Since a space is no hex digit, a third word on the line fails the second check.
      if (split == std::string_view::npos || !isHex(value.substr(0, split)) || !isHex(value.substr(split + 1))) {
        return std::nullopt;
      }
      a.deviceId = value.substr(0, split);
      a.deviceKey = value.substr(split + 1);
    } else if (key == "pages") {
      // A draft made for another number of pages is refused, as its positions would not match.
      if (value.size() != a.pagesSent.size()) return std::nullopt;
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '0' && value[i] != '1') return std::nullopt;
        a.pagesSent[i] = value[i] == '1';
      }
    } else if (key == "answers") {
      std::string_view rest = value;
      for (int item = 1; item <= core::ITEM_COUNT; ++item) {
        float& answer = a.sheet[item];
        // Each turn cuts one word off the front. With fewer than 90 words the next one is empty
        // and refused; a 91st stays in rest and is refused after the loop.
        const std::size_t next = rest.find(' ');
        const std::string_view word = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        if (word == "-") {
          answer = UNANSWERED;
        } else if (word.size() == 1 && word[0] >= '0' && word[0] <= '4') {
          answer = static_cast<float>(word[0] - '0');
        } else {
          return std::nullopt;
        }
      }
      if (!rest.empty()) return std::nullopt;
    } else if (key == "failure") {
      a.failure = value;
    }
  }
  // Unknown keys were passed over and a repeated key overwrote its earlier value; these four lines
  // are the ones a draft cannot lack.
  if (!ended || !hasId || !hasCode || !hasTicket) return std::nullopt;
  return a;
}

}  // namespace form
