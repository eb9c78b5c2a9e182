// Batches of preference values: all stored or none (the statistics reset relies on it).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

#include "platform/preference_store.h"
#include "platform/sqlite_preference_store.h"
#include "platform/testing/test_support.h"
#include "platform/testing/fake_preference_store.h"

namespace quorvalle {
namespace {

using testing::TempFolder;

// A second connection to the store's file that makes SQLite refuse any write of `key`, as a full
// disk or a damaged page would refuse one value in the middle of a batch.
void refuseWritesOf(const std::filesystem::path& file, const std::string& key) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  const std::string trigger = "CREATE TRIGGER refuse_" + key + " BEFORE INSERT ON preference WHEN NEW.key = '" +
                              key + "' BEGIN SELECT RAISE(ABORT, 'refused for the test'); END";
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
  sqlite3_free(message);
  sqlite3_close(db);
}

TEST(SqlitePreferenceStoreBatch, StoresIntegersAndTextsTogetherAndTheLastOfARepeatedKeyWins) {
  TempFolder folder;
  RecordingLog log;
  const auto file = folder / "profile.db";
  {
    auto store = SqlitePreferenceStore::open(file, log);
    ASSERT_TRUE(store);
    store->setString("letterLevel", "was a text");
    const std::vector<PreferenceValue> batch{
        {"letterLevel", 1}, {"longestWordSoFar", std::string()}, {"yourScore", 7}, {"yourScore", 0}};
    EXPECT_TRUE(store->setAll(batch));
    EXPECT_TRUE(store->setAll({}));
  }
  auto store = SqlitePreferenceStore::open(file, log);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->getInt("letterLevel", 9), 1);
  EXPECT_EQ(store->getString("letterLevel", "none"), "none");  // the kind changed with the value
  EXPECT_TRUE(store->hasKey("longestWordSoFar"));
  EXPECT_EQ(store->getString("longestWordSoFar", "absent"), "");
  EXPECT_EQ(store->getInt("yourScore", 9), 0);
  EXPECT_FALSE(log.contains("", LogLevel::kWarning));
}

TEST(SqlitePreferenceStoreBatch, AValueRefusedHalfWayLeavesEveryKeyAsItWasAndTheStoreWorksOn) {
  TempFolder folder;
  RecordingLog log;
  const auto file = folder / "profile.db";
  auto store = SqlitePreferenceStore::open(file, log);
  ASSERT_TRUE(store);
  store->setInt("letterBadges", 12);
  store->setString("longestWordSoFar", "EXPIATING");
  refuseWritesOf(file, "letterLevel");

  const std::vector<PreferenceValue> batch{
      {"letterBadges", 0}, {"longestWordSoFar", std::string()}, {"letterLevel", 1}, {"numberBadges", 0}};
  EXPECT_FALSE(store->setAll(batch));
  EXPECT_TRUE(log.contains("letterLevel", LogLevel::kError));
  EXPECT_EQ(store->getInt("letterBadges", 0), 12);
  EXPECT_EQ(store->getString("longestWordSoFar", ""), "EXPIATING");
  EXPECT_FALSE(store->hasKey("numberBadges"));

  // The failed batch is closed: a later set commits on its own and survives a reopen.
  store->setInt("totalCoins", 70);
  store.reset();
  store = SqlitePreferenceStore::open(file, log);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->getInt("totalCoins", 0), 70);
  EXPECT_EQ(store->getInt("letterBadges", 0), 12);
  EXPECT_FALSE(store->hasKey("letterLevel"));
  EXPECT_TRUE(store->checkIntegrity());
}

TEST(FakePreferenceStoreBatch, RecordsEachBatchAndARefusedOneStoresNothing) {
  FakePreferenceStore store;
  store.setInt("yourLetterScore", 45);
  const std::vector<PreferenceValue> batch{{"yourLetterScore", 0}, {"longestWordSoFar", std::string()}};
  EXPECT_TRUE(store.setAll(batch));
  store.setInt("yourLetterScore", 30);
  store.refuseWrites(true);
  EXPECT_FALSE(store.setAll(batch));
  EXPECT_EQ(store.getInt("yourLetterScore", -1), 30);

  const auto& w = store.writes();
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[0].batch, 0);
  EXPECT_EQ(w[1].batch, 1);
  EXPECT_EQ(w[2].batch, 1);
  EXPECT_EQ(w[2].textValue, "");
  EXPECT_EQ(w[3].batch, 0);
  EXPECT_EQ(w[4].batch, 2);
  EXPECT_TRUE(w[4].refused && w[5].refused);
}

}  // namespace
}  // namespace quorvalle
