/*
 * Drives FileAnalytics in temporary folders with a manual clock and a recording log, then checks
 * what it leaves behind: the JSON lines, the log entries and the file mode.
 */
#include "platform/analytics.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/json_reader.h"
#include "platform/testing/test_support.h"

namespace quorvalle {
namespace {

TEST(FileAnalytics, AppendsOneJsonLinePerEvent) {
  testing::TempFolder folder;
  ManualClock clock(*parseUtcTime("2026-04-10T12:34:56Z"));
  RecordingLog log;
  const auto file = folder / "analytics.jsonl";
  {
    // The inner scope ends this object's life and closes its stream, so the next one opens a file
    // that already holds a line.
    FileAnalytics analytics(file, clock, log);
    analytics.logSelectContent("letterspicked");
  }
  FileAnalytics again(file, clock, log);  // a later run appends
  // Moves the time from 12:34:56 to 12:34:57, which the second line must show.
  clock.advance(std::chrono::seconds(1));
  again.logSelectContent("posted Letter Games");
  again.logSelectContent("quote \" and\nbreak");

  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], R"({"time":"2026-04-10T12:34:56Z","event":"select_content","content":"letterspicked"})");
  // Parsing the line back checks the escaping as well: the raw newline in the third event must not
  // split it into two lines.
  auto second = JsonDocument::parse(lines[1]);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text({"content"}), "posted Letter Games");
  EXPECT_EQ(second->text({"time"}), "2026-04-10T12:34:57Z");
  EXPECT_EQ(JsonDocument::parse(lines[2])->text({"content"}), "quote \" and\nbreak");
  EXPECT_FALSE(log.contains("", LogLevel::kWarning));
}

TEST(FileAnalytics, AFileItCannotOpenIsReportedAndEventsDropped) {
  testing::TempFolder folder;
  ManualClock clock(*parseUtcTime("2026-04-10"));
  RecordingLog log;
  // The folder "missing" is not created, so opening the file in it fails.
  FileAnalytics analytics(folder / "missing" / "analytics.jsonl", clock, log);
  analytics.logSelectContent("freeplay");
  EXPECT_TRUE(log.contains("analytics: cannot open", LogLevel::kError));
}

TEST(FileAnalytics, KeepsItsFilePrivate) {
  // The analytics file was created 0644, readable by every local user.
  testing::ScopedUmask usual(022);
  testing::TempFolder folder;
  ManualClock clock(*parseUtcTime("2026-04-10"));
  RecordingLog log;
  // The temporary object is destroyed at the end of this statement, so the file is closed before
  // its mode is read.
  FileAnalytics(folder / "new.jsonl", clock, log).logSelectContent("freeplay");
  EXPECT_EQ(testing::modeOf(folder / "new.jsonl"), 0600u);
  std::ofstream(folder / "old.jsonl") << "{}\n";
  // Sets 0644 explicitly, so the test shows that an existing file is tightened too, not just a new
  // one.
  std::filesystem::permissions(folder / "old.jsonl", std::filesystem::perms(0644));
  FileAnalytics(folder / "old.jsonl", clock, log).logSelectContent("freeplay");
  EXPECT_EQ(testing::modeOf(folder / "old.jsonl"), 0600u);
}

}  // namespace
}  // namespace quorvalle
