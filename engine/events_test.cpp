#include "engine/events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/device.h"
#include "engine/scene.h"

namespace quorvalle::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the listeners saw, and which scenes take what they are offered.
struct Seen {
  std::vector<std::string> lines;
  std::map<std::string, bool, std::less<>> takes;  // by scene; absent: takes
};

// Handles "gone" then "paired", noting each offer with the number of updates its script had.
class Listener final : public Script {
 public:
  void bind(Binder& b) override {
    for (const char* event : {"gone", "paired"})
      b.event(event, [this, event] {
        auto& seen = device().get<Seen>();
        seen.lines.push_back(scene().name() + " " + event + " after " + std::to_string(updates_));
        auto it = seen.takes.find(scene().name());
        return it == seen.takes.end() || it->second;
      });
  }
  void update(float) override { ++updates_; }

 private:
  int updates_ = 0;
};

class Quiet final : public Script {
 public:
  void bind(Binder&) override {}
};

struct EventDevice {
  EventDevice() {
    dir = std::filesystem::temp_directory_path() /
          ("quorvalle-events-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir / "scenes");
    for (const char* name : {"below", "above"})
      std::ofstream(dir / "scenes" / (std::string(name) + ".scene"))
          << "scene " << name << " scripts=listener\n";
    std::ofstream(dir / "scenes" / "quiet.scene") << "scene quiet scripts=quiet\n";
    auto scripts = std::make_shared<ScriptRegistry>();
    scripts->add<Listener>("listener");
    scripts->add<Quiet>("quiet");
    DeviceSetup setup;
    setup.assetsDir = dir;
    setup.scripts = scripts;
    device = std::make_unique<Device>(std::move(setup));
    seen = &device->provide(std::make_unique<Seen>());
  }
  ~EventDevice() {
    device.reset();
    std::filesystem::remove_all(dir);
  }
  Events& events() { return device->events(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) device->frame(0.1);
  }

  std::filesystem::path dir;
  std::unique_ptr<Device> device;
  Seen* seen = nullptr;
};

TEST(Events, APendingEventReachesItsHandlersBeforeTheirScriptsUpdateInLoadAndDeclarationOrder) {
  EventDevice d;
  ASSERT_TRUE(d.device->boot("below"));
  d.device->scenes().load("above", LoadMode::kAdditive);
  d.frames(2);  // both scenes start; nothing pending, nothing offered
  EXPECT_THAT(d.seen->lines, IsEmpty());

  // Raised between frames: offered in the next frame, before that frame's update, the scene
  // loaded first first, and within a script in the order it declared them (not raised).
  d.events().raise("paired");
  d.events().raise("gone");
  d.events().raise("paired");  // once pending, raising again changes nothing
  d.seen->takes["below"] = false;
  d.frames(1);
  EXPECT_THAT(d.seen->lines, ElementsAre("below gone after 2", "below paired after 2",
                                         "above gone after 1", "above paired after 1"));
  EXPECT_FALSE(d.events().pending("paired") || d.events().pending("gone"));
  d.frames(1);
  EXPECT_EQ(d.seen->lines.size(), 4u);  // taken: offered once
}

TEST(Events, AnEventNoSceneTakesWaitsForOneThatDoesAndAWithdrawnOneForNone) {
  EventDevice d;
  ASSERT_TRUE(d.device->boot("quiet"));
  d.events().raise("gone");
  d.frames(3);
  EXPECT_TRUE(d.events().pending("gone"));  // no handler here

  d.device->scenes().load("below");
  d.seen->takes["below"] = false;
  d.frames(3);  // loaded at the end of the first, started and offered in the second
  EXPECT_THAT(d.seen->lines, ElementsAre("below gone after 0", "below gone after 1"));
  EXPECT_TRUE(d.events().pending("gone"));  // declined: offered again each frame

  d.events().withdraw("gone");
  d.frames(1);
  EXPECT_EQ(d.seen->lines.size(), 2u);
}

}  // namespace
}  // namespace quorvalle::engine
