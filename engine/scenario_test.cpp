/*
 * Runs scenario scripts, most of them written inline as strings, through runScenario and checks
 * the passed, line and message of the ScenarioResult. Scripts meant to pass carry their own checks
 * as expect steps; scripts meant to fail sit in tables beside the line or text the runner must
 * give. Devices come from plainDeviceFactory, which two tests wrap to record the options each
 * device is made with. Tests of includes and configuration files work in a temporary folder that
 * is removed afterwards. One test holds the README to the runner's own rows of steps and
 * conditions.
 */
#include "engine/scenario.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/testing/engine_fixture.h"

namespace quorvalle::engine {
namespace {

// The script is the string itself. The path supplies the "probe.scenario:N:" place that many
// expected messages spell out, so changing it here breaks them.
ScenarioResult run(const std::string& script) {
  return runScenario(script, "probe.scenario", plainDeviceFactory(testing::probeRegistry()),
                     testing::testAssetsDir());
}

TEST(Scenario, PlaysStepsAndChecksWhatIsOnScreen) {
  // Both devices last through the whole script: alice reaches other, bob is then made and starts
  // probe, and the last two lines go back to alice, who must still be in other. That would fail if
  // the devices shared a current scene. The quoted "Bo b" also checks that a space inside quotes
  // does not split a word, both when typed and when expected.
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
    // Looked for anywhere in the message, so a case may leave out the place in front and rely on
    // line for it.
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
    // The rest of each script is in order, so a refusal can only come from the number.
    // 18446744073709551616 is 2^64, one more than a 64-bit unsigned seed can hold, and the passing
    // run at the end uses 2^64 - 1, so the two together fix the limit from both sides.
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


// A folder of scripts: a scenario in play/ and named scripts in include/ one folder above it.
class IncludedScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvalle-include-XXXXXX").string();
    // mkdtemp writes the final name over the XXXXXX in place, so it needs the writable
    // tmpl.data(), and tmpl names the real folder only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    std::filesystem::create_directories(root_ / "play");
    write("include/probe/count-twice.steps", "# two presses\npress countButton\n\npress countButton\n");
    write("include/probe/started.steps", "device a\nstart probe\ninclude probe/count-twice\n");
    write("include/probe/wrong.steps", "include probe/count-twice\nexpect text counter \"5\"\n");
    write("include/loop/a.steps", "include loop/b\n");
    write("include/loop/b.steps", "include loop/a\n");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // Makes the parent folders first, because ofstream creates none. The stream is a temporary that
  // closes at the end of its statement, so the text is written out before a script is run against
  // it.
  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name) << text;
  }
  // x.scenario is never written: its text is passed in, and the path tells the runner which folder
  // to look from. That folder is play/, so include/ has to be found one level up.
  ScenarioResult play(const std::string& script) {
    const auto path = (root_ / "play" / "x.scenario").string();
    return runScenario(script, path, plainDeviceFactory(testing::probeRegistry()), testing::testAssetsDir());
  }
  std::filesystem::path root_;
};

// An included script plays as if its steps stood in place of the include line, includes inside it too.
TEST_F(IncludedScripts, PlayTheirStepsInPlace) {
  // The counter proves that the steps ran on the scenario's own device: started brings it to 2
  // through the include nested in it, and the second include adds 2 more for 4.
  auto r = play("include probe/started\nexpect text counter \"2\"\ninclude probe/count-twice\nexpect text counter \"4\"\n");
  EXPECT_TRUE(r.passed) << r.message;
}

// A failing step inside an include fails the scenario's include line and says where inside it.
TEST_F(IncludedScripts, NameTheFailingLineInsideThem) {
  const std::string at = (root_ / "play" / "x.scenario").string() + ":";
  struct Case {
    const char* script;
    int line;
    std::string message;
  } cases[] = {
      {"include probe/started\n\ninclude probe/wrong\n", 3,
       at + "3: in include probe/wrong at line 2: expected text counter 5, but text of counter is \"4\""},
      {"include probe/count-twice\n", 1, at + "1: in include probe/count-twice at line 2: no device yet"},
      {"include loop/a\n", 1, at + "1: in include loop/a at line 1: in include loop/b at line 1: include loop/a includes itself"},
      {"include probe/none\n", 1, at + "1: no include/probe/none.steps beside or above"},
      {"include ../include/probe/started\n", 1, at + "1: include needs a name"},
      {"include /probe/started\n", 1, at + "1: include needs a name"},
      {"include probe//started\n", 1, at + "1: include needs a name"},
      {"include Probe/Started\n", 1, at + "1: include needs a name"},
      {"include probe/started probe/wrong\n", 1, at + "1: usage: include NAME"},
  };
  // Names that climb with .., start with a slash, hold an empty part or use capitals must be
  // refused as names, not with the "beside or above" message that a well-formed name without a
  // file gets.
  for (const auto& c : cases) {
    auto r = play(c.script);
    EXPECT_FALSE(r.passed) << c.script;
    EXPECT_EQ(r.line, c.line) << c.script;
    // Compares the start of the message, so the runner may add words after the expected text but
    // none before it.
    EXPECT_EQ(r.message.substr(0, c.message.size()), c.message) << r.message;
  }
}

// A device's configuration is found as an include is, in config/ beside the script or above it,
// wherever the runner was started; a device step of an included script looks from that script's
// folder. `opener=none` is the one opener a device may be given.
TEST_F(IncludedScripts, ADevicesConfigurationAndOpenerAreTheScriptsToGive) {
  // walk.toml lies in a folder next to play/ and include/, so the scenario and the included script
  // each have to go up one level to find it.
  write("config/walk.toml", "[online]\noffline = true\n");
  write("include/offline-device.steps", "device b config=walk\n");
  std::vector<ScenarioDeviceOptions> made;
  const ScenarioDeviceFactory plain = plainDeviceFactory(testing::probeRegistry());
  // Notes the options and then makes the device as usual, so the scripts really run while made
  // shows what the runner asked for. The refused scripts further down use the same recorder, so
  // any device they made would be counted too.
  const ScenarioDeviceFactory recording = [&](const ScenarioDeviceOptions& o) {
    made.push_back(o);
    return plain(o);
  };
  const auto path = (root_ / "play" / "x.scenario").string();
  const ScenarioResult r = runScenario("device a config=walk opener=none\ninclude offline-device\ndevice c\n", path,
                                       recording, testing::testAssetsDir());
  ASSERT_TRUE(r.passed) << r.message;
  // ASSERT rather than EXPECT, because the lines below index made and would read past its end if
  // there were fewer devices.
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0].configFile, root_ / "config" / "walk.toml");
  EXPECT_TRUE(made[0].noOpener);
  EXPECT_EQ(made[1].configFile, root_ / "config" / "walk.toml");
  // opener=none holds for the one device step that gives it; the device made by the include does
  // not take it over.
  EXPECT_FALSE(made[1].noOpener);
  EXPECT_TRUE(made[2].configFile.empty()) << "the game's own";

  const std::string at = path + ":1: ";
  struct Case {
    const char* script;
    std::string message;
  } cases[] = {
      {"device a config=elsewhere\n", at + "no config/elsewhere.toml beside or above " + path},
      {"device a config=../config/walk\n", at + "config= needs a name"},
      {"device a config=/etc/walk\n", at + "config= needs a name"},
      {"device a opener=xdg-open\n", at + "opener= takes none"},
  };
  for (const auto& c : cases) {
    const ScenarioResult refused = runScenario(c.script, path, recording, testing::testAssetsDir());
    EXPECT_FALSE(refused.passed) << c.script;
    EXPECT_EQ(refused.message.substr(0, c.message.size()), c.message) << refused.message;
  }
  // Still the three devices of the first script, so each refusal came before the factory was
  // called.
  EXPECT_EQ(made.size(), 3u) << "no refused device was made";
}


// A step or condition given too few or too many words, or an option it does not take, is refused
// with its forms.
// A relative data= folder lay where the runner was started, so a second run of a scenario began
// from the profile the first had left there (the sound switches came up already off).
TEST(Scenario, ARelativeDataFolderIsTheRunsOwnAndSharedByItsDevices) {
  // Filled in the order of making: entries 0 and 1 are ann and annAgain of the first run, 2 and 3
  // the same pair in the second.
  std::vector<std::filesystem::path> seen;
  const ScenarioDeviceFactory plain = plainDeviceFactory(testing::probeRegistry());
  const ScenarioDeviceFactory recording = [&](const ScenarioDeviceOptions& o) {
    seen.push_back(o.dataDir);
    return plain(o);
  };
  const std::string script = "device ann data=shared-data\ndevice annAgain data=shared-data\n";
  for (int run = 0; run < 2; ++run) {
    const ScenarioResult r = runScenario(script, "probe.scenario", recording, testing::testAssetsDir());
    ASSERT_TRUE(r.passed) << r.message;
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], seen[1]) << "the devices of one run share the folder";
  EXPECT_EQ(seen[2], seen[3]);
  EXPECT_NE(seen[0], seen[2]) << "each run has its own";
  // The script gives a relative name, so an absolute path shows that the runner placed the folder
  // itself. The next two checks rely on both runs being over: the folder must be gone, and no
  // shared-data may lie in the working directory.
  EXPECT_TRUE(seen[0].is_absolute());
  EXPECT_FALSE(std::filesystem::exists(seen[0])) << "removed with the run's other folders";
  EXPECT_FALSE(std::filesystem::exists("shared-data"));

  // A name with .. in it would point out of the run's own folder, so the step is refused instead
  // of followed.
  const ScenarioResult out = runScenario("device ann data=../elsewhere\n", "probe.scenario", recording,
                                         testing::testAssetsDir());
  EXPECT_FALSE(out.passed);
  EXPECT_NE(out.message.find("no .. in it"), std::string::npos) << out.message;
}

TEST(Scenario, WrongWordsAreRefusedWithTheForms) {
  // Each message is compared from its first character, so the place and the usage line are both
  // held to. frames 2 limit=3 fails although wait-until takes a limit: options are checked for
  // each step by itself. The dancing case quotes only the first two names of the printed list, so
  // a condition added further on does not disturb it.
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"device a\nstart probe\npress\n", "probe.scenario:3: usage: press OBJECT"},
      {"device a\nstart probe\npress a b\n", "probe.scenario:3: usage: press OBJECT"},
      {"device a\nstart probe\nkey\n", "probe.scenario:3: usage: key NAME | key CHARACTERS"},
      {"device a\nstart probe\nframes 2 limit=3\n", "probe.scenario:3: usage: frames N [dt=SECONDS]"},
      {"device a\nstart probe\nset-pref k number 3\n", "probe.scenario:3: usage: set-pref KEY int|text VALUE"},
      {"device a\nstart probe\nexpect text counter\n", "probe.scenario:3: usage: text OBJECT \"value\""},
      {"device a\nstart probe\nwait-until visible\n", "probe.scenario:3: usage: visible OBJECT"},
      {"device a\nstart probe\nexpect dancing x\n", "probe.scenario:3: unknown condition 'dancing' (analytics, animator,"},
  };
  for (const auto& c : cases) {
    auto r = run(c.script);
    EXPECT_FALSE(r.passed) << c.script;
    EXPECT_EQ(r.message.substr(0, std::string(c.message).size()), c.message) << r.message;
  }
}

// The README's tables of steps and conditions are the runner's own rows, word for word: a step the
// runner learns or a form it changes shows in the README, and the README promises nothing it lacks.
TEST(ScenarioLanguage, TheReadmeTablesAreTheRunnersRows) {
  // The assets folder lies two levels below the folder of the README, hence the two parent_path()
  // calls.
  const auto readme = testing::testAssetsDir().parent_path().parent_path() / "README.md";
  std::ifstream in(readme);
  ASSERT_TRUE(in) << readme;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Heading and rows are searched for as one piece of text, so a row that is reworded, left out or
  // moved in the README fails the test, and the failure prints the table to paste in.
  const std::string steps = "| step | meaning |\n|---|---|\n" + markdownRows(scenarioSteps()) + "\n";
  const std::string conditions = "| condition | holds when |\n|---|---|\n" + markdownRows(scenarioConditions()) + "\n";
  EXPECT_NE(text.find(steps), std::string::npos) << "the README's steps should read:\n" << steps;
  EXPECT_NE(text.find(conditions), std::string::npos) << "the README's conditions should read:\n" << conditions;
}
}  // namespace
}  // namespace quorvalle::engine

namespace quorvalle::engine {
namespace {

// Like run, but with runner options given by the test.
ScenarioResult runWith(const std::string& script, const ScenarioOptions& options) {
  return runScenario(script, "probe.scenario", plainDeviceFactory(testing::probeRegistry()), testing::testAssetsDir(),
                     options);
}

TEST(Scenario, ChecksWhatCanBePressedHeardAndAnimated) {
  // Conditions are tried both ways around a step or a wait, so one that held all the time would be
  // caught: spin is playing before the 2.5 seconds and stopped after them, and n7 can be pressed
  // at first but not 1.1 seconds later. Pressing ask puts tileA out of reach, and Escape must
  // leave askDialog hidden.
  auto r = run(
      "device a\n"
      "start crowded\n"
      "frames 1\n"
      "expect pressable small\n"
      "expect not-pressable lockedOver\n"
      "expect not-pressable hiddenOver\n"
      "expect labelcolour small #ffffff\n"
      "expect text-contains fine \"well\"\n"
      "press chimeButton\n"
      "expect sound pop\n"
      "expect animator spinner spin playing\n"
      "wait 2.5\n"
      "expect animator spinner spin stopped\n"
      "device b\n"
      "start keys\n"
      "key 25\n"
      "expect not-pressable n25\n"
      "key 7\n"
      "expect pressable n7\n"
      "wait 1.1\n"
      "expect not-pressable n7\n"
      "press ask\n"
      "expect not-pressable tileA\n"
      "key Escape\n"
      "expect hidden askDialog\n");
  EXPECT_TRUE(r.passed) << r.message;
}

TEST(Scenario, NewConditionsSayWhatTheyFound) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"device a\nstart crowded\nexpect pressable lockedOver\n", "button 'lockedOver' is not interactable"},
      {"device a\nstart dialogs\npress openPosted\nexpect pressable pageButton\n",
       "button 'pageButton' lies outside the dialog posted shown on top"},
      {"device a\nstart crowded\nexpect labelcolour small #000000\n", "label colour of small is #ffffff"},
      {"device a\nstart crowded\nexpect text-contains fine \"bad\"\n", "text of fine is \"Fits well\""},
      {"device a\nstart crowded\nexpect sound pop\n", "no sound was played"},
      {"device a\nstart crowded\nexpect animator fine spin\n", "fine has no animator"},
      {"device a\nstart crowded\nexpect animator spinner spin stopped\n", "in state spin, playing"},
      {"device a\nstart crowded\nexpect state totalCoins 3\n", "offers no readings"},
      {"device a\nstart crowded\ncheck layout sideways\n", "usage: check layout on|off"},
  };
  // A failed condition has to say what it found, such as the colour, the text or the reason a
  // button is barred, and not merely that it failed. The last case is a malformed step, which
  // answers with its usage.
  for (const auto& c : cases) {
    auto r = run(c.script);
    EXPECT_FALSE(r.passed) << c.script;
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
  }
}

// The layout checks run after every step once turned on, and name the step after which the
// layout went wrong; a runner option turns them on for every scenario, or only reports.
TEST(Scenario, LayoutChecksFailTheStepAfterWhichTheLayoutIsWrong) {
  const std::string crowdedLater =
      "device a\n"
      "start dialogs\n"
      "press openPosted\n"
      "device b\n"
      "start crowded\n"
      "frames 2\n";
  // Without the checks the same script passes, so the failures below come from the checks alone.
  EXPECT_TRUE(run(crowdedLater).passed);

  auto on = run("check layout on\n" + crowdedLater);
  EXPECT_FALSE(on.passed);
  EXPECT_EQ(on.message, "probe.scenario:6: layout: device b: buttons crowded/small and crowded/exitCombo overlap");
  EXPECT_TRUE(run("check layout on\ncheck layout off\n" + crowdedLater).passed);

  ScenarioOptions always;
  always.checkLayout = true;
  EXPECT_EQ(runWith(crowdedLater, always).line, 5);

  std::vector<std::string> reported;
  always.reportLayout = [&](const std::string& where, const std::string& problem) {
    reported.push_back(where + ": " + problem);
  };
  EXPECT_TRUE(runWith(crowdedLater, always).passed);
  EXPECT_EQ(reported,
            (std::vector<std::string>{"probe.scenario:5: device b: buttons crowded/small and crowded/exitCombo overlap"}));
}

}  // namespace
}  // namespace quorvalle::engine
