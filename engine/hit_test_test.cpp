#include "engine/hit_test.h"

#include <gtest/gtest.h>

#include "engine/testing/engine_fixture.h"

namespace quorvalle::engine {
namespace {

using testing::ProbeDevice;

// A wheel turn or a drag over a list scrolls it — over its rows and over its empty part alike —
// but not through something lying on top of it.
TEST(HitTest, ListAtFindsTheListUnderThePointUnlessCovered) {
  ProbeDevice p;
  p.driver->frames(1);
  ASSERT_EQ(p.driver->press("rowsButton"), "");
  auto* rows = p.driver->find("rows")->get<ListContainer>();
  const Rect list = rows->object().worldRect();
  const Rect firstRow = rows->object().children().front()->worldRect();
  auto* rowButton = rows->object().children().front()->findInChildren("rowButton");

  EXPECT_EQ(listAt(p.device->scenes(), rowButton->worldRect().centre()), rows);
  EXPECT_EQ(listAt(p.device->scenes(), firstRow.centre()), rows);
  EXPECT_EQ(listAt(p.device->scenes(), {list.x + 10, list.y + list.h - 5}),
            rows);  // below the rows
  EXPECT_EQ(listAt(p.device->scenes(), p.driver->find("countButton")->worldRect().centre()),
            nullptr);

  ASSERT_EQ(p.driver->press("overlayButton"), "");
  p.driver->frames(1);
  EXPECT_EQ(listAt(p.device->scenes(), firstRow.centre()), nullptr);
}

// The per-frame walks (the keys' buttons, the shown dialogs) see a list's rows as the screen does:
// only the ones in its box, wherever it is scrolled.
TEST(HitTest, TheShownWalkVisitsOnlyTheRowsInView) {
  ProbeDevice p;
  p.driver->frames(1);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(p.driver->press("rowsButton"), "");  // 12 rows, 4 in view
  auto* rows = p.driver->find("rows")->get<ListContainer>();
  const auto& all = rows->object().children();
  auto visitedRows = [&] {
    std::vector<const SceneObject*> out;
    visitShown(rows->object(), [&](SceneObject& o) {
      if (o.parent() == &rows->object()) out.push_back(&o);
    });
    return out;
  };
  auto inView = [&] {
    const auto range = rows->visibleRows();
    std::vector<const SceneObject*> out;
    for (size_t i = range.first; i < range.last; ++i) out.push_back(all[i].get());
    return out;
  };
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(visitedRows(), inView());
  EXPECT_EQ(visitedRows().size(), 4u);
  EXPECT_EQ(visitedRows().front(), all.front().get());
  rows->scrollBy(1e6f);
  EXPECT_EQ(visitedRows(), inView());
  EXPECT_EQ(visitedRows().back(), all.back().get());
  EXPECT_NE(visitedRows().front(), all.front().get());
}

}  // namespace
}  // namespace quorvalle::engine

namespace quorvalle::engine {
namespace {

using testing::ProbeDevice;

Point centreOf(ProbeDevice& p, const char* name) {
  return p.driver->find(name)->worldRect().centre();
}

// A dialog let taps through to the buttons around it, and one opened from another (How to play
// from Posted games) opened under it.
TEST(Dialogs, APressOutsideTheTopDialogGoesNowhereAndTheLastShownIsOnTop) {
  ProbeDevice p(1, "dialogs");
  p.driver->frames(1);
  auto& events = p.events->events;
  ASSERT_EQ(tapAt(*p.device, centreOf(p, "pageButton")), TapResult::kPressed);
  EXPECT_EQ(topDialog(p.device->scenes()), nullptr);

  ASSERT_EQ(p.driver->press("openPosted"), "");
  EXPECT_EQ(topDialog(p.device->scenes())->name(), "posted");
  events.clear();
  // Outside the dialog: neither the page's button nor the empty page takes the tap.
  EXPECT_EQ(tapAt(*p.device, centreOf(p, "pageButton")), TapResult::kNothing);
  EXPECT_EQ(tapAt(*p.device, {1050, 1900}), TapResult::kNothing);
  EXPECT_NE(p.driver->press("pageButton").find("lies outside the dialog posted"),
            std::string::npos);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(pressable(p.device->scenes(), *p.driver->find("pageButton")));
  EXPECT_TRUE(pressable(p.device->scenes(), *p.driver->find("postedUnder")));

  // Help, earlier in the file, opened from Posted games lies above it: its OK takes a tap at its
  // place, and Posted games' buttons beneath it take none.
  ASSERT_EQ(p.driver->press("postedHelp"), "");
  auto dialogs = shownDialogs(p.device->scenes());
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0]->name(), "posted");
  EXPECT_EQ(dialogs[1]->name(), "help");
  ASSERT_TRUE(p.driver->find("help")->worldRect().contains(centreOf(p, "postedUnder")));
  EXPECT_EQ(tapAt(*p.device, centreOf(p, "postedUnder")), TapResult::kBlocked);  // help's panel
  EXPECT_EQ(tapAt(*p.device, centreOf(p, "postedHelp")), TapResult::kNothing);   // outside help
  EXPECT_EQ(tapAt(*p.device, centreOf(p, "helpOk")), TapResult::kPressed);
  EXPECT_EQ(events, (std::vector<std::string>{"pressed helpOk"}));
  EXPECT_EQ(topDialog(p.device->scenes())->name(), "posted");
  EXPECT_EQ(tapAt(*p.device, centreOf(p, "postedUnder")), TapResult::kPressed);

  // All closed, the page takes taps again.
  ASSERT_EQ(p.driver->press("postedHelp"), "");
  ASSERT_EQ(p.driver->press("helpOk"), "");
  ASSERT_EQ(p.driver->press("postedClose"), "");
  EXPECT_EQ(topDialog(p.device->scenes()), nullptr);
  EXPECT_EQ(tapAt(*p.device, centreOf(p, "pageButton")), TapResult::kPressed);
}

// A dialog asked for again while another lay over it (the name prompt under the share offer)
// stayed beneath, where nothing of it could be pressed: brought to the front, it lies on top; a
// plain show of a dialog already shown leaves the order as it is.
TEST(Dialogs, ADialogBroughtToTheFrontLiesOnTop) {
  ProbeDevice p(1, "dialogs");
  p.driver->frames(1);
  ASSERT_EQ(p.driver->press("openPosted"), "");
  ASSERT_EQ(p.driver->press("postedHelp"), "");
  SceneObject& posted = *p.driver->find("posted");
  posted.setActive(true);
  EXPECT_EQ(topDialog(p.device->scenes())->name(), "help");
  posted.bringToFront();
  EXPECT_EQ(topDialog(p.device->scenes())->name(), "posted");
  EXPECT_EQ(p.driver->press("postedUnder"), "");
  EXPECT_NE(p.driver->press("helpOk").find("lies outside the dialog posted"), std::string::npos);
  // A hidden one is shown by it.
  ASSERT_EQ(p.driver->press("postedClose"), "");
  p.driver->find("help")->setActive(false);
  posted.bringToFront();
  EXPECT_TRUE(posted.activeInHierarchy());
  EXPECT_EQ(topDialog(p.device->scenes())->name(), "posted");
}

}  // namespace
}  // namespace quorvalle::engine
