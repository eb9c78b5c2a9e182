// WordDefinitions: after a letters round, the definition buttons beside your word and the
// device's (`yourDefinition`, `deviceDefinition`; the best word's, `bestDefinition`, shows with
// the review of the tiles), and the alert that shows a definition (`definitionAlert` with
// `definitionText`). Owned by the letters scene, bound
// from its bind(); main thread only.
#pragma once

#include <string>

#include "engine/script.h"
#include "words/word_lists.h"

namespace quorvalle::letters {

class WordDefinitions {
 public:
  void bind(engine::Binder& b);

  // Opens the definition of `word` from the player's lists. Returns false, and opens nothing,
  // for a word the lists do not define.
  bool open(const std::string& word, const words::WordLists& lists);
  void close();
  // Opens the alert with a notice of the round's own (the dictionary challenge's verdict).
  void showNotice(std::string text);
  void showYours(bool on);
  void showDevices(bool on);
  // The buttons and the alert hidden, for the next round.
  void hideAll();

 private:
  engine::SceneObject* device_ = nullptr;
  engine::SceneObject* yours_ = nullptr;
  engine::SceneObject* alert_ = nullptr;
  engine::Text* text_ = nullptr;
};

}  // namespace quorvalle::letters
