/*
 * Runs FileLog against real files in a temporary folder and checks the lines, the rotation and the
 * file modes. A manual clock fixes the time stamp so that whole lines can be compared. The kError
 * minimum keeps the tests' debug and info lines off stderr while the file still gets them.
 */
#include "platform/file_log.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/test_support.h"

namespace quorvalle {
namespace {

TEST(FileLog, WritesOneStampedLinePerCallWithControlsEscaped) {
  testing::TempFolder folder;
  ManualClock clock(*parseUtcTime("2026-04-10T08:00:00Z"));
  const auto file = folder / "quorvalle.log";
  {
    FileLog log(file, clock, LogLevel::kError);
    EXPECT_TRUE(log.writesFile());
    log.debug("original link https://acceptinvite/AnnaGB");
    // Left raw, the two newlines in here would split this one call over three lines.
    log.info("reply {\n  \"a\": 1\r\n}\x1b[31m");
  }
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "2026-04-10T08:00:00Z debug: original link https://acceptinvite/AnnaGB");
  EXPECT_EQ(lines[1], "2026-04-10T08:00:00Z info: reply {\\n  \"a\": 1\\r\\n}\\x1b[31m");
}

TEST(FileLog, MovesALargeLogAsideAtStart) {
  testing::TempFolder folder;
  ManualClock clock(*parseUtcTime("2026-04-10"));
  const auto file = folder / "quorvalle.log";
  // One byte over the limit, the smallest size that the constructor moves aside; exactly
  // kRotateBytes would stay.
  std::ofstream(file) << std::string(FileLog::kRotateBytes + 1, 'x');
  FileLog log(file, clock, LogLevel::kError);
  log.info("fresh");
  EXPECT_EQ(std::filesystem::file_size(file.string() + ".1"), FileLog::kRotateBytes + 1);
  // The size is right while the log is still open, because write() hands each line straight to the
  // system without a buffer of its own.
  EXPECT_LT(std::filesystem::file_size(file), 100u);
}

TEST(FileLog, RotatesBySizeWhileTheGameRuns) {
  // The log was only moved aside at start: a flood of lines while the game ran grew it without
  // bound (20,000 handed-over links made 79 MB).
  testing::TempFolder folder;
  ManualClock clock(*parseUtcTime("2026-04-10"));
  const auto file = folder / "quorvalle.log";
  const auto older = folder / "quorvalle.log.1";
  FileLog log(file, clock, LogLevel::kError);
  const std::string line(1000, 'x');
  std::uintmax_t logged = 0;
  for (int i = 0; logged < 3 * FileLog::kRotateBytes; ++i) {
    log.info(line + std::to_string(i));
    // Forty stands for the stamp, level, number and newline, which really take 29 to 33 bytes, so
    // the count runs a little ahead of the file. The loop makes 12,099 lines and about 4,060 fit
    // in one file, so two rotations happen, the second replacing the older log of the first.
    logged += line.size() + 40;
  }
  log.info("the last line");
  EXPECT_LE(std::filesystem::file_size(file), FileLog::kRotateBytes);
  EXPECT_LE(std::filesystem::file_size(older), FileLog::kRotateBytes);
  EXPECT_GT(std::filesystem::file_size(older), FileLog::kRotateBytes / 2);
  std::ifstream in(file);
  std::string last;
  for (std::string l; std::getline(in, l);) last = l;
  EXPECT_EQ(last, "2026-04-10T00:00:00Z info: the last line");
  EXPECT_EQ(testing::modeOf(file), 0600u);
  EXPECT_EQ(testing::modeOf(older), 0600u);
}

TEST(FileLog, KeepsItsFilesPrivate) {
  // The log was created 0644, readable by every local user.
  testing::ScopedUmask usual(022);
  testing::TempFolder folder;
  ManualClock clock(*parseUtcTime("2026-04-10"));
  {
    FileLog log(folder / "new.log", clock, LogLevel::kError);
    log.info("a line");
  }
  EXPECT_EQ(testing::modeOf(folder / "new.log"), 0600u);
  // Files an older game left readable by others are narrowed.
  std::ofstream(folder / "old.log") << "before\n";
  std::ofstream(folder / "old.log.1") << "long before\n";
  std::filesystem::permissions(folder / "old.log", std::filesystem::perms(0644));
  std::filesystem::permissions(folder / "old.log.1", std::filesystem::perms(0644));
  // Opening narrows the current file, and the constructor narrows the .1 file separately, with no
  // rotation needed.
  FileLog log(folder / "old.log", clock, LogLevel::kError);
  log.info("after");
  EXPECT_EQ(testing::modeOf(folder / "old.log"), 0600u);
  EXPECT_EQ(testing::modeOf(folder / "old.log.1"), 0600u);
}

}  // namespace
}  // namespace quorvalle
