#pragma once
// The shell's answers: every answer with the security headers, a message page, a
// redirect; shared by the routes of the staff and of the patient.

#include <cstdint>
#include <string>
#include <string_view>

#include "form/http_message.h"

namespace form::answers {

inline constexpr const char* STAFF_COOKIE = "scl90_staff";
inline constexpr std::int64_t STAFF_SESSION_SECONDS = 12 * 3600;
inline constexpr const char* HTML = "text/html; charset=utf-8";

/// Seconds since the epoch.
std::int64_t now();

/// An answer with the headers that every answer carries.
Response answer(int status, std::string body, const char* type = HTML);

/// A page of one message.
Response message(int status, std::string_view title, std::string_view text);

/// A 303 to a page that a GET shows.
Response redirect(const std::string& location);

/// The policy of a page whose style is inline: every <style> element's hash.
std::string stylePolicy(const std::string& html);

}  // namespace form::answers
