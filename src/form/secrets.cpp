/*
 * Makes random secrets and digests with OpenSSL and returns them as text. Nothing is kept between
 * calls.
 */
#include "form/secrets.h"

#include "core/hex.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace form {

namespace {

std::string toHex(const unsigned char* bytes, std::size_t count) {
  std::string hex;
  hex.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) core::appendHexByte(hex, bytes[i]);
  return hex;
}

}  // namespace

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  // A secret that cannot be made must not be replaced by a weaker one.
  if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("no random bytes");
  return toHex(buffer.data(), bytes);
}

bool sameSecret(std::string_view a, std::string_view b) {
  // Lengths are compared openly, contents in constant time. Two empty strings do not match, so a
  // missing value is never taken for an unset secret.
  if (a.size() != b.size() || a.empty()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return toHex(digest, sizeof digest);
}

std::string sha256Base64(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  // Base64 gives 4 characters for each 3 bytes begun: 32 bytes make 4 * 11 = 44, and one more is
  // for the NUL that EVP_EncodeBlock writes but does not count.
  unsigned char text[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(text, digest, SHA256_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

std::string hmacHex(std::string_view key, std::string_view message) {
  // Room for the longest digest OpenSSL has; HMAC sets length to the 32 bytes of SHA-256, so the
  // hex has 64 characters.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  return toHex(digest, length);
}

}  // namespace form
