/*
 * Builds the responses that the routes send. message and redirect both go through answer, so they
 * carry the same security headers, while stylePolicy only returns a policy text that its caller
 * has to set.
 */
#include "form/http_answers.h"

#include <chrono>

#include "form/pages.h"
#include "form/secrets.h"

namespace form::answers {

namespace {

// 'self' without 'unsafe-inline' blocks inline styles and scripts, so a page with its own style
// element needs stylePolicy instead.
constexpr const char* PAGE_POLICY =
    "default-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'; object-src 'none'";

}  // namespace

std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Response answer(int status, std::string body, const char* type) {
  Response response;
  response.status = status;
  response.contentType = type;
  response.body = std::move(body);
  response.headers = {{"Cache-Control", "no-store"},
                      {"Content-Security-Policy", PAGE_POLICY},
                      {"X-Frame-Options", "DENY"},
                      {"Referrer-Policy", "no-referrer"},
                      {"X-Content-Type-Options", "nosniff"}};
  return response;
}

Response message(int status, std::string_view title, std::string_view text) {
  return answer(status, messagePage(title, text));
}

// After a 303 the browser fetches the location with GET, so reloading that page does not send a
// form again.
Response redirect(const std::string& location) {
  Response response = answer(303, "", HTML);
  response.setHeader("Location", location);
  return response;
}

std::string stylePolicy(const std::string& html) {
  std::string sources;
  std::size_t at = 0;
  // The browser hashes the exact text between the tags, so the page must not change after this. An
  // unclosed element ends the search.
  while ((at = html.find("<style", at)) != std::string::npos) {
    const std::size_t open = html.find('>', at);
    const std::size_t close = html.find("</style>", open);
    if (open == std::string::npos || close == std::string::npos) break;
    sources += " 'sha256-" + sha256Base64(std::string_view(html).substr(open + 1, close - open - 1)) + "'";
    at = close;
  }
  return "default-src 'none'; style-src" + (sources.empty() ? std::string(" 'none'") : sources) +
         "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}  // namespace form::answers
