#include "engine/layout_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/hit_test.h"
#include "engine/testing/engine_fixture.h"
#include "engine/text_measure.h"

namespace quorvalle::engine {
namespace {

using testing::ProbeDevice;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every character as wide as half the text's size; lines as tall as its size.
class FixedWidthMeasure final : public TextMeasure {
 public:
  Fit fit(const Text& text, float boxWidth, float boxHeight) override {
    Fit f;
    f.size = text.size;
    f.width = float(text.string.size()) * text.size / 2;
    f.height = text.size;
    f.fits = f.width <= boxWidth && f.height <= boxHeight;
    return f;
  }
};

// Two pressable buttons over each other and a text too long for its box are found by name;
// buttons that only touch, a button inside another and buttons no tap can reach are not.
TEST(LayoutCheck, FindsOverlappingButtonsAndOverflowingTexts) {
  ProbeDevice p(1, "crowded");
  p.driver->frames(1);
  FixedWidthMeasure measure;
  EXPECT_THAT(layoutProblems(p.device->scenes(), &measure),
              ElementsAre("text crowded/long does not fit its box 300x60 (needs 1200x60 at size 60)",
                          "buttons crowded/small and crowded/exitCombo overlap"));
  EXPECT_THAT(layoutProblems(p.device->scenes(), nullptr),
              ElementsAre("buttons crowded/small and crowded/exitCombo overlap"));

  p.driver->find("exitCombo")->get<Button>()->enabled = false;  // no tap reaches it now
  p.driver->find("long")->get<Text>()->string = "Short";
  EXPECT_THAT(layoutProblems(p.device->scenes(), &measure), IsEmpty());
}

// Behind a shown dialog the buttons cannot be pressed, so they cannot be pressed by mistake.
TEST(LayoutCheck, ButtonsBehindADialogDoNotCount) {
  ProbeDevice p(1, "dialogs");
  p.driver->frames(1);
  ASSERT_EQ(p.driver->press("openPosted"), "");
  EXPECT_THAT(layoutProblems(p.device->scenes(), nullptr), IsEmpty());
  // The page's Posted button overlaps the dialog, but the dialog is modal: nothing to report.
  ASSERT_TRUE(topDialog(p.device->scenes()));
}

}  // namespace
}  // namespace quorvalle::engine
