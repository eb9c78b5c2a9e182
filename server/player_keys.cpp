/*
 * Settles which device owns a player key, from a local map first and from the store after that. A
 * claim checks the key's form, then the map, then reads the store through lookUp, and tries an
 * atomic write only when that read finds no owner. Owners learned from a read or a write go into
 * the map, so later calls for the same key are answered before they return.
 */
#include "server/player_keys.h"

#include "platform/culture.h"
#include "platform/region.h"
#include "platform/treedb/tree_keys.h"
#include "server/service_nodes.h"

namespace quorvalle::server {

namespace {

// Owners kept here at most; past it the copy starts again (each is read again when needed).
constexpr size_t kMaxKnownOwners = 200'000;

}  // namespace

bool isPlayerKeyText(std::string_view key) {
  // The size check leaves at least one byte of name and keeps the subtraction from wrapping: "GB"
  // alone fails here.
  if (key.size() < 3 || !isValidKey(key) || !isRegionCode(key.substr(key.size() - 2))) return false;
  const std::string_view name = key.substr(0, key.size() - 2);
  // Counted in UTF-16 units, not bytes: "Éloïse" is 8 bytes in UTF-8 but counts as 6.
  return utf16Length(name) <= 14 && name.find_first_of(".$#[]/") == std::string_view::npos;
}

std::optional<std::string> playerKeyOfChallengeKey(std::string_view challengeKey) {
  // In "Ann GB" the space is at index 6 - 3 = 3; dropping it gives "AnnGB". " GB" is too short and
  // stops here.
  if (challengeKey.size() < 4 || challengeKey[challengeKey.size() - 3] != ' ') return std::nullopt;
  std::string key(challengeKey.substr(0, challengeKey.size() - 3));
  key += challengeKey.substr(challengeKey.size() - 2);
  if (!isPlayerKeyText(key)) return std::nullopt;
  return key;
}

DatabaseReference PlayerKeyOwners::ownerNode(const std::string& playerKey) {
  return db_.reference(serviceEntryPath(kServicePlayerKeysKey, playerKey));
}

void PlayerKeyOwners::remember(const std::string& playerKey, const std::string& owner) {
  if (owners_.size() >= kMaxKnownOwners) owners_.clear();
  owners_[playerKey] = owner;
}

std::optional<std::string> PlayerKeyOwners::knownOwner(std::string_view playerKey) const {
  auto it = owners_.find(playerKey);
  if (it == owners_.end()) return std::nullopt;
  return it->second;
}

void PlayerKeyOwners::claim(const std::string& device, const std::string& playerKey, std::function<void(Claim)> done) {
  if (!isPlayerKeyText(playerKey) || device.empty()) return done(Claim::Failed);
  if (auto owner = knownOwner(playerKey)) return done(*owner == device ? Claim::Yours : Claim::Taken);
  lookUp(playerKey, [this, device, playerKey, done = std::move(done)](bool read, const std::string& owner) mutable {
    if (!read) return done(Claim::Failed);
    if (!owner.empty()) return done(owner == device ? Claim::Yours : Claim::Taken);
    // Another process may claim the key after this read, so the answer is left to the atomic
    // update.
    claimFree(device, playerKey, std::move(done));
  });
}

void PlayerKeyOwners::claimFree(const std::string& device, const std::string& playerKey, std::function<void(Claim)> done) {
  // The first device to write its id here owns the key; whoever comes later finds it there.
  ownerNode(playerKey).update(
      [device](const TreeSnapshot& now) -> std::optional<TreeValue> {
        // An owner already there is left in place, and the result below then carries that owner.
        if (now.exists()) return std::nullopt;
        return TreeValue::text(device);
      },
      [this, device, playerKey, done = std::move(done)](const UpdateResult& result) {
        if (!result.stored || result.value.hasChildren() || result.value.text().empty()) return done(Claim::Failed);
        const std::string owner = result.value.text();
        // The winner is remembered even when it is another device.
        remember(playerKey, owner);
        done(owner == device ? Claim::Yours : Claim::Taken);
      });
}

void PlayerKeyOwners::lookUp(const std::string& playerKey, std::function<void(bool, const std::string&)> done) {
  if (!isPlayerKeyText(playerKey)) return done(true, "");
  if (auto owner = knownOwner(playerKey)) return done(true, *owner);
  // An owner from before the shards is found under the plain node.
  readServiceEntry(db_, kServicePlayerKeysKey, playerKey, [this, playerKey, done = std::move(done)](const ReadResult& result) {
    if (!result) return done(false, "");
    // A free key is not remembered, since any device may claim it later.
    if (!result->exists() || result->hasChildren()) return done(true, "");
    remember(playerKey, result->text());
    done(true, result->text());
  });
}

}  // namespace quorvalle::server
