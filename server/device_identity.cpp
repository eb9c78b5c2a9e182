/*
 * Makes random identities and the SHA-256 hashes they are checked by, all as lowercase hex text; a
 * failure in OpenSSL is thrown, never returned as a value.
 */
#include "server/device_identity.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace quorvalle::server {

namespace {

std::string hex(const unsigned char* bytes, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    // High half first, so the byte 0x3a becomes "3a".
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

}  // namespace

std::string randomHex(size_t bytes) {
  unsigned char buffer[64];
  // A request beyond the buffer is refused before any byte is written, with the same exception as
  // a failed source.
  if (bytes > sizeof buffer || RAND_bytes(buffer, int(bytes)) != 1)
    throw std::runtime_error("the system's random source failed");
  return hex(buffer, bytes);
}

DeviceIdentity newDeviceIdentity() { return DeviceIdentity{randomHex(16), randomHex(32)}; }

std::string secretHash(std::string_view secret) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(secret.data(), secret.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hex(digest, length);
}

std::string runWriterName(std::string_view device, std::string_view run) {
  std::string both(device);
  // The separator keeps "ab" with "c" apart from "a" with "bc".
  both += '/';
  both += run;
  return secretHash(both).substr(0, 32);
}

bool secretMatches(std::string_view secret, std::string_view storedHash) {
  const std::string hash = secretHash(secret);
  // The sizes are compared first because CRYPTO_memcmp reads hash.size() bytes from both sides.
  return storedHash.size() == hash.size() && CRYPTO_memcmp(hash.data(), storedHash.data(), hash.size()) == 0;
}

}  // namespace quorvalle::server
