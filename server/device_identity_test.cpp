// What the service keeps of a device identity lets nobody act as that device.
#include "server/device_identity.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/treedb/service_wire.h"

namespace quorvalle::server {
namespace {

TEST(DeviceIdentity, IdentitiesAreNewEachTimeAndOnlyTheirSecretMatchesTheHash) {
  std::set<std::string> ids, secrets;
  for (int i = 0; i < 100; ++i) {
    const DeviceIdentity identity = newDeviceIdentity();
    EXPECT_TRUE(isDeviceIdText(identity.id)) << identity.id;
    EXPECT_TRUE(isDeviceSecretText(identity.secret)) << identity.secret;
    ids.insert(identity.id);
    secrets.insert(identity.secret);
  }
  EXPECT_EQ(ids.size(), 100u);
  EXPECT_EQ(secrets.size(), 100u);

  const DeviceIdentity identity = newDeviceIdentity();
  const std::string hash = secretHash(identity.secret);
  EXPECT_NE(hash, identity.secret);
  EXPECT_EQ(hash, secretHash(identity.secret));
  EXPECT_TRUE(secretMatches(identity.secret, hash));
  std::string wrong = identity.secret;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  EXPECT_FALSE(secretMatches(wrong, hash));
  EXPECT_FALSE(secretMatches(hash, hash)) << "the stored hash is not a secret that lets one in";
  EXPECT_FALSE(secretMatches(identity.secret, ""));
  EXPECT_FALSE(secretMatches(identity.secret, hash.substr(1)));
  // The known SHA-256 of the empty text: the hash is the standard one, not a home-made mix.
  EXPECT_EQ(secretHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace quorvalle::server
