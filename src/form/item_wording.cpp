/*
 * Makes the wording that the pages show: item numbers only, or the texts of a file. The reader
 * checks the encoding of the whole text first, then goes line by line, a header line deciding
 * where the lines after it are stored. Helpers for [language] and [pages] return a fault's text,
 * and the first fault in a line ends the reading with its number. Whether the required sections
 * are complete is checked after the last line. A failed read still carries what was filled so far,
 * so look at the error before the wording.
 */
#include "form/item_wording.h"

#include <utility>

namespace form {

ItemWording numbersOnlyWording() {
  ItemWording wording;
  wording.numbersOnly = true;
  wording.instructions = {
      "Please answer the questions in your booklet here, by their numbers.",
      "For each number, choose the answer from 0 to 4 that your booklet gives for it. "
      "You may leave out a question; at the end you will see which ones you left out."};
  for (int i = 0; i < ANSWER_CHOICES; ++i) wording.answers[i] = std::to_string(i);
  return wording;
}

bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (c < 0x80) { ++i; continue; }
    // min is the smallest code that needs this many bytes. A byte from 0x80 to 0xBF cannot begin a
    // character and, like 0xF8 and above, falls through to false.
    if ((c & 0xE0) == 0xC0) { extra = 1; min = 0x80; code = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; min = 0x800; code = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; min = 0x10000; code = c & 0x07; }
    else return false;
    // The last byte of the character is at i + extra, so a 0xC3 at the very end of the text fails
    // here and nothing is read past the end.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and codes past Unicode's end have well-shaped bytes and are
    // caught only here: 0xC0 0x80 gives 0, below 0x80; 0xED 0xA0 0x80 gives 0xD800; 0xF4 0x90 0x80
    // 0x80 gives 0x110000.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

namespace {

/// A tag such as "de", "pt-BR" or "sr-Latn": 2 to 8 letters, then parts of 1 to 8 letters or digits.
bool isLanguageTag(std::string_view tag) {
  std::size_t part = 0;
  std::size_t length = 0;
  for (char c : tag) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (c == '-') {
      // A hyphen closes a part: "d-AT" fails as its first part is too short, "de--AT" as its
      // second is empty.
      if ((part == 0 && length < 2) || length == 0) return false;
      ++part;
      length = 0;
    } else if (letter || (digit && part > 0)) {
      if (++length > 8) return false;
    } else {
      return false;
    }
  }
  // No hyphen follows the last part, so its length is checked here: "d", "de-" and an empty tag
  // fail.
  return part == 0 ? length >= 2 : length > 0;
}

/// "key = text": the key and the text, blanks around each dropped; no key when there is no "=".
std::pair<std::string_view, std::string_view> keyAndText(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  auto trimmed = [](std::string_view part) {
    const std::size_t first = part.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : part.substr(first, part.find_last_not_of(" \t") - first + 1);
  };
  return {trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))};
}

/// A line of [language]; the fault, or "".
std::string languageLine(ItemWording& wording, std::string_view line, bool& dirGiven) {
  auto [key, value] = keyAndText(line);
  // With no "=", or nothing before it, the whole line is taken as the tag; "= de" then fails as a
  // tag because of its "=".
  if (key.empty()) { key = "lang"; value = line; }
  if (key == "lang") {
    if (!wording.language.empty()) return "more than one language tag";
    if (!isLanguageTag(value)) return "'" + std::string(value) + "' is not a language tag such as de or pt-BR";
    wording.language = std::string(value);
    // An earlier dir line is kept, and a later one overwrites this default, so the two lines may
    // come in either order.
    if (!dirGiven) wording.rightToLeft = rightToLeftLanguage(value);
    return "";
  }
  if (key == "dir") {
    if (dirGiven) return "more than one dir";
    if (value != "ltr" && value != "rtl") return "dir is ltr or rtl, not '" + std::string(value) + "'";
    dirGiven = true;
    wording.rightToLeft = value == "rtl";
    return "";
  }
  return "'" + std::string(key) + "' is not a key of [language] (lang, dir)";
}

/// A line of [pages]; the fault, or "".
std::string pagesLine(ItemWording& wording, std::string_view line) {
  const auto [key, text] = keyAndText(line);
  if (key.empty()) return "not a line \"key = text\"";
  if (std::string fault = pageTextFault(key, text); !fault.empty()) return fault;
  if (text.empty()) return "no text for " + std::string(key);
  // emplace leaves a key already there untouched and says false, so a repeated key is a fault and
  // not a silent replacement.
  if (!wording.pages.emplace(std::string(key), std::string(text)).second) return "a second " + std::string(key);
  return "";
}

}  // namespace

WordingRead parseItemWording(std::string_view text) {
  WordingRead read;
  ItemWording& wording = read.wording;
  // ItemWording starts with numbersOnly set; it is cleared before the first return, so even a
  // failed read does not pass for the wording without a file.
  wording.numbersOnly = false;
  if (!isUtf8(text)) {
    read.error = "not UTF-8 text";
    return read;
  }
  // A byte order mark would keep the first line from matching a header.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  enum class Section { None, Instructions, Answers, Items, Language, Pages };
  Section section = Section::None;
  // Indexed by Section, with the slot of None unused: a new section needs a longer array.
  bool seen[6] = {false, false, false, false, false, false};
  bool dirGiven = false;
  int answers = 0;
  int items = 0;
  int lineNumber = 0;
  auto fail = [&](std::string message) {
    read.error = "line " + std::to_string(lineNumber) + ": " + message;
    return read;
  };
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    // Skipped lines have been counted already, so the numbers in error messages match those of an
    // editor. As they are skipped before the check below, a comment may hold control characters.
    if (first == std::string_view::npos || line[first] == '#') continue;
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    // C0 (but the tab), DEL and C1 (U+0080 to U+009F, in UTF-8 0xC2 0x80 to 0xC2 0x9F).
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      // In valid UTF-8 0xC2 is only ever a first byte and the next is at least 0x80, so the upper
      // bound is enough to tell C1.
      const bool c1 = c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) <= 0x9F;
      if ((c < 32 && c != '\t') || c == 0x7F || c1) return fail("a control character");
    }
    Section next = Section::None;
    if (line == "[instructions]") next = Section::Instructions;
    else if (line == "[answers]") next = Section::Answers;
    else if (line == "[items]") next = Section::Items;
    else if (line == "[language]") next = Section::Language;
    else if (line == "[pages]") next = Section::Pages;
    if (next != Section::None) {
      if (seen[static_cast<int>(next)]) return fail("a second " + std::string(line));
      seen[static_cast<int>(next)] = true;
      section = next;
      continue;
    }
    switch (section) {
      case Section::None: return fail("text before the first section ([instructions], [answers] or [items])");
      case Section::Language:
        if (std::string fault = languageLine(wording, line, dirGiven); !fault.empty()) return fail(fault);
        break;
      case Section::Pages:
        if (std::string fault = pagesLine(wording, line); !fault.empty()) return fail(fault);
        break;
      case Section::Instructions: wording.instructions.emplace_back(line); break;
      case Section::Answers:
        // Checked before the store, as this count is also the index into a fixed array.
        if (answers == ANSWER_CHOICES) return fail("more than 5 answer words");
        wording.answers[answers++] = std::string(line);
        break;
      case Section::Items:
        if (items == core::ITEM_COUNT) return fail("more than " + std::to_string(core::ITEM_COUNT) + " items");
        wording.items[items++] = std::string(line);
        break;
    }
  }
  // What is missing at the end has no line.
  if (wording.instructions.empty()) read.error = "no [instructions] paragraph";
  else if (answers != ANSWER_CHOICES) read.error = std::to_string(answers) + " answer words, not 5";
  else if (items != core::ITEM_COUNT) read.error = std::to_string(items) + " items, not " + std::to_string(core::ITEM_COUNT);
  return read;
}

}  // namespace form
