/*
 * Holds the English texts of the patient pages in one table and works out which text a page shows.
 * The lookups by key go through find, so the table alone decides which keys exist and which
 * placeholders each may hold. pageTextFault checks a given text against that table, while pageText
 * fills in a text without checking it, so a placeholder it gets no value for stays visible on the
 * page. The language test at the end stands apart from the table.
 */
#include "form/page_texts.h"

#include <algorithm>
#include <array>

namespace form {

namespace {

// One row of the table. The placeholders are written with their braces and parted by exactly one
// blank, because pageTextFault splits the list at blanks and compares the pieces as they are.
struct Default {
  std::string_view key;
  std::string_view text;
  std::string_view placeholders;
};

// A new text needs a row here before a wording file may give it. When the English text gains or
// loses a placeholder, the third column has to change with it, as nothing compares the two.
constexpr std::array DEFAULTS = {
    Default{"instructions-title", "Before you start", ""},
    Default{"answers-heading", "The answers:", ""},
    Default{"begin", "Begin", ""},
    Default{"continue", "Continue", ""},
    Default{"page-title", "Page {page} of {pages}", "{page} {pages}"},
    Default{"page-hint", "Items {first} to {last}. Choose one answer for each item.", "{first} {last}"},
    Default{"item", "Item {item}", "{item}"},
    Default{"next", "Next", ""},
    Default{"back", "Back", ""},
    Default{"back-to-last-page", "Back to the last page", ""},
    Default{"review-title", "Nearly done", ""},
    Default{"review-all-answered", "You have answered every item.", ""},
    Default{"review-one-missing", "You have not answered 1 item. You may go back and answer it, or leave it unanswered.", ""},
    Default{"review-many-missing",
            "You have not answered {count} items. You may go back and answer them, or leave them unanswered.", "{count}"},
    Default{"review-one-heading", "The item without an answer", ""},
    Default{"review-many-heading", "Items without an answer", ""},
    Default{"review-item", "Item {item} (page {page})", "{item} {page}"},
    Default{"finish", "Finish", ""},
    Default{"go-to-page", "Go to page {page}", "{page}"},
    Default{"thanks-title", "Thank you", ""},
    Default{"thanks-saved", "Your answers have been saved.", ""},
    Default{"thanks-hand-back", "Please hand the tablet back to the staff.", ""},
    Default{"not-saved-notice", "Your answers on this page could not be saved. Please try again, or tell the staff.", ""},
    Default{"link-not-valid-title", "Link not valid", ""},
    Default{"link-not-valid", "This link is not valid. Please ask the staff.", ""},
    Default{"ended-title", "Ended by the staff", ""},
    Default{"ended",
            "The staff ended this form, so this page was not saved. Please hand the tablet back to the staff.", ""},
    Default{"expired-title", "Link expired", ""},
    Default{"expired", "This link has expired. Please ask the staff.", ""},
    Default{"closed-title", "Link closed", ""},
    Default{"closed", "This form was left alone too long and is closed. Please ask the staff.", ""},
    Default{"other-device-title", "Opened on another device", ""},
    Default{"other-device", "This page was not saved: this form was opened on another device.", ""},
    Default{"page-expired-title", "Page expired", ""},
    Default{"page-expired", "This page was not saved. Open the link again to go on.", ""},
    Default{"bad-answer-title", "Not saved", ""},
    Default{"bad-answer", "This page holds an answer that is not one of the choices.", ""},
    Default{"unavailable-title", "Not available", ""},
    Default{"unavailable", "The form cannot be opened just now. Please tell the staff.", ""},
};

// The pointer leads into the constant table, so it and the views in its row stay valid for the
// whole run; a null pointer means an unknown key.
const Default* find(std::string_view key) {
  const auto it = std::find_if(DEFAULTS.begin(), DEFAULTS.end(), [key](const Default& d) { return d.key == key; });
  return it == DEFAULTS.end() ? nullptr : &*it;
}

}  // namespace

bool isPageKey(std::string_view key) { return find(key) != nullptr; }

std::string_view placeholdersOf(std::string_view key) {
  const Default* d = find(key);
  return d == nullptr ? "" : d->placeholders;
}

// Reports the first fault only, ready to be shown. A text that leaves out a placeholder passes,
// since only those present are checked.
std::string pageTextFault(std::string_view key, std::string_view text) {
  const Default* d = find(key);
  if (d == nullptr) return "'" + std::string(key) + "' is not a key of [pages]";
  // Each "{" starts a candidate, so a literal brace cannot stand in a text; a "}" without one
  // before it goes unnoticed.
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open);
    // The name keeps its braces to match the table's list. Without a closing brace it is the rest
    // of the text, which is then reported as unknown.
    const std::string_view name = close == std::string_view::npos ? text.substr(open) : text.substr(open, close - open + 1);
    bool known = close != std::string_view::npos;
    if (known) {
      known = false;
      std::string_view list = d->placeholders;
      while (!list.empty() && !known) {
        const std::size_t blank = list.find(' ');
        // Takes the list's first entry, or all that is left when no blank follows. Looking for
        // "{page}" in "{item} {page}", the first round compares "{item}", drops 6 + 1 characters,
        // and the second finds the match.
        known = list.substr(0, blank) == name;
        list.remove_prefix(blank == std::string_view::npos ? list.size() : blank + 1);
      }
    }
    if (!known) {
      return "'" + std::string(name) + "' is not a placeholder of " + std::string(key) +
             (d->placeholders.empty() ? " (it has none)" : " (" + std::string(d->placeholders) + ")");
    }
  }
  return "";
}

std::string pageText(const PageTexts& given, std::string_view key,
                     std::initializer_list<std::pair<std::string_view, std::string>> values) {
  const auto it = given.find(key);
  const Default* d = find(key);
  // The given text comes first, then the English one; an unknown key is shown as itself rather
  // than failing.
  std::string text = it != given.end() ? it->second : d != nullptr ? std::string(d->text) : std::string(key);
  for (const auto& [name, value] : values) {
    const std::string placeholder = "{" + std::string(name) + "}";
    // The search goes on behind the inserted value, so a value that holds its own placeholder is
    // not expanded again and the loop ends.
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

bool rightToLeftLanguage(std::string_view tag) {
  // With no "-" in the tag, find gives npos and substr takes the whole tag: "he-IL" and "he" both
  // yield "he".
  const std::string_view primary = tag.substr(0, tag.find('-'));
  std::string lower;
  // Only A to Z are lowered, by hand, so the result does not depend on the process's locale; "AR"
  // matches "ar".
  for (char c : primary) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  static constexpr std::array<std::string_view, 12> RTL = {"ar", "he", "iw", "fa", "ur", "yi", "ps",
                                                            "dv", "ckb", "sd", "ug", "syr"};
  return std::find(RTL.begin(), RTL.end(), lower) != RTL.end();
}

}  // namespace form
