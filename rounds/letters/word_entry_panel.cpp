/*
 * Keeps the buttons in step with the list of logged words: word i sits on button i. Words are
 * added and labelled one at a time, the filled buttons become pressable for the final choice, and
 * the chosen word is returned as list and labels are emptied. bind() must run first, since it
 * fills the pointers used here.
 */
#include "rounds/letters/word_entry_panel.h"

#include "engine/scene_object.h"
#include "rounds/common/round_board.h"

namespace quorvalle::letters {

using namespace rounds::board;

namespace {

constexpr const char* kTimeIsUpPick = "Time is up: pick one of your words";
constexpr const char* kPick = "Pick one of your words";

}  // namespace

void WordEntryPanel::bind(engine::Binder& b) {
  for (int i = 0; i < LoggedWords::kMost; ++i) {
    buttons_.push_back(&b.object("loggedWord" + std::to_string(i)));
    b.button("loggedWord" + std::to_string(i));
  }
  loggedWords_ = &b.object("loggedWords");
  logWordButton_ = &b.object("logWordButton");
  pleaseSelectWord_ = &b.text("pleaseSelectWord");
  hint_ = &b.object("hint");
}

bool WordEntryPanel::log(const std::string& word) {
  if (logged_.count() == 0) show(loggedWords_, true);
  if (!logged_.logword(word)) return false;
  // The new word is the last one: after the third, count() is 3 and buttons_[2] gets the label.
  const int i = logged_.count() - 1;
  setLabel(buttons_[size_t(i)], logged_.buttonText(i));
  // The sixth word hides the button, yet a seventh can still be logged from code.
  if (!logged_.logWordButtonShown()) show(logWordButton_, false);
  return true;
}

std::optional<std::string> WordEntryPanel::select(engine::Button& pressed) {
  const auto i = tagIndex(pressed.object(), logged_.count());
  if (!i) return std::nullopt;
  // Taken before clear() below empties the log.
  std::string word = logged_.word(*i);
  show(loggedWords_, false);
  for (auto* b : buttons_) {
    setLabel(b, "");
    setPressable(b, false);
  }
  logged_.clear();
  return word;
}

void WordEntryPanel::offerChoice(bool timeIsUp) {
  show(loggedWords_, true);
  pleaseSelectWord_->string = timeIsUp ? kTimeIsUpPick : kPick;
  for (int i = 0; i < logged_.count(); ++i) setPressable(buttons_[size_t(i)], true);
}

void WordEntryPanel::reset() {
  for (auto* b : buttons_) {
    setPressable(b, false);
    setLabel(b, "");
  }
  show(loggedWords_, false);
  logged_.clear();
}

void WordEntryPanel::showLogButton(bool on) { show(logWordButton_, on); }

}  // namespace quorvalle::letters
