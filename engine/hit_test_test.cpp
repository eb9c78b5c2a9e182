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

}  // namespace
}  // namespace quorvalle::engine
