#include "engine/scene_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/hit_test.h"
#include "engine/testing/engine_fixture.h"

namespace quorvalle::engine {
namespace {

using testing::ProbeDevice;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(SceneManager, LoadAskedForDuringAFrameHappensAtItsEnd) {
  ProbeDevice p;
  p.driver->frames(1);
  p.events->events.clear();
  ASSERT_EQ(p.driver->press("otherButton"), "");
  // The handler ran on after asking, and the old scene is still the one loaded.
  EXPECT_THAT(p.events->events, ElementsAre("probe:asked for other"));
  EXPECT_THAT(p.driver->loadedScenes(), ElementsAre("probe"));
  p.driver->frames(1);
  EXPECT_THAT(p.driver->loadedScenes(), ElementsAre("other"));
  // The old scene is destroyed before the new one wakes; the new one starts in the next frame.
  EXPECT_THAT(p.events->events, ElementsAre("probe:asked for other", "probe:destroy", "other:awake"));
  p.driver->frames(1);
  EXPECT_EQ(p.events->events.back(), "other:start");
}

TEST(SceneManager, SwitchByButtonTagAndBack) {
  ProbeDevice p;
  p.driver->frames(1);
  EXPECT_EQ(p.driver->tag("switchButton"), "other");
  ASSERT_EQ(p.driver->press("switchButton"), "");
  p.driver->frames(1);
  EXPECT_THAT(p.driver->loadedScenes(), ElementsAre("other"));
  ASSERT_EQ(p.driver->press("backButton"), "");
  p.driver->frames(1);
  EXPECT_THAT(p.driver->loadedScenes(), ElementsAre("probe"));
}

TEST(SceneManager, AdditiveLoadOnTopAndUnloadLeavesTheMainScene) {
  ProbeDevice p;
  p.driver->frames(1);
  ASSERT_EQ(p.driver->press("overlayButton"), "");
  p.driver->frames(1);
  EXPECT_THAT(p.driver->loadedScenes(), ElementsAre("probe", "overlay"));
  // The overlay's veil covers the probe's buttons: a tap at the count button reaches nothing.
  auto* count = p.driver->find("countButton");
  EXPECT_EQ(tapAt(*p.device, count->worldRect().centre()), TapResult::kBlocked);
  EXPECT_EQ(p.probe()->presses, 0);
  // A second additive load of the same scene is refused and logged.
  p.device->scenes().load("overlay", LoadMode::kAdditive);
  p.driver->frames(1);
  EXPECT_TRUE(p.log->contains("already loaded", LogLevel::kError));
  ASSERT_EQ(p.driver->press("closeButton"), "");
  p.driver->frames(1);
  EXPECT_THAT(p.driver->loadedScenes(), ElementsAre("probe"));
  EXPECT_THAT(p.events->events, ::testing::Contains("overlay:destroy"));
  EXPECT_EQ(tapAt(*p.device, count->worldRect().centre()), TapResult::kPressed);
}

TEST(SceneManager, UnknownSceneIsLoggedAndTheCurrentSceneRunsOn) {
  ProbeDevice p;
  p.driver->frames(1);
  for (const char* name : {"nowhere", "../probe", "probe/../../etc", ""}) {
    p.device->scenes().load(name);
    p.driver->frames(2);
    EXPECT_THAT(p.driver->loadedScenes(), ElementsAre("probe")) << name;
  }
  // A scene that is not made yet is a note, not an error: the log was full of errors for it.
  EXPECT_TRUE(p.log->contains("there is no scene named 'nowhere'", LogLevel::kInfo));
  EXPECT_FALSE(p.log->contains("there is no scene named 'nowhere'", LogLevel::kWarning));
  const int before = p.probe()->updates;
  p.driver->frames(3);
  EXPECT_EQ(p.probe()->updates, before + 3);
}

TEST(SceneManager, MissingHandlerOrObjectFailsTheLoadWithClearMessages) {
  ProbeDevice p;
  p.driver->frames(1);
  p.device->scenes().load("broken");
  p.driver->frames(1);
  EXPECT_THAT(p.driver->loadedScenes(), ElementsAre("probe"));
  const auto lines = p.log->lines();
  ASSERT_FALSE(lines.empty());
  const std::string& msg = lines.back().text;
  EXPECT_THAT(msg, HasSubstr("broken.scene:4: button nowhere calls 'noSuchHandler', which no script of this scene declares"));
  EXPECT_THAT(msg, HasSubstr("script probe needs an object named 'counter', which the scene does not have"));
  EXPECT_THAT(msg, HasSubstr("script probe needs an object named 'rows'"));
}

TEST(SceneManager, AStateLengthMustBeAPositiveFiniteNumber) {
  // A state of infinite or not-a-number length was accepted, and a looping one then never
  // settled on a time.
  ProbeDevice p(1, "");
  for (const char* length : {"0", "-1", "nan", "inf", "-inf", "1e300", "x"}) {
    const std::string text = std::string("scene bad\nimage dot rect=0,0,10,10\n  animator default=s\n    state s length=") +
                             length + " loop=true\n";
    try {
      buildScene(*p.device, parseSceneFile(text, "bad.scene"));
      ADD_FAILURE() << "length=" << length << " was accepted";
    } catch (const SceneError& e) {
      EXPECT_THAT(e.what(), HasSubstr("bad.scene:4: ")) << length;
    }
  }
  EXPECT_NO_THROW(buildScene(*p.device, parseSceneFile(
                                            "scene ok\nimage dot rect=0,0,10,10\n  animator default=s\n"
                                            "    state s length=0.25 loop=true\n",
                                            "ok.scene")));
}

TEST(SceneManager, AnUnknownDefaultStateFailsTheLoadWithItsLine) {
  // An animator whose default state it does not have was reported, then played anyway: the
  // engine's check for an unknown state aborted the game instead of failing the load.
  ProbeDevice p(1, "");
  try {
    buildScene(*p.device, parseSceneFile("scene bad\nimage dot rect=0,0,10,10\n  animator default=nosuch\n"
                                         "    state blink length=1\n",
                                         "bad.scene"));
    ADD_FAILURE() << "an unknown default state was accepted";
  } catch (const SceneError& e) {
    EXPECT_THAT(e.what(), HasSubstr("bad.scene:3: default state 'nosuch' is not one of this animator's states"));
  }
}

TEST(SceneManager, SharedFragmentsComeFromTheScenesCommonFolderAndTheirMistakesNameBothFiles) {
  ProbeDevice p(1, "");
  const SceneFile& file = p.device->scenes().sceneFile("fragments");
  ASSERT_EQ(file.header.children.size(), 2u);
  EXPECT_EQ(file.header.children[0].children.at(0).name, "notice");
  EXPECT_EQ(file.header.children[0].children.at(0).children.at(0).name, "noticeText");
  EXPECT_EQ(file.header.children[1].name, "after");
  EXPECT_NO_THROW(buildScene(*p.device, file));
  try {
    buildScene(*p.device, p.device->scenes().sceneFile("broken_fragment"));
    ADD_FAILURE() << "a fragment with an unknown attribute built";
  } catch (const SceneError& e) {
    EXPECT_THAT(e.what(), HasSubstr("misspelt.fragment:2 (included at "));
    EXPECT_THAT(e.what(), HasSubstr("broken_fragment.scene:4)"));
    EXPECT_THAT(e.what(), HasSubstr("colur"));
  }
}

TEST(SceneManager, EveryTestSceneBuilds) {
  ProbeDevice p(1, "");
  for (auto& entry : std::filesystem::directory_iterator(testing::testAssetsDir() / "scenes")) {
    if (entry.path().extension() != ".scene") continue;
    const auto name = entry.path().stem().string();
    if (name.starts_with("broken")) continue;
    EXPECT_NO_THROW(buildScene(*p.device, p.device->scenes().sceneFile(name))) << name;
  }
}

}  // namespace
}  // namespace quorvalle::engine
