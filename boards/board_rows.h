// Helpers the board scene scripts share: a flag image set from a region code, and a board row
// copied from a row template and filled. Main thread only, like the scenes they serve.
#pragma once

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

// The button a row made from a template carries (its first button, depth first); null when none.
engine::Button* rowButton(engine::SceneObject& row);

}  // namespace quorvalle::boards
