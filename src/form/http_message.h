#pragma once
// A request and its answer as plain values, between the network layer that
// reads and writes them and the shell that routes them: no sockets here.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace form {

/// A request as read: its head and body.
struct Request {
  std::string method;   ///< as sent: "GET", "POST"
  std::string target;   ///< the request target as sent: path and query
  std::vector<std::pair<std::string, std::string>> headers;  ///< in the order sent, names as sent
  std::string body;
  std::string remote;   ///< the client's address, numeric

  /// The path of the target, percent-decoded.
  std::string path() const;
  /// How many header lines have this name (compared without regard to case).
  int headerCount(std::string_view name) const;
  /// The first value of a header; empty when there is none.
  std::string header(std::string_view name) const;
  /// The fields of the query and of a form body (application/x-www-form-urlencoded), decoded;
  /// the first of a name counts.
  std::map<std::string, std::string> fields() const;
  /// Whether the query names a field.
  bool hasQueryField(std::string_view name) const;
  /// The value of one cookie; empty when the request has none.
  std::string cookie(std::string_view name) const;
};

/// An answer.
struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  ///< besides Content-Type and Content-Length
  std::string contentType;
  std::string body;
  int delayMilliseconds = 0;  ///< sent only after this time (a wrong guess); nothing is held meanwhile
  bool close = false;         ///< the connection ends after it

  /// A header's value; empty when it has none.
  std::string header(std::string_view name) const;
  /// Sets a header, in place of one of the same name.
  void setHeader(const std::string& name, std::string value);
};

/// The standard reason phrase of a status.
std::string_view reasonOf(int status);

/// Decodes %XX escapes (and, in form fields, '+' as a blank); a bad escape stays as it is.
std::string percentDecoded(std::string_view text, bool plusIsBlank);

/// Adds the fields of an urlencoded text to the map; the first of a name counts.
void addUrlencodedFields(std::string_view text, std::map<std::string, std::string>& fields);

/// The text in lower case (ASCII letters only).
std::string lowerCase(std::string_view text);

}  // namespace form
