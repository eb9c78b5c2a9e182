#include "engine/look.h"

#include <gtest/gtest.h>

#include "engine/testing/engine_fixture.h"

namespace quorvalle::engine {
namespace {

using testing::ProbeDevice;

// The window redraws only when the look changes, so every change a player can see must change
// it — and a frame that changes nothing visible must not.
TEST(Look, ChangesWithWhatIsDrawnAndOnlyWithThat) {
  ProbeDevice p(1, "crowded");
  p.driver->frames(1);
  const auto& scenes = p.device->scenes();
  auto* spinner = p.driver->find("spinner")->get<Animator>();
  spinner->stopPlayback();
  const uint64_t still = lookOf(scenes);
  p.driver->frames(3);
  EXPECT_EQ(lookOf(scenes), still) << "an idle frame";

  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"a text", [&] { p.driver->find("fine")->get<Text>()->string = "Fits"; }},
      {"a text's colour", [&] { p.driver->find("fine")->get<Text>()->colour = {1, 2, 3, 255}; }},
      {"an object hidden", [&] { p.driver->find("small")->setActive(false); }},
      {"a hidden one shown", [&] { p.driver->find("hiddenOver")->setActive(true); }},
      {"moved", [&] { p.driver->find("touching")->rect.x += 1; }},
      {"a picture", [&] { p.driver->find("spinner")->get<Image>()->picture = "checker"; }},
      {"a button disabled", [&] { p.driver->find("inner")->get<Button>()->enabled = false; }},
      {"an animation playing", [&] {
         spinner->play("spin");
         p.driver->frames(6);
       }},
      {"a scene added", [&] {
         p.device->scenes().load("overlay", LoadMode::kAdditive);
         p.driver->frames(1);
       }},
  };
  uint64_t before = lookOf(scenes);
  for (auto& c : changes) {
    c.apply();
    const uint64_t after = lookOf(scenes);
    EXPECT_NE(after, before) << c.what;
    before = after;
  }
}

// A list's rows out of its box are not drawn: the look follows the rows in view (also when a row
// out of view moves them), not the rest of a board of thousands.
TEST(Look, FollowsTheRowsInAListsBox) {
  ProbeDevice p(1, "gallery");
  p.driver->frames(1);
  const auto& scenes = p.device->scenes();
  auto* list = p.driver->find("scores")->get<ListContainer>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->visibleRows().last, 4u) << "rows 0-3 in view, 4 and 5 below the box";

  struct Change {
    const char* what;
    std::function<void()> apply;
    bool seen;
  } changes[] = {
      {"a row below the box re-labelled", [&] { p.driver->find("rowText5")->get<Text>()->string = "6th"; }, false},
      {"a row in view re-labelled", [&] { p.driver->find("rowText2")->get<Text>()->string = "3rd"; }, true},
      {"a row in view re-coloured", [&] { p.driver->find("row0")->get<Image>()->colour = {1, 2, 3, 255}; }, true},
      {"the list scrolled past its first row", [&] { list->scrollBy(130); }, true},
      {"the row above the box re-labelled", [&] { p.driver->find("rowText0")->get<Text>()->string = "1st"; }, false},
      {"the row above the box hidden: the rows in view move up", [&] { p.driver->find("row0")->setActive(false); },
       true},
  };
  uint64_t before = lookOf(scenes);
  for (auto& c : changes) {
    c.apply();
    const uint64_t after = lookOf(scenes);
    EXPECT_EQ(after != before, c.seen) << c.what;
    before = after;
  }
}

}  // namespace
}  // namespace quorvalle::engine
