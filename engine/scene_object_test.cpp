#include "engine/scene_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/hit_test.h"
#include "engine/scene.h"
#include "engine/testing/engine_fixture.h"

namespace quorvalle::engine {
namespace {

using testing::ProbeDevice;

TEST(ListContainer, RowsCarryTheirNameStackAndMayClearTheirOwnList) {
  ProbeDevice p;
  p.driver->frames(1);
  ASSERT_EQ(p.driver->press("rowsButton"), "");
  auto* rows = p.driver->find("rows")->get<ListContainer>();
  ASSERT_EQ(rows->object().children().size(), 3u);
  EXPECT_FALSE(p.driver->find("rowTemplate"));  // templates are never on screen
  const Rect r0 = rows->object().children()[0]->worldRect();
  const Rect r1 = rows->object().children()[1]->worldRect();
  EXPECT_EQ(r1.y - r0.y, 110);  // row height + spacing
  EXPECT_EQ(p.driver->text("1/rowLabel"), std::nullopt);  // "scene/object" names a scene
  EXPECT_EQ(rows->object().children()[1]->findInChildren("rowLabel")->get<Text>()->string, "row 1");

  // Tapping the second row's button: its handler sees the row's name, then clears the list.
  auto* button = rows->object().children()[1]->findInChildren("rowButton");
  EXPECT_EQ(tapAt(*p.device, button->worldRect().centre()), TapResult::kPressed);
  EXPECT_EQ(p.events->events.back(), "probe:row 1");
  EXPECT_TRUE(rows->object().children().empty());
  p.driver->frames(1);  // the retired rows are freed at the frame's end
}

// The rows' layout is kept between questions; every change that moves rows must be seen.
TEST(ListContainer, RowsMoveWhenRowsAreAddedHiddenShownOrResizedAndOnlyOverlappingRowsAreVisible) {
  ProbeDevice p;
  p.driver->frames(1);
  auto* rows = p.driver->find("rows")->get<ListContainer>();  // 400 high, rows 100 + 10 spacing
  auto& kids = rows->object().children();
  for (int i = 0; i < 10; ++i) rows->instantiate("rowTemplate");
  const float top = rows->object().worldRect().y;
  auto rowY = [&](size_t i) { return kids[i]->worldRect().y - top; };
  EXPECT_EQ(rowY(9), 990);
  EXPECT_EQ(rows->contentHeight(), 1090);
  auto visible = [&] {
    const auto r = rows->visibleRows();
    return std::pair{r.first, r.last};
  };
  EXPECT_EQ(visible(), (std::pair<size_t, size_t>{0, 4}));  // 0..400: rows 0-3 (row 3 from 330)

  kids[1]->setActive(false);  // a hidden row takes no room
  EXPECT_EQ(rowY(2), 110);
  EXPECT_EQ(rows->contentHeight(), 980);
  kids[1]->setActive(true);
  EXPECT_EQ(rowY(2), 220);

  rows->scrollBy(215);  // 215..615: row 1 ends at 210, row 5 starts at 550
  EXPECT_EQ(visible(), (std::pair<size_t, size_t>{2, 6}));
  EXPECT_EQ(rowY(2), 5);
  rows->scrollBy(10000);  // clamped to the content
  EXPECT_EQ(rows->scroll, 690);
  EXPECT_EQ(visible(), (std::pair<size_t, size_t>{6, 10}));

  kids[0]->rect.h = 300;  // a script's new height moves the rest from the next frame
  p.driver->frames(1);
  EXPECT_EQ(rowY(9) + rows->scroll, 1190);
  rows->instantiate("rowTemplate");  // added at the end, after the layout was made
  EXPECT_EQ(rowY(10) + rows->scroll, 1300);
  rows->destroyChildren();
  EXPECT_EQ(visible(), (std::pair<size_t, size_t>{0, 0}));
  EXPECT_EQ(rows->contentHeight(), 0);
  p.driver->frames(1);
}

// Animators are reached through their scene, not by walking the objects: the copies in a list's
// rows must run, the template they came from and the rows a cleared list retired must not.
TEST(Animator, RowsCopiedFromATemplateAnimateAndTheTemplateAndClearedRowsDoNot) {
  ProbeDevice p;
  p.driver->frames(1);
  auto* rows = p.driver->find("rows")->get<ListContainer>();
  Scene& scene = rows->object().scene();
  auto spin = std::make_unique<SceneObject>(scene, ObjectKind::kRow, "spinRow");
  spin->rect = {0, 0, 1080, 100};
  Animator& templateSpin = spin->add<Animator>();
  AnimationState state;
  state.name = "spin";
  state.length = 10;
  templateSpin.states["spin"] = state;
  templateSpin.defaultState = "spin";
  templateSpin.play("spin");
  rows->templates.push_back(std::move(spin));

  Animator* first = rows->instantiate("spinRow").get<Animator>();
  Animator* second = rows->instantiate("spinRow").get<Animator>();
  p.driver->advance(2);
  EXPECT_NEAR(first->stateTime(), 2, 0.05);
  EXPECT_NEAR(second->stateTime(), 2, 0.05);
  EXPECT_EQ(templateSpin.stateTime(), 0);

  rows->destroyChildren();  // retired now, freed at the frame's end
  rows->instantiate("spinRow");
  p.driver->advance(1);
  EXPECT_NEAR(rows->object().children()[0]->get<Animator>()->stateTime(), 1, 0.05);
}

TEST(Animator, DisableKeepsOrResetsItsStateAndOnlyRunsWhileActiveAndEnabled) {
  ProbeDevice p;
  p.driver->frames(1);
  auto* clock = p.driver->find("clock");
  auto* anim = clock->get<Animator>();
  ASSERT_TRUE(anim->isPlaying());
  p.driver->advance(3);
  const float t = anim->stateTime();
  EXPECT_NEAR(t, 3, 0.05);
  anim->setEnabled(false);  // keepstate=true: the clock pauses where it is
  p.driver->advance(2);
  EXPECT_FALSE(anim->isActiveAndEnabled());
  EXPECT_EQ(anim->stateTime(), t);
  anim->setEnabled(true);
  clock->setActive(false);  // inactive objects do not animate either
  p.driver->advance(1);
  EXPECT_EQ(anim->stateTime(), t);
  clock->setActive(true);
  EXPECT_NEAR(anim->pose().alpha, 1 - t / 30, 1e-4);

  anim->keepStateOnDisable = false;
  anim->setEnabled(false);
  EXPECT_EQ(anim->stateTime(), 0);
  EXPECT_FALSE(anim->isPlaying());
  anim->setEnabled(true);  // back to the default state from its start
  EXPECT_TRUE(anim->isPlaying());
  anim->play("spin");
  p.driver->advance(31);
  EXPECT_FALSE(anim->isPlaying());  // a state that does not loop ends
}

TEST(Animator, ALoopMuchShorterThanAFrameWrapsInOneStep) {
  // A looping state of a tiny length hung the game: each frame subtracted the length from the
  // state's time until it was below it, and below float precision that never happens.
  ProbeDevice p(1, "");
  auto scene = buildScene(*p.device, parseSceneFile("scene tiny\n"
                                                    "image dot rect=0,0,10,10\n"
                                                    "  animator default=blink\n"
                                                    "    state blink length=1e-30 loop=true fade=0,1\n",
                                                    "tiny.scene"));
  auto* anim = scene->find("dot")->get<Animator>();
  ASSERT_TRUE(anim->isPlaying());
  anim->advance(1.f / 60);
  anim->advance(1e30f);
  EXPECT_GE(anim->stateTime(), 0.f);
  EXPECT_LT(anim->stateTime(), 1e-30f);
  EXPECT_TRUE(anim->isPlaying());

  // A long loop keeps its phase across many wraps.
  auto other = buildScene(*p.device, parseSceneFile("scene loop\n"
                                                    "image dot rect=0,0,10,10\n"
                                                    "  animator default=spin\n"
                                                    "    state spin length=2 loop=true\n",
                                                    "loop.scene"));
  auto* spin = other->find("dot")->get<Animator>();
  spin->advance(7.5f);
  EXPECT_NEAR(spin->stateTime(), 1.5f, 1e-5);
}

TEST(InputField, LimitCountsCharactersBackspaceRemovesWholeCharactersAndSubmitRuns) {
  ProbeDevice p;
  p.driver->frames(1);
  ASSERT_EQ(p.driver->type("nameField", "Zoë\x01 ünd Friends!!"), "");
  auto* field = p.driver->find("nameField")->get<InputField>();
  EXPECT_EQ(field->text, "Zoë ünd Friend");  // 14 characters, the control character dropped
  field->backspace();
  field->backspace();
  EXPECT_EQ(field->text, "Zoë ünd Frie");
  field->text = "ë";
  field->backspace();
  EXPECT_EQ(field->text, "");
  field->text = "Ann";
  ASSERT_EQ(p.driver->submit("nameField"), "");
  EXPECT_EQ(p.driver->text("counter"), "hello Ann");
  p.driver->find("nameField")->setActive(false);  // hiding a field takes its focus
  EXPECT_EQ(p.device->focusedField(), nullptr);
}

// A scene in phases: `board` in running only, `result` in results (hidden by its own state at
// first), `both` in both, `always` in every phase.
constexpr const char* kPhasedScene =
    "scene phased phases=choosing,running,results\n"
    "panel board rect=0,0,100,100 phases=running\n"
    "  input field rect=0,0,50,50\n"
    "  image clock rect=0,50,50,50\n"
    "    animator default=spin\n"
    "      state spin length=10\n"
    "panel result rect=0,0,100,100 dialog=true active=false phases=results\n"
    "text both rect=0,0,10,10 phases=running,results\n"
    "text always rect=0,0,10,10\n";

TEST(ScenePhases, AnObjectShowsInItsPhasesWhereItsOwnStateDecides) {
  ProbeDevice p;
  auto scene = buildScene(*p.device, parseSceneFile(kPhasedScene, "phased.scene"));
  EXPECT_THAT(scene->phases(), ::testing::ElementsAre("choosing", "running", "results"));
  auto shown = [&](const char* name) { return scene->find(name)->activeInHierarchy(); };
  struct Case {
    const char* phase;
    bool board, field, result, both, always;
  } cases[] = {
      {"choosing", false, false, false, false, true},  // the scene starts in its first phase
      {"running", true, true, false, true, true},
      {"results", false, false, false, true, true},  // result is in its phase, but hidden by its own state
      {"choosing", false, false, false, false, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(scene->setPhase(c.phase));
    EXPECT_EQ(scene->phase(), c.phase);
    EXPECT_EQ(shown("board"), c.board) << c.phase;
    EXPECT_EQ(shown("field"), c.field) << c.phase;  // a child shows with its phased parent
    EXPECT_EQ(shown("result"), c.result) << c.phase;
    EXPECT_EQ(shown("both"), c.both) << c.phase;
    EXPECT_EQ(shown("always"), c.always) << c.phase;
  }

  // Shown by a script outside its phase, the result waits for it; inside it, a script hides it.
  SceneObject& result = *scene->find("result");
  result.setActive(true);
  EXPECT_FALSE(result.activeSelf());
  EXPECT_TRUE(result.ownActive());
  const uint64_t before = result.shownStamp();
  scene->setPhase("results");
  EXPECT_TRUE(result.activeSelf());
  EXPECT_GT(result.shownStamp(), before);  // a dialog coming with its phase lies on top
  result.setActive(false);
  EXPECT_FALSE(result.activeSelf());
  scene->setPhase("running");
  scene->setPhase("results");
  EXPECT_FALSE(result.activeSelf());  // its own state is kept from one time of its phase to the next

  // Out of its phase the clock stands still, and a focused field loses its focus.
  scene->setPhase("running");
  auto* clock = scene->find("clock")->get<Animator>();
  clock->advance(1);
  scene->find("field")->get<InputField>()->focus();
  ASSERT_NE(p.device->focusedField(), nullptr);
  scene->setPhase("choosing");
  EXPECT_EQ(p.device->focusedField(), nullptr);
  clock->advance(1);
  EXPECT_FLOAT_EQ(clock->stateTime(), 1);
}

TEST(ScenePhases, PhaseNamesAreCheckedWhenTheSceneLoads) {
  ProbeDevice p;
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"scene s\ntext t rect=0,0,1,1 phases=running\n", "s.scene:2: phases= on an object of a scene whose scene line names no phases"},
      {"scene s phases=a,b\ntext t rect=0,0,1,1 phases=a,c\n", "s.scene:2: phase 'c' is not one the scene line names"},
      {"scene s phases=a,b\ntext t rect=0,0,1,1 phases=\n", "s.scene:2: phases= names no phase"},
      {"scene s phases=a,a\n", "s.scene:1: phase 'a' is named twice"},
      {"scene s phases=a\nlist l rect=0,0,1,1\n  row r rect=0,0,1,1\n    text t rect=0,0,1,1 phases=a\n",
       "s.scene:4: a row template shows with its list"},
  };
  for (const auto& c : cases) {
    try {
      buildScene(*p.device, parseSceneFile(c.text, "s.scene"));
      ADD_FAILURE() << "built: " << c.text;
    } catch (const SceneError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message)) << c.text;
    }
  }
}

TEST(AudioSource, CommandsReachTheDeviceSink) {
  ProbeDevice p;
  p.driver->frames(1);
  auto* tick = p.driver->find("clock")->get<AudioSource>();
  tick->play();
  tick->pause();
  EXPECT_FALSE(tick->isPlaying());
  tick->unPause();
  tick->setVolume(0);
  tick->playOneShot("pop");
  tick->stop();
  EXPECT_THAT(p.audio->events(), ::testing::ElementsAre("play clock tick", "pause clock tick", "unpause clock tick",
                                                        "volume clock 0", "oneshot clock pop", "stop clock tick"));
}

}  // namespace
}  // namespace quorvalle::engine
