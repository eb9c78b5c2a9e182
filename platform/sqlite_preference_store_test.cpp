/*
 * Exercises the SQLite profile store on real files: value kinds, file modes, refused files, killed
 * writers and two processes writing at once. The process tests spawn a separate writer program
 * that reports each finished round number on a pipe. The parent reads those reports to learn which
 * rounds must be on disk, then opens the file itself and compares. Reports are read to the end
 * before the child is waited for, and the child is gone before the parent opens the store.
 */
#include "platform/sqlite_preference_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/testing/fake_preference_store.h"
#include "platform/testing/test_support.h"

// Declared at global scope because it is the C library's variable; inside the namespace it would
// name a different one. It hands this process's environment to the writer.
extern char** environ;

namespace quorvalle {
namespace {

using testing::TempFolder;

TEST(SqlitePreferenceStore, KeepsIntegersAndTextsApartAndAcrossReopen) {
  TempFolder folder;
  RecordingLog log;
  const auto file = folder / "profile.db";
  {
    auto store = SqlitePreferenceStore::open(file, log);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getInt("totalCoins", 50), 50);
    EXPECT_EQ(store->getString("displayname", "Anon"), "Anon");
    store->setInt("totalCoins", 70);
    store->setString("displayname", "Marguerite");
    store->setString("asktoshare", "false");
    store->setInt("asktoshare", 1);  // the later kind replaces the earlier
    // The explicit length 10 (3 + 1 + 6) keeps the text past the zero byte; built from the bare
    // literal, the string would end at "nul".
    store->setString("longestWordSoFar", std::string("nul\0inside", 10));
    // The smallest int32_t, the lower edge of the range getInt accepts. It is written as a
    // subtraction because 2147483648 does not fit an int literal.
    store->setInt("numberBadges", -2147483647 - 1);
    store->setInt("gone", 3);
    store->deleteKey("gone");
  }
  auto store = SqlitePreferenceStore::open(file, log);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->getInt("totalCoins", 0), 70);
  EXPECT_EQ(store->getString("totalCoins", "none"), "none");  // an integer read as text
  EXPECT_EQ(store->getInt("displayname", 9), 9);              // a text read as an integer
  EXPECT_EQ(store->getString("displayname", ""), "Marguerite");
  EXPECT_EQ(store->getInt("asktoshare", 0), 1);
  EXPECT_EQ(store->getString("asktoshare", "true"), "true");
  EXPECT_EQ(store->getString("longestWordSoFar", ""), std::string("nul\0inside", 10));
  EXPECT_EQ(store->getInt("numberBadges", 0), -2147483647 - 1);
  EXPECT_FALSE(store->hasKey("gone"));
  EXPECT_TRUE(store->hasKey("displayname"));
  EXPECT_TRUE(store->checkIntegrity());
  EXPECT_FALSE(log.contains("", LogLevel::kWarning));
}

TEST(SqlitePreferenceStore, KeepsTheProfileAndItsSideFilesPrivate) {
  // The profile and SQLite's -wal and -shm beside it were created 0644, readable by every local
  // user.
  testing::ScopedUmask usual(022);
  TempFolder folder;
  RecordingLog log;
  const auto file = folder / "profile.db";
  {
    auto store = SqlitePreferenceStore::open(file, log);
    ASSERT_TRUE(store);
    store->setInt("totalCoins", 70);
    // The modes are checked while the store is open, since SQLite normally removes the -wal and
    // -shm files when the last connection closes.
    for (const char* name : {"profile.db", "profile.db-wal", "profile.db-shm"}) {
      ASSERT_TRUE(std::filesystem::exists(folder / name)) << name;
      EXPECT_EQ(testing::modeOf(folder / name), 0600u) << name;
    }
  }
  // A profile an older game left readable by others is narrowed when it is opened again.
  std::filesystem::permissions(file, std::filesystem::perms(0644));
  auto store = SqlitePreferenceStore::open(file, log);
  ASSERT_TRUE(store);
  store->setInt("totalCoins", 71);
  EXPECT_EQ(testing::modeOf(file), 0600u);
  EXPECT_EQ(store->getInt("totalCoins", 0), 71);
  EXPECT_FALSE(log.contains("", LogLevel::kWarning));
}

TEST(SqlitePreferenceStore, RefusesAFileThatIsNotAStore) {
  TempFolder folder;
  RecordingLog log;
  std::ofstream(folder / "profile.db") << "these are not the bytes of a database, just a text file";
  // SQLite reads the file header lazily, so opening the connection can succeed here and the
  // refusal come from the first setup statement. That error is not a lock, so it is not retried.
  EXPECT_FALSE(SqlitePreferenceStore::open(folder / "profile.db", log));
  EXPECT_TRUE(log.contains("preference store", LogLevel::kError));
  // SQLite creates a missing file but not a missing folder.
  EXPECT_FALSE(SqlitePreferenceStore::open(folder / "missing-folder" / "profile.db", log));
}

// Starts the writer helper with its stdout on a pipe; returns the pid and the pipe's read end.
struct Writer {
  // These defaults are also what a failed start returns; callers test reports for null before
  // using pid.
  pid_t pid = -1;
  FILE* reports = nullptr;
};

Writer startWriter(const std::string& file, const std::string& prefix, int count) {
  int fds[2];
  // Close-on-exec keeps this pipe out of other children, such as a second writer. The copy that
  // dup2 makes as the child's stdout does not carry the flag, so it survives the exec.
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::string program = PREFERENCE_CRASH_WRITER;
  std::string countText = std::to_string(count);
  std::vector<char*> argv{program.data(), const_cast<char*>(file.c_str()),
                          const_cast<char*>(prefix.c_str()), countText.data(), nullptr};
  Writer w;
  const int rc = posix_spawn(&w.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end: while it stayed open, the reader would never see end of
  // file after the child died, and nextReport would block.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return {};
  }
  w.reports = fdopen(fds[0], "r");
  return w;
}

// Reads one "i\n" report; 0 when the writer ended.
int nextReport(FILE* reports) {
  // Since 0 stands for the end, round numbers have to start at 1.
  int i = 0;
  return std::fscanf(reports, "%d", &i) == 1 ? i : 0;
}

void expectRoundsStored(const PreferenceStore& store, const std::string& prefix, int finished) {
  for (int i = 1; i <= finished; ++i) {
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
    // prefix.
    ASSERT_EQ(store.getInt(prefix + ".int." + std::to_string(i), 0), i) << prefix << " round " << i;
    ASSERT_EQ(store.getString(prefix + ".text." + std::to_string(i), ""), "value " + std::to_string(i))
        << prefix << " round " << i;
  }
  // The writer may have finished one more round after its last report reached us.
  const int last = store.getInt(prefix + ".last", 0);
  // If the last report read was 36 and the kill fell between storing round 37 and reporting it,
  // last is 37 and still correct; 35 would mean a finished set was lost.
  EXPECT_TRUE(last == finished || last == finished + 1) << prefix << " last " << last;
}

TEST(SqlitePreferenceStore, AKillAtAnyMomentKeepsEveryFinishedSet) {
  TempFolder folder;
  const std::string file = (folder / "profile.db").string();
  // The seed is random on each run and shown with a failure, so the same round counts and delays
  // can be drawn again, though process timing will still differ.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<int> finished;
  for (int round = 0; round < 6; ++round) {
    const std::string prefix = "kill" + std::to_string(round);
    Writer w = startWriter(file, prefix, 0);
    ASSERT_TRUE(w.reports) << "cannot start " << PREFERENCE_CRASH_WRITER;
    // Let it finish a random number of rounds, then kill it a random few microseconds later:
    // anywhere inside a set, a commit or between two sets.
    const int rounds = std::uniform_int_distribution<int>(1, 60)(random);
    int last = 0;
    for (int r = 0; r < rounds; ++r) {
      const int report = nextReport(w.reports);
      ASSERT_NE(report, 0) << "writer ended early";
      last = report;
    }
    usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    kill(w.pid, SIGKILL);
    // Reports that were already in the pipe also count as finished.
    for (int report; (report = nextReport(w.reports)) != 0;) last = report;
    fclose(w.reports);
    int status = 0;
    // Waiting reaps the child and ensures its locks on the file are gone before the store is
    // opened below.
    ASSERT_EQ(waitpid(w.pid, &status, 0), w.pid);
    // Confirms that the kill ended the writer; one that had exited or crashed by itself would not
    // test an interrupted write.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer failed: " << status;
    finished.push_back(last);

    RecordingLog log;
    auto store = SqlitePreferenceStore::open(file, log);
    ASSERT_TRUE(store) << "the store did not reopen after kill " << round;
    EXPECT_TRUE(store->checkIntegrity());
    // Rounds from earlier kills are checked again too: after the third kill, kill0, kill1 and
    // kill2 must all still be complete, so recovery may not lose older data.
    for (int k = 0; k <= round; ++k) expectRoundsStored(*store, "kill" + std::to_string(k), finished[k]);
  }
}

TEST(SqlitePreferenceStore, TwoGameProcessesShareOneFile) {
  TempFolder folder;
  const std::string file = (folder / "profile.db").string();
  constexpr int kRounds = 150;
  // Both writers start before either is read, so that their transactions can compete for the write
  // lock.
  Writer a = startWriter(file, "first", kRounds);
  Writer b = startWriter(file, "second", kRounds);
  ASSERT_TRUE(a.reports && b.reports);
  for (Writer* w : {&a, &b}) {
    // Reading one writer to its end cannot stall the other: 150 reports of the form "i\n" take 18
    // + 270 + 204 = 492 bytes, which fit in the pipe's buffer.
    while (nextReport(w->reports) != 0) {
    }
    fclose(w->reports);
    int status = 0;
    ASSERT_EQ(waitpid(w->pid, &status, 0), w->pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  }
  RecordingLog log;
  auto store = SqlitePreferenceStore::open(file, log);
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->checkIntegrity());
  expectRoundsStored(*store, "first", kRounds);
  expectRoundsStored(*store, "second", kRounds);
}

TEST(FakePreferenceStore, RecordsWritesAndRefusesOnDemand) {
  FakePreferenceStore store;
  store.setInt("totalCoins", 60);
  store.refuseWrites(true);
  store.setInt("totalCoins", 80);
  store.deleteKey("totalCoins");
  EXPECT_EQ(store.getInt("totalCoins", 0), 60);
  // Refused calls are recorded as well: the accepted 60, the refused 80 and the refused delete
  // make three, while the stored value stays 60.
  ASSERT_EQ(store.writes().size(), 3u);
  EXPECT_TRUE(store.writes()[1].refused);
  EXPECT_EQ(store.writesTo("totalCoins"), 3);
}

}  // namespace
}  // namespace quorvalle
