// Who owns each player key. A player key (a display name followed by the two-letter region) names
// a player on the boards, the halls of fame, the waiting place and in a match node's name; it
// belongs to the device identity that first wrote under it (or claimed it at a name entry), for
// good: a name change claims the new key and the old one stays with its owner. The owners live
// under the service's own node `servicePlayerKeys` (key = device id, in the key's shard:
// service_wire.h), which no game can read, write or listen to; a claim is one atomic update, so
// two devices racing for one key get one owner. An owner stored under the plain node, from before
// the shards, still owns its key: a key not found in its shard is looked for there before it is
// claimed.
//
// Used on the server's I/O thread only: the database's answers are drained there. Owners never
// change once written, so each one read is kept here and answered at once next time.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/treedb/service_wire.h"
#include "platform/treedb/tree_database.h"

namespace quorvalle::server {

// A key the game makes for a player: a valid tree key, a name of 1 to 14 characters (UTF-16
// units, as the naming rule counts them) without . $ # [ ] /, then two capital letters.
bool isPlayerKeyText(std::string_view key);

// The key a player's result goes under in a daily challenge day ("Ann GB") as the player key it
// stands for ("AnnGB"); empty when it is not one.
std::optional<std::string> playerKeyOfChallengeKey(std::string_view challengeKey);

class PlayerKeyOwners {
 public:
  enum class Claim { Yours, Taken, Failed };

  explicit PlayerKeyOwners(TreeDatabase& db) : db_(db) {}
  PlayerKeyOwners(const PlayerKeyOwners&) = delete;
  PlayerKeyOwners& operator=(const PlayerKeyOwners&) = delete;

  // Gives `playerKey` to `device` unless another device owns it: Yours (now or already), Taken
  // (another device's), Failed (not a player key, or the store could not be asked). `done` runs
  // once, at once when the owner is known here, else when the store has answered.
  void claim(const std::string& device, const std::string& playerKey, std::function<void(Claim)> done);

  // The owner of `playerKey` as the store holds it: `done(true, owner)`, the owner empty when
  // nobody owns the key yet; `done(false, "")` when the store could not be read.
  void lookUp(const std::string& playerKey, std::function<void(bool read, const std::string& owner)> done);

  // The owner when it is known here already.
  std::optional<std::string> knownOwner(std::string_view playerKey) const;

 private:
  DatabaseReference ownerNode(const std::string& playerKey);
  // claim() of a key no device owns yet.
  void claimFree(const std::string& device, const std::string& playerKey, std::function<void(Claim)> done);
  void remember(const std::string& playerKey, const std::string& owner);

  TreeDatabase& db_;
  std::map<std::string, std::string, std::less<>> owners_;
};

}  // namespace quorvalle::server
