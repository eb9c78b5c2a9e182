// DictionaryChallenge: the challenge button of the letters round (`challengeWord`, handler
// `GetData`). A round whose word is not in the player dictionary offers it; a press asks the
// online dictionary about the word (dictionary_lookup.h) and shows the verdict in the definition
// notice: a credited word scores for this round and joins the words to add (through the round's
// posts), a refused or unknown one costs 10 coins. The request runs on the HTTP client's
// thread; while it does, the round waits behind the `challengeWaiting` notice, and the reply is
// applied on the main thread.
//
//   offered --GetData, fewer than 10 coins--> coin-shortage dialog (still offered)
//   offered --GetData--> waiting (button hidden) --reply--> verdict shown / nothing (not JSON)
//
// Without the service's address, id and key in the configuration the button is never offered.
// Owned by the letters scene and bound from its bind(); the scene's parts it is given outlive it.
// Main thread only; a reply that arrives after the scene is gone is dropped.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "community/round_posts.h"
#include "engine/script.h"
#include "rounds/common/round_rewards.h"
#include "rounds/common/round_score_panel.h"
#include "rounds/letters/dictionary_lookup.h"
#include "rounds/letters/word_definitions.h"

namespace quorvalle {
class HttpClient;
}

namespace quorvalle::letters {

struct DictionaryChallengeParts {
  rounds::RoundRewards& rewards;
  rounds::RoundScorePanel& scores;  // the player's word label
  WordDefinitions& definitions;     // the definition notice
};

class DictionaryChallenge {
 public:
  DictionaryChallenge() = default;
  DictionaryChallenge(const DictionaryChallenge&) = delete;
  DictionaryChallenge& operator=(const DictionaryChallenge&) = delete;
  ~DictionaryChallenge();

  void bind(engine::Script& owner, engine::Binder& b, community::RoundPosts& posts,
            DictionaryChallengeParts parts);

  // The round's `word` (as on the tiles) is not in the player dictionary: the button shows, when
  // the game has a dictionary service.
  void offer(const std::string& word);
  // `GetData`: the button's press.
  void GetData();
  // A new round: the button hides.
  void newRound();
  // A request is on its way.
  bool waiting() const { return waiting_; }

 private:
  void answered(const HttpResponse& reply);

  engine::Script* owner_ = nullptr;
  community::RoundPosts* posts_ = nullptr;
  HttpClient* http_ = nullptr;
  std::optional<DictionaryChallengeParts> parts_;
  std::optional<DictionaryService> service_;  // none: the challenge is off
  std::string word_;
  bool waiting_ = false;
  // The replies' way back to this part: a reply whose token has expired finds the scene gone.
  std::shared_ptr<DictionaryChallenge*> self_;
  engine::SceneObject* button_ = nullptr;
  engine::SceneObject* waitingNotice_ = nullptr;
};

}  // namespace quorvalle::letters
