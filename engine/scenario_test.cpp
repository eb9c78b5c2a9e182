#include "engine/scenario.h"

#include <gtest/gtest.h>

#include "engine/testing/engine_fixture.h"

namespace quorvalle::engine {
namespace {

ScenarioResult run(const std::string& script) {
  return runScenario(script, "probe.scenario", plainDeviceFactory(testing::probeRegistry()),
                     testing::testAssetsDir());
}

TEST(Scenario, PlaysStepsAndChecksWhatIsOnScreen) {
  auto r = run(
      "device alice time=2026-04-10T12:00:00Z seed=5\n"
      "set-pref displayname text \"Anon\"\n"
      "start probe\n"
      "frames 1\n"
      "press countButton\n"
      "expect text counter \"1\"\n"
      "expect hidden hiddenButton\n"
      "expect visible countButton\n"
      "expect colour countButton #ff8000\n"
      "expect picture flag flag:AU\n"
      "expect tag switchButton other\n"
      "type nameField \"Bo b\"\n"
      "submit nameField\n"
      "expect text counter \"hello Bo b\"\n"
      "expect pref displayname Anon\n"
      "press revealButton\n"
      "wait 1\n"
      "press switchButton\n"
      "wait-until scene other limit=1\n"
      "expect no-scene probe\n"
      "device bob\n"
      "start probe\n"
      "frames 2\n"
      "expect scene probe\n"
      "use alice\n"
      "expect scene other\n");
  EXPECT_TRUE(r.passed) << r.message;
}

TEST(Scenario, StopsAtTheFirstUnmetExpectationWithItsLine) {
  struct Case {
    const char* script;
    int line;
    const char* message;
  } cases[] = {
      {"device a\nstart probe\n# comment\n\nexpect text counter \"7\"\nexpect text counter \"0\"\n", 5,
       "probe.scenario:5: expected text counter 7, but text of counter is \"0\""},
      {"device a\nstart probe\npress hiddenButton\n", 3, "cannot press: button 'hiddenButton' is hidden"},
      {"device a\nstart probe\nwait-until visible hiddenButton limit=0.5\n", 3,
       "waited visible for 0.500000 s: hiddenButton is hidden"},
      {"device a\nstart nowhere\n", 2, "scene nowhere could not be loaded"},
      {"device a\nstart probe\nexpect pref coins 5\n", 3, "preference coins is not stored"},
      {"device a\nstart probe\ndance\n", 3, "unknown step 'dance'"},
      {"press x\n", 1, "no device yet"},
  };
  for (const auto& c : cases) {
    auto r = run(c.script);
    EXPECT_FALSE(r.passed) << c.script;
    EXPECT_EQ(r.line, c.line) << c.script;
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
  }
}

}  // namespace
}  // namespace quorvalle::engine
