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
  std::ofstream(file) << std::string(FileLog::kRotateBytes + 1, 'x');
  FileLog log(file, clock, LogLevel::kError);
  log.info("fresh");
  EXPECT_EQ(std::filesystem::file_size(file.string() + ".1"), FileLog::kRotateBytes + 1);
  EXPECT_LT(std::filesystem::file_size(file), 100u);
}

}  // namespace
}  // namespace quorvalle
