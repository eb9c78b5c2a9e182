// NumberSwap: the numbers round's swap — its button (`hint`), the panel (`swappedNumbers`) with
// its prompt (`swapText`) and the numbers offered (`swapNumberN`). Open, the player taps a tile,
// then one of the numbers offered for it (swapOffer, number_pools.h). Paying for the swap stays
// with the scene. Owned by the numbers scene, bound from its bind(); main thread only.
//
//   closed --open--> choosing a tile --chooseTile--> choosing a number --take / close--> closed
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/script.h"
#include "rounds/numbers/number_pools.h"

namespace quorvalle::numbers {

class NumberSwap {
 public:
  void bind(engine::Binder& b);

  void open();
  // The tile to swap, showing `number`: the numbers `draw` has left for it, or "No more large
  // numbers".
  void chooseTile(int tile, int number, const NumberDraw& draw);
  // A number offered was pressed: the tile and its new number; nullopt for a button without an
  // offer, or before a tile is chosen.
  struct Swap {
    int tile = 0;
    int number = 0;
  };
  std::optional<Swap> offered(const engine::Button& pressed) const;
  void close();
  // Whether the panel is open (a tile tap chooses the tile to swap).
  bool selected() const { return selected_; }

  engine::SceneObject* button() const { return button_; }
  engine::SceneObject* panel() const { return panel_; }

 private:
  engine::SceneObject* button_ = nullptr;
  engine::SceneObject* panel_ = nullptr;
  engine::Text* text_ = nullptr;
  std::array<engine::SceneObject*, kRoundNumbers> numbers_{};
  std::vector<int> offer_;
  int tile_ = -1;  // the tile chosen for the swap
  bool selected_ = false;
};

}  // namespace quorvalle::numbers
