/*
 * Exercises the embedded store end to end: what comes back from the SQLite file after a reopen,
 * what happens when the file can't be used or holds unreadable rows, and how two devices on one
 * store see each other's writes. A restart is played by letting one store go out of scope and
 * building a second on the same folder. Each test builds the store before its devices, so the
 * devices are destroyed first, and a handler runs only when the test drains that device's queue.
 */
#include "platform/treedb/embedded_tree_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

namespace fs = std::filesystem;
using testing::TestDevice;

class DataFolder {
 public:
  // Only composes a path; the folder itself is created by the store, or by a test that needs it
  // beforehand.
  DataFolder() : path_(fs::temp_directory_path() / testing::uniqueKey("quorvalle-data")) {}
  ~DataFolder() {
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::unique_ptr<TestDevice> deviceOn(EmbeddedTreeStore& store) {
  auto device = std::make_unique<TestDevice>();
  device->db = std::make_unique<EmbeddedTreeDatabase>(store, device->queue, device->log, device->clock);
  return device;
}

// The embedded database posts the result before read() returns, so one drain runs the callback
// while `out` is still in scope. A failed read gives a default TreeSnapshot, not an error.
TreeSnapshot readNow(TestDevice& device, const std::string& path) {
  TreeSnapshot out;
  device.db->reference(path).read([&](const ReadResult& r) { out = r.value_or(TreeSnapshot()); });
  device.queue.drain();
  return out;
}

TEST(EmbeddedTreeStore, ThePlayersCommunityDataSurvivesARestart) {
  DataFolder folder;
  // Declared outside the block so the keys outlive the first store.
  std::vector<std::string> pushed;
  {
    RecordingLog log;
    EmbeddedTreeStore store(folder.path(), log);
    ASSERT_TRUE(store.persistent());
    auto device = deviceOn(store);
    for (int i = 0; i < 3; ++i) {
      DatabaseReference game = device->db->reference("LettersAndroid").push();
      pushed.push_back(game.key());
      game.setValue(TreeValue().with("LettersToSubmit", TreeValue::textList({"A", "B"})).with("n", TreeValue::integer(i)));
    }
    device->db->reference("halloffamenewest/letters/Wordsmith GB").setValue("");
    device->db->reference("gone/soon").setValue("x");
    // Removing the parent must also delete the stored leaf below it, or gone/soon would come back
    // after the reopen.
    device->db->reference("gone").removeValue();
    device->db->reference("over/text").setValue("x");
    device->db->reference("over/text/below").setValue("y");  // replaces the text
  }
  RecordingLog log;
  EmbeddedTreeStore store(folder.path(), log);
  auto device = deviceOn(store);
  const TreeSnapshot posted = readNow(*device, "LettersAndroid");
  ASSERT_EQ(posted.childCount(), 3u);
  std::vector<std::string> keys;
  for (const auto& c : posted.children()) keys.push_back(c.key());
  // Compares order as well as content: the children must come back in the order they were pushed.
  EXPECT_EQ(keys, pushed);
  EXPECT_EQ(posted.child(pushed[2]).child("n").text(), "2");
  EXPECT_EQ(posted.child(pushed[0]).child("LettersToSubmit").child("1").text(), "B");
  EXPECT_TRUE(readNow(*device, "halloffamenewest/letters/Wordsmith GB").exists());
  EXPECT_FALSE(readNow(*device, "gone").exists());
  EXPECT_EQ(readNow(*device, "over/text/below").text(), "y");
  EXPECT_FALSE(log.contains("", LogLevel::kWarning));
}

TEST(EmbeddedTreeStore, AFolderThatCantBeUsedLeavesTheGameRunningInMemory) {
  DataFolder folder;
  fs::create_directories(folder.path());
  // A folder under the file's name makes the SQLite open fail although the data folder itself
  // exists.
  fs::create_directories(folder.path() / EmbeddedTreeStore::kFileName);  // a folder where the file goes
  RecordingLog log;
  EmbeddedTreeStore store(folder.path(), log);
  EXPECT_FALSE(store.persistent());
  EXPECT_TRUE(log.contains("can't open", LogLevel::kError));
  auto device = deviceOn(store);
  device->db->reference("exitGame").setValue("No");
  EXPECT_EQ(readNow(*device, "exitGame").text(), "No");
}

TEST(EmbeddedTreeStore, UnreadableStoredValuesAreSkippedWithAWarning) {
  DataFolder folder;
  {
    // This first store creates the table and writes one valid leaf; the block ends before SQLite
    // opens the file directly.
    RecordingLog log;
    EmbeddedTreeStore store(folder.path(), log);
    auto device = deviceOn(store);
    device->db->reference("BadgesNew/200/Ann GB").setValue("00012 ");
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder.path() / EmbeddedTreeStore::kFileName).c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO leaves VALUES('BadgesNew/200/bad.key', 'sx');"
                         "INSERT INTO leaves VALUES('BadgesNew/200/Bob US', 'q?');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  RecordingLog log;
  EmbeddedTreeStore store(folder.path(), log);
  auto device = deviceOn(store);
  // Of the three stored rows only the one for Ann GB loads, hence one child here and two skipped
  // in the warning.
  EXPECT_EQ(readNow(*device, "BadgesNew/200").childCount(), 1u);
  EXPECT_TRUE(log.contains("skipped 2", LogLevel::kWarning));
}

// The harness the live-match tests use: two devices on one store, and the test decides when
// each device runs its frame by draining that device's queue.
TEST(EmbeddedTreeStore, TwoDevicesSeeEachOthersWritesWhenTheirFramesRun) {
  EmbeddedTreeStore store;
  auto playerOne = deviceOn(store);
  auto playerTwo = deviceOn(store);
  std::vector<std::string> seenByTwo;
  ListenerHandle picked = playerTwo->db->reference("P1GBP2US/gamePicked").onValueChanged(
      [&](const TreeSnapshot& s) { seenByTwo.push_back(s.text()); });
  playerOne->db->reference("P1GBP2US/gamePicked").setValue("letters");
  playerOne->db->reference("P1GBP2US/gamePicked").setValue("numbers");
  EXPECT_TRUE(seenByTwo.empty()) << "nothing runs before player two's frame";
  // Player one has no listener, so its own writes post nothing to its queue.
  EXPECT_EQ(playerOne->queue.pending(), 0u);
  playerTwo->queue.drain();
  // Three entries for two writes: the first comes from attaching the listener, before either
  // write.
  EXPECT_EQ(seenByTwo, (std::vector<std::string>{"", "letters", "numbers"}));
}

}  // namespace
}  // namespace quorvalle
