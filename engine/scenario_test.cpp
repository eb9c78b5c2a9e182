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

TEST(Scenario, NumbersOutOfRangeAreErrorsOfTheirLine) {
  // Huge or non-finite numbers (seed=1e300, wait 1e300, limit=1e300) were converted to whole
  // numbers with undefined results instead of being refused.
  struct Case {
    const char* script;
    int line;
    const char* message;
  } cases[] = {
      {"device a seed=1e300\n", 1, "probe.scenario:1: seed must be a whole number"},
      {"device a seed=-1\n", 1, "probe.scenario:1: seed must be a whole number"},
      {"device a seed=18446744073709551616\n", 1, "probe.scenario:1: seed must be a whole number"},
      {"device a seed=1.5\n", 1, "probe.scenario:1: seed must be a whole number"},
      {"device a\nstart probe\nwait 1e300\n", 3, "probe.scenario:3: wait needs seconds"},
      {"device a\nstart probe\nwait nan\n", 3, "probe.scenario:3: wait needs seconds"},
      {"device a\nstart probe\nwait inf\n", 3, "probe.scenario:3: wait needs seconds"},
      {"device a\nstart probe\nwait-until scene other limit=1e300\n", 3, "probe.scenario:3: limit must be seconds"},
      {"device a\nstart probe\nwait-until scene other limit=nan\n", 3, "probe.scenario:3: limit must be seconds"},
      {"device a\nstart probe\nframes 1 dt=1e300\n", 3, "probe.scenario:3: dt must be"},
      {"device a\nstart probe\nframes 1 dt=nan\n", 3, "probe.scenario:3: dt must be"},
      {"device a\nstart probe\nframes 99999999999\n", 3, "probe.scenario:3: frames needs a count"},
      // A tiny frame time makes an ordinary wait more frames than a step can count.
      {"device a\nstart probe\nframes 1 dt=1e-300\nwait 1\n", 4, "probe.scenario:4: "},
      {"device a\nstart probe\nframes 1 dt=1e-300\nwait-until scene other limit=1\n", 4, "probe.scenario:4: "},
      {"device a\nstart probe\nset-pref coins int 1e300\n", 3, "probe.scenario:3: "},
  };
  for (const auto& c : cases) {
    auto r = run(c.script);
    EXPECT_FALSE(r.passed) << c.script;
    EXPECT_EQ(r.line, c.line) << c.script;
    EXPECT_NE(r.message.find(c.message), std::string::npos) << c.script << " -> " << r.message;
  }
  // The largest seed is still a seed.
  EXPECT_TRUE(run("device a seed=18446744073709551615\nstart probe\nframes 1\n").passed);
}

}  // namespace
}  // namespace quorvalle::engine
