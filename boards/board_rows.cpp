/*
 * Builds board rows from a list's template and sets the flag image, empty-list note and tab marker
 * that go with them. Nothing is remembered between calls, so noteWhenEmpty judges the rows as they
 * stand and has to run after they are added or changed.
 */
#include "boards/board_rows.h"

#include <string>

namespace quorvalle::boards {

void showFlag(engine::Image& flag, std::string_view region) {
  flag.enabled = !region.empty();
  flag.picture = region.empty() ? std::string() : "flag:" + std::string(region);
}

engine::SceneObject& addBoardRow(engine::ListContainer& list, std::string_view templateName, const BoardRow& row,
                                 std::string_view textName, std::string_view flagName) {
  engine::SceneObject& made = list.instantiate(templateName);
  // A row lacking the named object or its component is still returned, with that part left
  // unfilled.
  if (auto* o = made.findInChildren(textName))
    if (auto* t = o->get<engine::Text>()) t->string = row.text;
  if (auto* o = made.findInChildren(flagName))
    if (auto* img = o->get<engine::Image>()) showFlag(*img, row.region);
  return made;
}

void noteWhenEmpty(engine::ListContainer& list, engine::SceneObject& note) {
  bool showsText = false;
  for (const auto& row : list.object().children())
    engine::forEachObject(*row, [&](engine::SceneObject& o) {
      // Text on an inactive object does not count, so a hidden row cannot suppress the note.
      if (const auto* t = o.get<engine::Text>(); t && !t->string.empty() && o.activeInHierarchy()) showsText = true;
    });
  note.setActive(!showsText);
}

void markTab(std::span<engine::Image* const> tabs, size_t chosen, engine::SceneObject& marker) {
  for (size_t i = 0; i < tabs.size(); ++i) tabs[i]->colour = i == chosen ? kChosenTab : kOtherTab;
  // An index past the last tab leaves all tabs in the other colour and the marker unmoved.
  if (chosen >= tabs.size()) return;
  const engine::Rect& tab = tabs[chosen]->object().rect;
  marker.rect.x = tab.x;
  marker.rect.w = tab.w;
}

engine::Button* rowButton(engine::SceneObject& row) {
  engine::Button* found = nullptr;
  engine::forEachObject(row, [&](engine::SceneObject& o) {
    // The walk continues after a match, so this test keeps later buttons from replacing the first.
    if (!found) found = o.get<engine::Button>();
  });
  return found;
}

}  // namespace quorvalle::boards
