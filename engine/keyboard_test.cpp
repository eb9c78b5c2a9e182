#include "engine/keyboard.h"

#include <gtest/gtest.h>

#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/testing/engine_fixture.h"

namespace quorvalle::engine {
namespace {

using testing::PanelsScript;
using testing::ProbeDevice;

struct Typing {
  const char* what;
  std::vector<std::string> keys;     // a key name, or characters typed
  double pauseAfter;                 // seconds of frames after the last key
  std::vector<std::string> pressed;  // in order
};

// What each key presses on the keyboard scene: only what a tap could press, the first free tile
// of a label, numbers spelled digit by digit, signs and named keys.
TEST(Keyboard, KeysPressWhatATapWould) {
  const Typing cases[] = {
      {"a letter presses the first free tile showing it, any case", {"a", "A", "a"}, 0,
       {"pressed tileA", "pressed tileA2"}},
      {"hidden and locked tiles are not pressed", {"e", "f"}, 2, {}},
      {"digits gather into a number", {"2", "5", "1", "0", "0"}, 0, {"pressed n25", "pressed n100"}},
      {"a number that begins a longer one waits for its pause", {"7"}, 1.2, {"pressed n7"}},
      {"or for the next digit", {"7", "5"}, 0, {"pressed n75"}},
      {"a sign ends the number before it", {"7", "+"}, 0, {"pressed n7", "pressed plus"}},
      {"a digit that cannot go on starts a new number", {"1", "2", "5"}, 0, {"pressed n1", "pressed n25"}},
      {"several characters on one button", {"*", "x"}, 0, {"pressed times", "pressed times"}},
      {"named keys", {"Backspace", "Return", "Escape"}, 0, {"pressed back", "pressed submit", "pressed menu"}},
      {"backspace takes back a digit that pressed nothing yet", {"7", "Backspace", "2", "5"}, 2, {"pressed n25"}},
      {"unknown characters and keys press nothing", {"q", "Tab", "?"}, 2, {}},
  };
  for (const auto& c : cases) {
    ProbeDevice p(1, "keys");
    p.driver->frames(1);
    for (const auto& k : c.keys) {
      p.driver->key(k);
      p.driver->frames(1);
    }
    p.driver->advance(c.pauseAfter);
    EXPECT_EQ(p.events->events, c.pressed) << c.what;
  }
}

// While a dialog is shown the keys reach only its buttons: Escape presses its cancel button, not
// the page's menu button, and the tiles beneath it take no letters.
TEST(Keyboard, ADialogTakesTheKeysWhileShown) {
  ProbeDevice p(1, "keys");
  p.driver->frames(1);
  ASSERT_EQ(p.driver->press("ask"), "");
  p.driver->key("a");
  p.driver->key("25");
  p.driver->key("Return");
  p.driver->key("Escape");
  p.driver->advance(2);
  EXPECT_EQ(p.events->events, (std::vector<std::string>{"pressed askYes", "pressed askCancel"}));
  p.events->events.clear();
  p.driver->key("Escape");  // the dialog is closed: the page's menu button again
  p.driver->key("a");
  EXPECT_EQ(p.events->events, (std::vector<std::string>{"pressed menu", "pressed tileA"}));
}

// The scene's script is asked about a typed character before the tiles, and about a named key
// only when no button lists it; while a dialog is shown it is asked about neither.
TEST(Keyboard, TheScriptTakesWhatTheButtonsLeaveOpen) {
  ProbeDevice p(1, "keys");
  p.driver->frames(1);
  auto* script = p.device->scenes().scenes().front()->script<PanelsScript>();
  ASSERT_NE(script, nullptr);
  script->takes = {"b", "Tab", "Escape"};
  p.driver->key("b");       // taken: tileB is not pressed
  p.driver->key("a");       // not taken: the tile
  p.driver->key("Tab");     // no button lists it
  p.driver->key("Escape");  // the menu button lists it
  EXPECT_EQ(p.events->events, (std::vector<std::string>{"took b", "pressed tileA", "took Tab", "pressed menu"}));
  p.events->events.clear();
  ASSERT_EQ(p.driver->press("ask"), "");
  p.driver->key("b");
  p.driver->key("Tab");
  EXPECT_TRUE(p.events->events.empty());
}

// A field with the focus takes the keys as typed text, and no button hears them.
TEST(Keyboard, TheFocusedFieldTakesTheKeysFirst) {
  ProbeDevice p;
  p.driver->frames(1);
  ASSERT_EQ(p.driver->type("nameField", "Qu"), "");
  p.driver->key("inx");
  p.driver->key("Backspace");
  p.driver->key("n");
  p.driver->key("Return");
  EXPECT_EQ(p.driver->text("counter"), "hello Quinn");
}

}  // namespace
}  // namespace quorvalle::engine
