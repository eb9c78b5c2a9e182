/*
 * Keeps the round's state in a few fields and redraws the whole board from them. Most methods
 * change the entry, the chosen word, the reveal count or the live flag and then call refresh(),
 * which writes every tile and slot anew, so nothing is read back from the scene. bind() has to
 * come first, since the other methods use the objects it finds.
 */
#include "rounds/letters/word_board.h"

#include "engine/scene_object.h"
#include "rounds/common/round_board.h"
#include "rounds/letters/letter_pools.h"

namespace quorvalle::letters {

using namespace rounds::board;

void WordBoard::bind(engine::Binder& b) {
  tiles_.bind(b, "place", kRoundLetters, "answer", kRoundLetters, "answerArea");
  place_ = &b.object("place");
  submit_ = &b.object("submit");
  backspace_ = &b.object("backspace");
  clear_ = &b.object("clear");
}

void WordBoard::prepare() {
  show(place_, true);
  for (auto* t : tiles_.tiles()) show(t, true);
  for (auto* a : tiles_.slots()) show(a, true);
  for (auto* o : {submit_, backspace_, clear_}) {
    setEnabled(o, true);
    setPressable(o, false);  // pressable once the ninth tile is revealed
  }
}

void WordBoard::put(const std::string& letters) {
  entry_.emplace(letters);
  chosen_.reset();
  revealed_ = 0;
  live_ = false;
  refresh();
}

void WordBoard::reveal(engine::Script& owner, std::function<void()> shown, std::function<void()> done) {
  // The count is stored before refresh(), which reads it, and shown() runs last, so the caller
  // meets a board already redrawn.
  tiles_.reveal(
      owner,
      [this, shown = std::move(shown)](int count) {
        tiles_.showAnswers(true);
        revealed_ = count;
        refresh();
        shown();
      },
      std::move(done));
}

// Redraws no tile itself: the available look follows with the next refresh(), such as the one in
// goLive().
void WordBoard::revealAll() {
  tiles_.showAnswers(true);
  revealed_ = kRoundLetters;
}

void WordBoard::enableButtons() {
  for (auto* o : {submit_, backspace_, clear_}) setPressable(o, true);
}

void WordBoard::goLive() {
  live_ = true;
  refresh();
}

// The entry and the chosen word are kept, so word() still answers after the round has stopped.
void WordBoard::stop() {
  tiles_.stopReveal();
  live_ = false;
  for (auto* o : {submit_, backspace_, clear_}) {
    setEnabled(o, false);
    setPressable(o, false);
  }
  show(place_, false);
  refresh();
}

void WordBoard::showLetters() {
  show(place_, true);
  for (auto* t : tiles_.tiles()) show(t, true);
  live_ = false;
  if (entry_) entry_->clear();
  chosen_.reset();
  revealed_ = kRoundLetters;
  refresh();
}

void WordBoard::reset() {
  tiles_.stopReveal();
  tiles_.showAnswers(false);
  // Without an entry refresh() blanks all tiles, and with no chosen word either, word() is empty
  // and the slots clear too.
  entry_.reset();
  chosen_.reset();
  revealed_ = 0;
  live_ = false;
  refresh();
  show(place_, false);
  for (auto* o : {submit_, backspace_, clear_}) setEnabled(o, true);
}

bool WordBoard::type(engine::Button& tile) {
  const auto i = tagIndex(tile.object(), kRoundLetters);
  if (!i || !entry_ || !live_) return false;
  if (!entry_->type(*i)) return false;
  refresh();
  return true;
}

void WordBoard::backspace() {
  if (entry_ && entry_->backspace()) refresh();
}

void WordBoard::clear() {
  if (entry_) entry_->clear();
  refresh();
}

void WordBoard::choose(std::string word) {
  chosen_ = std::move(word);
  refresh();
}

std::string WordBoard::word() const { return chosen_ ? *chosen_ : entry_ ? entry_->word() : std::string(); }

void WordBoard::showPlace(bool on) { show(place_, on); }

void WordBoard::refresh() {
  for (int i = 0; i < kRoundLetters; ++i) {
    if (!entry_ || i >= entry_->tiles()) {
      tiles_.setTile(i, "", false, false);
      continue;
    }
    const bool free = entry_->pressable(i);
    // The two flags differ: the available look needs a revealed tile, pressing needs a live round.
    // With revealed_ at 3 and live_ false, tiles 0 to 2 look available and none can be pressed.
    tiles_.setTile(i, std::string(1, entry_->tileLetters()[size_t(i)]), free && i < revealed_, live_ && free);
  }
  const std::string typed = word();
  // "CART" fills slots 0 to 3; slots 4 to 8 get nullopt, which removes letters left from a longer
  // word.
  for (int k = 0; k < kRoundLetters; ++k)
    tiles_.setSlot(k, size_t(k) < typed.size() ? std::optional<char>(typed[size_t(k)]) : std::nullopt);
}

}  // namespace quorvalle::letters
