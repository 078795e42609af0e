#pragma once
// Random secrets, digests and their comparison, on OpenSSL.

#include <string>
#include <string_view>

namespace form {

/// A new random secret of the given number of bytes, as lower-case hex.
std::string randomHex(std::size_t bytes);

/// Whether two secrets are equal, in a time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

/// The SHA-256 digest of the bytes, as lower-case hex.
std::string sha256Hex(std::string_view bytes);

/// The SHA-256 digest of the bytes in base64, as a Content-Security-Policy hash takes it.
std::string sha256Base64(std::string_view bytes);

/// HMAC-SHA-256 of a message under a key, as lower-case hex.
std::string hmacHex(std::string_view key, std::string_view message);

}  // namespace form
