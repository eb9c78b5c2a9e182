/*
 * Feeds argument lists to the command-line parser and compares the resulting options, or the exact
 * error text, with what is expected. Accepted command lines go through parsed(), which unwraps the
 * result; rejected ones call parseDesktopOptions directly and read the message. The environment is
 * a map held in a lambda, so the expected folders do not depend on the machine running the tests.
 * The last test stands apart and covers the log's level filter.
 */
#include "app/desktop_options.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvalle::app {
namespace {

// The lambda owns the map, so a returned pointer stays good as long as the GetEnv it came from. A
// name not in the map gives null, as getenv does for an unset variable.
GetEnv environment(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

const GetEnv kHome = environment({{"HOME", "/home/quinn"}});

// A rejected command line is recorded as a failure without stopping the test; the caller then goes
// on with default options.
DesktopOptions parsed(std::vector<std::string> args, const GetEnv& env = kHome) {
  auto r = parseDesktopOptions(args, env, "/src/assets");
  if (auto* e = std::get_if<std::string>(&r)) ADD_FAILURE() << *e;
  return std::holds_alternative<DesktopOptions>(r) ? std::get<DesktopOptions>(r) : DesktopOptions{};
}

TEST(DesktopOptions, DefaultsBootTheMenuInAWindowWithTheEmbeddedDatabase) {
  const auto o = parsed({});
  EXPECT_EQ(o.scene, "menu");
  EXPECT_EQ(o.assetsDir, "/src/assets");
  EXPECT_EQ(o.dataDir, "/home/quinn/.local/share/quorvalle");
  EXPECT_FALSE(o.configFile);
  EXPECT_FALSE(o.database.redis);
  EXPECT_FALSE(o.screenshot);
}

TEST(DesktopOptions, EveryOptionIsKept) {
  const auto o = parsed({"--scene", "gallery", "--assets", "tests/assets", "--data-dir", "/tmp/q",
                         "--config", "q.toml", "--db", "redis://127.0.0.1:6390", "--screenshot",
                         "out.png", "--frames", "30"});
  EXPECT_EQ(o.scene, "gallery");
  EXPECT_EQ(o.assetsDir, "tests/assets");
  EXPECT_EQ(o.dataDir, "/tmp/q");
  EXPECT_EQ(o.configFile, "q.toml");
  EXPECT_TRUE(o.database.redis);
  EXPECT_EQ(o.database.host, "127.0.0.1");
  EXPECT_EQ(o.database.port, 6390);
  EXPECT_FALSE(o.database.tls);
  EXPECT_EQ(o.screenshot, "out.png");
  EXPECT_EQ(o.frames, 30);
  const auto tls = parsed({"--db", "rediss://redis.example.org:6380"});
  EXPECT_TRUE(tls.database.redis && tls.database.tls);
  EXPECT_EQ(tls.database.host, "redis.example.org");
  EXPECT_EQ(tls.database.port, 6380);
  // A service address is kept whole, scheme included, and redis stays false; a list of servers is
  // not split here either.
  const auto service = parsed({"--db", "qvs://play.example.org:443"});
  EXPECT_FALSE(service.database.redis);
  EXPECT_EQ(service.database.service, "qvs://play.example.org:443");
  const auto processes = parsed({"--db", "qvs://127.0.0.1:8765,127.0.0.1:8766"});
  EXPECT_EQ(processes.database.service, "qvs://127.0.0.1:8765,127.0.0.1:8766");
}

TEST(DesktopOptions, TheDataFolderFollowsXdg) {
  EXPECT_EQ(defaultDataDir(environment({{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/q"}})),
            "/data/quorvalle");
  // A relative XDG_DATA_HOME is to be ignored.
  EXPECT_EQ(defaultDataDir(environment({{"XDG_DATA_HOME", "data"}, {"HOME", "/home/q"}})),
            "/home/q/.local/share/quorvalle");
  // With neither variable set the folder is empty, which the parser reports as an error unless
  // --data-dir is given.
  EXPECT_EQ(defaultDataDir(environment({})), "");
}

TEST(DesktopOptions, MistakesAreExplained) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--fullscreen"}, "unknown option --fullscreen"},
      {{"--scene"}, "--scene needs a value"},
      {{"--scene", "../secret"},
       "--scene wants a scene's name (letters, digits, _ and -), not ../secret"},
      {{"--db", "redis://host"}, "--db wants embedded, redis://HOST:PORT or qvs://HOST:PORT[,HOST:PORT...], not redis://host"},
      {{"--db", "redis://host:0"}, "--db wants embedded, redis://HOST:PORT or qvs://HOST:PORT[,HOST:PORT...], not redis://host:0"},
      {{"--db", "redis://:6379"}, "--db wants embedded, redis://HOST:PORT or qvs://HOST:PORT[,HOST:PORT...], not redis://:6379"},
      {{"--db", "redis://a/b:6379"},
       "--db wants embedded, redis://HOST:PORT or qvs://HOST:PORT[,HOST:PORT...], not redis://a/b:6379"},
      {{"--db", "sqlite"}, "--db wants embedded, redis://HOST:PORT or qvs://HOST:PORT[,HOST:PORT...], not sqlite"},
      {{"--screenshot", "a.png", "--frames", "0"},
       "--frames wants a whole number from 1 to 100000, not 0"},
      {{"--screenshot", "a.png", "--frames", "3x"},
       "--frames wants a whole number from 1 to 100000, not 3x"},
      {{"--frames", "3"}, "--frames goes with --screenshot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = parseDesktopOptions(c.args, kHome, "/src/assets");
    // Stops at the first case that is wrongly accepted, since std::get below would throw on the
    // other alternative.
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), c.message);
  }
  auto noHome = parseDesktopOptions({}, environment({}), "/src/assets");
  ASSERT_TRUE(std::holds_alternative<std::string>(noHome));
  EXPECT_EQ(std::get<std::string>(noHome),
            "no data folder: set HOME or XDG_DATA_HOME, or give --data-dir");
}

}  // namespace
}  // namespace quorvalle::app

#include "app/desktop_device.h"

namespace quorvalle::app {
namespace {

// A release build wrote the game's debug lines to its log and terminal.
TEST(DesktopLog, AReleaseBuildWritesNoDebugLines) {
  // The reference is taken before the move: ownership passes to the filter, while the recording
  // object stays where it is and can still be read.
  auto recording = std::make_unique<RecordingLog>();
  RecordingLog& lines = *recording;
  LevelFilterLog log(std::move(recording), LogLevel::kInfo);
  log.debug("HandleRewardedAdLoaded event received");
  log.info("region: using GB");
  log.error("cannot write");
  ASSERT_EQ(lines.lines().size(), 2u);
  EXPECT_EQ(lines.lines()[0].text, "region: using GB");
#ifdef NDEBUG
  EXPECT_EQ(desktopLogMinimum(), LogLevel::kInfo);
#else
  EXPECT_EQ(desktopLogMinimum(), LogLevel::kDebug);
#endif
}

}  // namespace
}  // namespace quorvalle::app
