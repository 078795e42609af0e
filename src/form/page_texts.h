#pragma once
// The patient pages' own texts (buttons, titles, the thank-you, the errors a patient may see),
// each under a key; a wording file's [pages] section gives them in its language, and every key
// it leaves out is shown in English.

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace form {

/// The texts a wording file gives, by key.
using PageTexts = std::map<std::string, std::string, std::less<>>;

/// Whether a key names one of the pages' texts.
bool isPageKey(std::string_view key);

/// The placeholders that a key's text may hold ("{page}", "{count}", ...), as "{a} {b}"; empty
/// when it holds none.
std::string_view placeholdersOf(std::string_view key);

/// A text given for a key, or why it cannot be used ("" when it can): a key that is not one of
/// the pages', or a placeholder that the key's text does not have.
std::string pageTextFault(std::string_view key, std::string_view text);

/// The text of a key: the one given, or the English one; each "{name}" of values replaced.
std::string pageText(const PageTexts& given, std::string_view key,
                     std::initializer_list<std::pair<std::string_view, std::string>> values = {});

/// Whether the language tag is one of a script written right to left (ar, he, fa, ur, ...).
bool rightToLeftLanguage(std::string_view tag);

}  // namespace form
