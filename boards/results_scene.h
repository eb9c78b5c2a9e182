// results: everyone's results of one game — a posted game, today's game of a letters or numbers
// daily challenge, or today's combo challenge, whichever the play mode names. It lays out the
// game's letters or numbers, waits until the player's own entry is in the cached game (the
// re-read of a posted game, the round's post of a challenge), then lists the rows once. Back goes
// to the menu after a challenge and to the posted-games table after a posted game. Main thread.
// It looks at the caches when it starts and each time the community has filled them (the event
// community::kCachesFilled).
//
//   waiting (tiles laid out, no rows) --own entry in the cache--> shown (rows built once)
#pragma once

#include <array>
#include <optional>
#include <string>

#include "community/nodes.h"
#include "community/records.h"
#include "engine/script.h"

namespace quorvalle::core {
struct SharedState;
}

namespace quorvalle::boards {

class ResultsScene final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void start() override;

  void populate();
  void back();

  bool playerAdded = false;

 private:
  // What the scene shows, from the play mode.
  enum class Mode { kNone, kPostedLetters, kPostedNumbers, kChallengeLetters, kChallengeNumbers, kCombo };
  struct Source {
    Mode mode = Mode::kNone;
    Challenge kind = Challenge::letters;
    bool advancedCombo = false;
  };
  Source source() const;
  core::SharedState& state() const;
  // The cached record shown, when there is one (posted games: found by the chosen game's id).
  const community::lettersModel* lettersRecord() const;
  const community::numbersModel* numbersRecord() const;
  bool ownEntryArrived() const;
  void showRowsOnceOwnEntryArrived();
  void showLetters(const std::optional<community::TextList>& letters);
  void showNumbers(const std::optional<community::TextList>& numbers, const std::string& targetPrefix);

  engine::Text* postedby_ = nullptr;
  engine::SceneObject* instructions_ = nullptr;
  engine::SceneObject* target_ = nullptr;
  engine::Text* targetText_ = nullptr;
  engine::SceneObject* lettersImage_ = nullptr;
  engine::SceneObject* numbersImage_ = nullptr;
  std::array<engine::Button*, 9> places_{};
  std::array<engine::Button*, 6> answers_{};
  engine::ListContainer* content_ = nullptr;
  engine::SceneObject* noResults_ = nullptr;  // shown while the list shows no line
};

}  // namespace quorvalle::boards
