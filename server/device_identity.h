// Device identities: on first contact the service gives a game an id and a random secret, and
// keeps only the secret's hash (SHA-256), so what is stored lets nobody act as the game. No
// accounts: the identity is the copy of the game that holds the secret.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvalle::server {

struct DeviceIdentity {
  std::string id;      // 32 lowercase hex digits
  std::string secret;  // 64 lowercase hex digits; only the game keeps it
};

// `bytes` random bytes (at most 64) from the system's random source, as lowercase hex digits.
std::string randomHex(size_t bytes);

// A new identity from the system's random source.
DeviceIdentity newDeviceIdentity();

// The hash the service keeps (64 lowercase hex digits).
std::string secretHash(std::string_view secret);

// The name a game's run writes under on the store's write records (WriteOrigin): 32 lowercase hex
// digits of the hash of the identity and the run, so no other identity can write on that record,
// whatever run it names.
std::string runWriterName(std::string_view device, std::string_view run);

// Whether `secret` hashes to `storedHash`, compared in constant time.
bool secretMatches(std::string_view secret, std::string_view storedHash);

}  // namespace quorvalle::server
