/*
 * Turns the raw parts of a request (target, header pairs, body) into decoded paths, fields and
 * cookie values, and keeps the headers of an answer. Nothing is parsed ahead or cached: the
 * accessors work through the stored strings again at each call. Fields of the query and of a form
 * body pass through one splitter, which hands names and values to one percent decoder. An absent
 * header or cookie gives an empty string, so it looks the same as an empty one.
 */
#include "form/http_message.h"

namespace form {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool sameName(std::string_view a, std::string_view b) { return a.size() == b.size() && lowerCase(a) == lowerCase(b); }

// The view points into target, which must outlive it.
std::string_view queryOf(const std::string& target) {
  const std::size_t question = target.find('?');
  return question == std::string::npos ? std::string_view() : std::string_view(target).substr(question + 1);
}

}  // namespace

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// Decodes in a single pass, so a decoded character is not decoded again: "%2541" becomes "%41",
// not "A".
std::string percentDecoded(std::string_view text, bool plusIsBlank) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must lie inside the text: in "%4" the test is 2 < 2, so the '%' is copied as it
    // is. "%4A" gives 4 * 16 + 10 = 74, the letter J.
    if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += (plusIsBlank && c == '+') ? ' ' : c;
    }
  }
  return decoded;
}

void addUrlencodedFields(std::string_view text, std::map<std::string, std::string>& fields) {
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    // The rest is cut off before the pair is looked at, so that the continue below still moves the
    // loop on.
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    // Split before decoding, so an escaped %26 or %3D stays inside its name or value. Without '=',
    // substr(0, npos) takes the whole pair as the name.
    const std::string name = percentDecoded(pair.substr(0, equals), true);
    const std::string value = equals == std::string_view::npos ? "" : percentDecoded(pair.substr(equals + 1), true);
    // emplace leaves an existing entry alone, also one from an earlier call on the same map.
    fields.emplace(name, value);
  }
}

// The query is cut off before decoding, so an escaped %3F stays part of the path.
std::string Request::path() const { return percentDecoded(std::string_view(target).substr(0, target.find('?')), false); }

int Request::headerCount(std::string_view name) const {
  int count = 0;
  for (const auto& [key, value] : headers) count += sameName(key, name) ? 1 : 0;
  return count;
}

std::string Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return "";
}

std::map<std::string, std::string> Request::fields() const {
  std::map<std::string, std::string> all;
  addUrlencodedFields(queryOf(target), all);
  // The query went in first, so its value wins over a body field of the same name. Only the start
  // of the type is compared: a "; charset=utf-8" after it does no harm.
  if (lowerCase(header("Content-Type")).rfind("application/x-www-form-urlencoded", 0) == 0) addUrlencodedFields(body, all);
  return all;
}

bool Request::hasQueryField(std::string_view name) const {
  std::map<std::string, std::string> query;
  addUrlencodedFields(queryOf(target), query);
  return query.count(std::string(name)) != 0;
}

std::string Request::cookie(std::string_view name) const {
  const std::string text = header("Cookie");
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string_view pair(text.data() + at, end - at);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    // The length test comes first, so that pair[name.size()] exists; the '=' keeps a name from
    // matching a longer one that begins with it. Cookie names are compared with their case, and
    // the value is returned undecoded.
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
    at = end + 1;
  }
  return "";
}

std::string Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return "";
}

// Replaces the first entry of the name. A header that may stand several times, such as Set-Cookie,
// has to be appended to headers instead.
void Response::setHeader(const std::string& name, std::string value) {
  for (auto& [key, old] : headers) {
    if (sameName(key, name)) {
      old = std::move(value);
      return;
    }
  }
  headers.emplace_back(name, std::move(value));
}

std::string_view reasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Content";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

}  // namespace form
