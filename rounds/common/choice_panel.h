// ChoicePanel: the step where the player chooses a round's tiles — the preset buttons (how many
// vowels, how many large numbers), `pickMyOwnButton`, and the two pick buttons that draw one tile
// of either kind while picking one's own. Used by the letters and numbers rounds; each round gives
// its preset and pick button names, and keeps what the picks draw. Owned by the scene, bound from
// its bind(); main thread only. The panel shows in the scene's choosing phase alone; inside it, it
// still shows and hides which of its buttons are offered.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script.h"
#include "vocabulary/game_kinds.h"

namespace quorvalle::rounds {

class MatchExchange;
class ResultButtons;

class ChoicePanel {
 public:
  // `presets`: the preset buttons' names; `pickA`, `pickB`: the two pick buttons (vowel and
  // consonant, large and small).
  void bind(engine::Binder& b, const std::vector<std::string_view>& presets, std::string_view pickA,
            std::string_view pickB);

  // The choice at a round's start: the presets, and pick my own where it is offered (`ownOffered`:
  // not in a live match); the pick buttons wait for pick my own.
  void showChoice(bool ownOffered);
  // Pick my own was pressed: the pick buttons replace the presets and pick my own.
  void startPicking();
  void showPicks(bool a, bool b);
  // Presses each preset whose tag `matches` (the daily challenge's preset).
  void pressPreset(const std::function<bool(const std::string& tag)>& matches);

  engine::SceneObject* pickMyOwn() const { return pickMyOwn_; }
  // The pick-my-own button, as the button a finished pick presses for the round's selection.
  engine::Button& pickMyOwnButton() const;

 private:
  std::vector<engine::SceneObject*> presets_;
  engine::SceneObject* pickMyOwn_ = nullptr;
  engine::SceneObject* pickA_ = nullptr;
  engine::SceneObject* pickB_ = nullptr;
};

// A live match's round opens without pick my own and without the buttons that leave it, and the
// match hears that the round started.
void openLiveRound(ChoicePanel& choice, ResultButtons& results, MatchExchange& exchange);

}  // namespace quorvalle::rounds
