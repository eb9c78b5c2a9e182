// LettersResult: what follows a letters round once the clock stops — the scoring of the word
// (letters_scoring.h), the result panel's texts, the progress stored, the totals and the level
// panel, the great job with its share offer, the dictionary challenge's offer, the badges and
// coins, and the level check. Against a live opponent only the answer is sent. Owned by the letters
// scene, bound from its bind() with the scene's shared parts, which outlive it. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "community/round_posts.h"
#include "core/shared_state.h"
#include "engine/script.h"
#include "rounds/common/match_exchange.h"
#include "rounds/common/result_share.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_rewards.h"
#include "rounds/common/round_score_panel.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/letters/dictionary_challenge.h"
#include "rounds/letters/letters_scoring.h"
#include "rounds/letters/word_definitions.h"
#include "rounds/letters/word_search.h"

namespace quorvalle::letters {

// The scene's parts the result shows itself on.
struct LettersResultParts {
  rounds::RoundScorePanel& scores;
  rounds::LevelPanel& levels;
  rounds::RoundNotices& notices;
  rounds::RoundRewards& rewards;
  rounds::ResultButtons& results;
  WordDefinitions& definitions;
  engine::SceneObject& showLetters;
  rounds::ResultShare& share;
  DictionaryChallenge& challenge;
  rounds::MatchExchange& exchange;
};

class LettersResult {
 public:
  void bind(engine::Script& owner, community::RoundPosts& posts, LettersResultParts parts);

  // Scores the round: `word` the player's word ("" for none), `search` the device's final
  // search, `tiles` the round's letters (for a result post).
  void score(const std::string& word, const LettersSearchResult& search, std::vector<std::string> tiles);
  // The level check scoring found, shown once (the coin family calls it after its count-up).
  void checkLevels();
  // Forgets the last round, for the next.
  void reset();

  // The player's scored word and the device's word, once scored ("" before).
  const std::string& answer() const { return answer_; }
  const std::string& deviceWord() const { return deviceWord_; }
  community::RoundAnswer roundAnswer() const;

 private:
  core::SharedState& state() const;
  core::PlayMode mode() const;  // the letters round's
  void recordTotals(const LettersRoundOutcome& outcome, const LettersProgress& before);
  void displayGreatJob(const LettersRoundOutcome& outcome);
  void checkForBadges(const LettersRoundOutcome& outcome);

  std::optional<LettersResultParts> parts_;
  engine::Script* owner_ = nullptr;
  community::RoundPosts* posts_ = nullptr;
  std::vector<std::string> tiles_;
  std::string answer_;
  std::string deviceWord_;  // `bestWordSoFar`: the device's answer after scoring
  std::optional<LevelCheck> pendingLevel_;
  double dpercentage_ = 0;
};

}  // namespace quorvalle::letters
