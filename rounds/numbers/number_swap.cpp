/*
 * Runs the swap panel from the moment it opens until a replacement number is pressed or it closes.
 * The numbers on offer are kept in offer_, whose indexes match the buttons in numbers_, so a
 * pressed button leads straight to its number. bind must come first, as the other steps use the
 * pointers it stores.
 */
#include "rounds/numbers/number_swap.h"

#include "engine/scene_object.h"
#include "rounds/common/round_board.h"

namespace quorvalle::numbers {

namespace {

using namespace rounds::board;

constexpr const char* kSwapInstruction = "Click on number to swap";
constexpr const char* kNoMoreLarge = "No more large numbers";

}  // namespace

void NumberSwap::bind(engine::Binder& b) {
  button_ = &b.object("hint");
  panel_ = &b.object("swappedNumbers");
  text_ = &b.text("swapText");
  for (int i = 0; i < kRoundNumbers; ++i) {
    numbers_[size_t(i)] = &b.object("swapNumber" + std::to_string(i));
    b.button("swapNumber" + std::to_string(i));
  }
}

void NumberSwap::open() {
  selected_ = true;
  text_->string = kSwapInstruction;
  show(text_, true);
  show(panel_, true);
}

void NumberSwap::chooseTile(int tile, int number, const NumberDraw& draw) {
  tile_ = tile;
  offer_ = swapOffer(number, draw);
  // Hides all buttons first, since the previous tile may have had a longer offer than this one.
  for (auto* b : numbers_) show(b, false);
  if (offer_.empty()) {
    text_->string = kNoMoreLarge;
    return;
  }
  show(text_, false);
  for (size_t i = 0; i < offer_.size() && i < numbers_.size(); ++i) {
    show(numbers_[i], true);
    setLabel(numbers_[i], std::to_string(offer_[i]));
  }
}

// Only reports the swap and changes no state, so the panel stays open until close is called.
std::optional<NumberSwap::Swap> NumberSwap::offered(const engine::Button& pressed) const {
  for (size_t i = 0; i < numbers_.size(); ++i)
    if (numbers_[i] == &pressed.object()) {
      if (i >= offer_.size() || tile_ < 0) return std::nullopt;
      return Swap{tile_, offer_[i]};
    }
  return std::nullopt;
}

void NumberSwap::close() {
  // Puts the prompt back, which chooseTile may have hidden or replaced.
  text_->string = kSwapInstruction;
  show(text_, true);
  selected_ = false;
  tile_ = -1;
  offer_.clear();
  for (auto* b : numbers_) show(b, false);
  show(panel_, false);
}

}  // namespace quorvalle::numbers
