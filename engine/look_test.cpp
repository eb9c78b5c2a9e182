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

}  // namespace
}  // namespace quorvalle::engine
