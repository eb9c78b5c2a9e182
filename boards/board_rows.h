// Helpers the board scene scripts share: a flag image set from a region code, and a board row
// copied from a row template and filled. Main thread only, like the scenes they serve.
#pragma once

#include <span>
#include <string_view>

#include "boards/board_lines.h"
#include "engine/scene_object.h"

namespace quorvalle::boards {

// Shows region `region`'s flag; "" switches the image off (nothing is drawn).
void showFlag(engine::Image& flag, std::string_view region);

// A row made from `templateName` under `list`: its text object `textName` shows `row.text`, its
// image `flagName` the row's flag. Returns the row.
engine::SceneObject& addBoardRow(engine::ListContainer& list, std::string_view templateName, const BoardRow& row,
                                 std::string_view textName, std::string_view flagName);

// Shows `note`, the list's "nothing here yet" label, exactly when no shown row of the list shows a
// text: an empty list, or one of blank placeholder rows only, which keep their empty text.
void noteWhenEmpty(engine::ListContainer& list, engine::SceneObject& note);

// Marks tab `chosen` of `tabs` as the selected one: it takes the chosen colour, the others the
// other colour, and `marker` (a bar beside the tabs, under the same parent) moves under it.
void markTab(std::span<engine::Image* const> tabs, size_t chosen, engine::SceneObject& marker);
inline constexpr engine::Colour kChosenTab{0x2e, 0x86, 0xde, 255};
inline constexpr engine::Colour kOtherTab{0x57, 0x65, 0x74, 255};

// The button a row made from a template carries (its first button, depth first); null when none.
engine::Button* rowButton(engine::SceneObject& row);

}  // namespace quorvalle::boards
