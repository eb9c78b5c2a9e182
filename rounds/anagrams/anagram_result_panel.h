// AnagramResultPanel: the result of a conundrum or word mix round — the answer word, your answer
// and the device's (`you`, `device`), both totals (`yourscore`, `devicescore`), the percentage
// and the answer area (`answerArea`, with the animator that plays a solved word). Owned by the
// anagram round's scene, bound from its bind(); main thread only.
#pragma once

#include <string>

#include "core/shared_state.h"
#include "engine/script.h"

namespace quorvalle::anagrams {

class AnagramResultPanel {
 public:
  void bind(engine::Binder& b);

  // The answer word, both answers, both totals and the percentage, for this round's results: the
  // panel shows in the results phase alone, and is shown afresh at each as some results take parts
  // of it away (a live result its percentage, a solved word its answer text).
  void show();
  // The answer area, its animator off with it (a new round).
  void hideAnswers();
  // The round's word and your answer, shown first.
  void showAnswer(const std::string& word, const std::string& yourLabel);
  // A live match's result: each player's name over their game total, no percentage and no
  // `boards` button.
  void showLiveResult(const core::SharedState& s, engine::SceneObject& boards);
  void showTotals(std::string your, std::string device, std::string percentage);
  // The win effect: the answer row is switched off and on, which replays its solved animation.
  void greatJob();

  engine::Text& answerWord() const { return *answerWord_; }
  engine::Text& you() const { return *you_; }
  engine::Text& device() const { return *device_; }
  engine::Text& yourScore() const { return *yourScore_; }
  engine::Text& deviceScore() const { return *deviceScore_; }
  engine::Text& percentage() const { return *percentage_; }
  engine::SceneObject& answers() const { return *answers_; }

 private:
  engine::SceneObject* answers_ = nullptr;
  engine::Animator* answersAnimator_ = nullptr;
  engine::Text* answerWord_ = nullptr;
  engine::Text* you_ = nullptr;
  engine::Text* device_ = nullptr;
  engine::Text* yourScore_ = nullptr;
  engine::Text* deviceScore_ = nullptr;
  engine::Text* percentage_ = nullptr;
};

}  // namespace quorvalle::anagrams
