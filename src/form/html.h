#pragma once
// Text made safe for HTML.

#include <string>
#include <string_view>

namespace form {

/// The text with &, <, >, " and ' written as character references, for element text and quoted attributes.
std::string escapeHtml(std::string_view text);

}  // namespace form
