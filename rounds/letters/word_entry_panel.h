// WordEntryPanel: the letters round's buttons beside the tiles while a word is built — the words
// logged so far (`loggedWordN` under `loggedWords`, with `logWordButton`; at the end of a round
// with logged words the scene's picking phase shows `pleaseSelectWord`), and the `hint` the round
// offers (its `shuffleButton` shows while the round runs). The log's rules are LoggedWords (word_entry.h); paying for a hint or a shuffle stays
// with the scene. Owned by the letters scene, bound from its bind(); main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/script.h"
#include "rounds/letters/word_entry.h"

namespace quorvalle::letters {

class WordEntryPanel {
 public:
  void bind(engine::Binder& b);

  // Logs `word` on its button (the log shows with its first word); the log button goes once no
  // more words fit. Returns whether the word was logged.
  bool log(const std::string& word);
  // A logged word pressed at the end of the round: the log closes and empties. Nullopt for a
  // button without a word.
  std::optional<std::string> select(engine::Button& pressed);
  // The end of a round with logged words: the player picks one of them. The prompt says the time
  // is up only when the clock ran out (not when the player submitted with time left).
  void offerChoice(bool timeIsUp);
  int count() const { return logged_.count(); }
  // A new draw's log starts empty (its buttons are emptied by reset()).
  void forget() { logged_.clear(); }
  // The log, its buttons and its prompt back to their empty, hidden start.
  void reset();
  // The log button of a running round.
  void showLogButton(bool on);

  engine::SceneObject* hint() const { return hint_; }

 private:
  LoggedWords logged_;
  std::vector<engine::SceneObject*> buttons_;
  engine::SceneObject* loggedWords_ = nullptr;
  engine::SceneObject* logWordButton_ = nullptr;
  engine::Text* pleaseSelectWord_ = nullptr;
  engine::SceneObject* hint_ = nullptr;
};

}  // namespace quorvalle::letters
