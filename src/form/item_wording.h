#pragma once
// The wording that the patient pages show: a site's own licensed texts read
// from a file, or item numbers only.
//
// The file is UTF-8 text in three sections (and two optional ones), each begun by its header line:
//   [instructions]  paragraphs, one per line (at least one)
//   [answers]       the five answer words, for 0 to 4, one per line
//   [items]         the 90 items, in order, one per line
//   [language]      optional: "lang = TAG" (a language tag such as "de" or "ar"; a bare tag
//                   line is read the same) and "dir = ltr" or "dir = rtl" (by default rtl for
//                   the languages written right to left, ltr for every other)
//   [pages]         optional: "key = text" lines, the pages' own texts (see page_texts.h);
//                   every key left out is shown in English
// Lines that begin with "#" and empty lines are passed over everywhere; a line
// ending in CR LF counts as one ending in LF.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sheet.h"
#include "form/page_texts.h"

namespace form {

inline constexpr int ANSWER_CHOICES = 5;

/// The texts of the pages.
struct ItemWording {
  bool numbersOnly = true;                            ///< no file: the pages show item numbers only
  std::vector<std::string> instructions;              ///< paragraphs
  std::array<std::string, ANSWER_CHOICES> answers;    ///< the words for 0 to 4
  std::array<std::string, core::ITEM_COUNT> items;    ///< the words of item 1 at [0]
  std::string language;  ///< the texts' language tag; empty when the file names none (the pages' own, English)
  bool rightToLeft = false;  ///< the pages are laid out right to left
  PageTexts pages;           ///< the pages' own texts the file gives, by key
};

/// The wording of a file, or why it cannot be used.
struct WordingRead {
  ItemWording wording;
  std::string error;  ///< "line N: message", or what the whole file lacks; empty when the file is good
};

/// The pages' texts without a wording file: the answer numbers, our own short instructions.
ItemWording numbersOnlyWording();

/// Reads the contents of a wording file.
WordingRead parseItemWording(std::string_view text);

/// Whether the bytes are well-formed UTF-8.
bool isUtf8(std::string_view text);

}  // namespace form
