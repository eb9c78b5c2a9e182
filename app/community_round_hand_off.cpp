#include "app/community_round_hand_off.h"

#include <algorithm>

#include "community/caches.h"
#include "community/community.h"
#include "community/formats.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "platform/preference_store.h"

namespace quorvalle::app {

namespace {

// The player's result line: letters the word's length and the word; numbers the score and the
// calculation ("0 : Not Found" below 5 points, or for the poster "<score>  Not Found").
std::string resultLine(Game game, const rounds::RoundAnswer& a, bool postersOwnLine, const core::SharedState& s) {
  const std::string name = s.displayname.value_or(""), region = s.localeVal.value_or("");
  if (game == Game::letters) return community::lettersResultLine(a.word, name, region);
  return community::numbersResultLine(a.score, a.calculation, a.result, postersOwnLine, name, region);
}

// The id of the posted game being replayed: the one the table chose, else the list's entry at its
// index. Empty when neither is known.
template <class Model>
std::string replayedGameId(const std::optional<Model>& chosen, const std::optional<std::vector<Model>>& list,
                           int index) {
  // A chosen game without an id counts as not chosen, and the list is tried next.
  if (chosen && !chosen->gameid.empty()) return chosen->gameid;
  // The sign is tested before the cast, since -1 as size_t would be a huge index. With one game in
  // the list, index 0 gives its id and index 1 gives an empty one.
  if (list && index >= 0 && size_t(index) < list->size()) return (*list)[size_t(index)].gameid;
  return {};
}

}  // namespace

CommunityRoundHandOff::CommunityRoundHandOff(engine::Device& device) : device_(device) {}

// Read from the shared state on each call, so a change to the flag takes effect with the next
// percentage or badge post.
bool CommunityRoundHandOff::boardsOpen() const {
  return core::isOn(device_.get<core::SharedState>().onlineServicesReady);
}

// ---- results and games ----

void CommunityRoundHandOff::postResult(const rounds::ResultPost& post) {
  auto& s = device_.get<core::SharedState>();
  auto& caches = device_.get<community::Caches>();
  auto& community = device_.get<community::Community>();
  const std::string line = resultLine(post.game, post.answer, /*postersOwnLine=*/false, s);
  if (!post.challenge) {
    const std::string id = post.game == Game::letters
                               ? replayedGameId(s.postedLettersGame, caches.letterData, post.postedGameIndex)
                               : replayedGameId(s.postedNumbersGame, caches.numberData, post.postedGameIndex);
    // Nothing is posted for a game the list no longer holds, or for a name the boards can't hold.
    if (id.empty() || !community.postGameResult(post.game, id, post.tiles, line))
      device_.log().info("the replayed game's result is not posted (game " + id + ")");
  } else if (hasDayGame(*post.challenge)) {
    // The weekly total counts from the day the kind was last finished, which the round records
    // after this post.
    const core::ChallengeMembers& m = core::challengeMembers(*post.challenge);
    const int total = community.postChallengeResult(*post.challenge, post.tiles, line, post.answer.score,
                                                    s.*m.weeklyTotal, s.*m.lastPlayed);
    core::set(s, device_.get<PreferenceStore>(), m.weeklyTotal, total);
    s.gameNumber = 0;
  }
  s.timeLimit = 30;
  device_.scenes().load("results");
}

// A newer offer replaces one that was never posted.
void CommunityRoundHandOff::offerPostButton(const rounds::GamePost& post) {
  offered_ = post;
}

void CommunityRoundHandOff::postGame() {
  if (!offered_) return;
  auto& community = device_.get<community::Community>();
  if (hasPostedGames(offered_->game)) community.readPostedGames(offered_->game);
  postOfferedGame();
}

std::string CommunityRoundHandOff::postOfferedGame() {
  if (!offered_) return {};
  const rounds::GamePost post = std::move(*offered_);
  offered_.reset();
  if (!hasPostedGames(post.game)) return {};
  const auto& s = device_.get<core::SharedState>();
  return device_.get<community::Community>().postGame(post.game, post.tiles,
                                                      resultLine(post.game, post.answer, /*postersOwnLine=*/true, s));
}

// ---- the words to add ----

void CommunityRoundHandOff::addWordToDictionary(const std::string& word) {
  device_.get<community::Community>().addWordToDictionary(word);
}

// ---- boards ----

void CommunityRoundHandOff::postPercentage(const rounds::PercentagePost& post) {
  if (!boardsOpen()) return;
  device_.get<community::Community>().postPercentage(post.game, post.level, post.yourScore, post.deviceScore,
                                                     post.solved);
}

void CommunityRoundHandOff::postBadges(const rounds::BadgePost& post) {
  if (!boardsOpen()) return;
  device_.get<community::Community>().postBadges(post.totalBadges);
}

void CommunityRoundHandOff::postComboScore(const rounds::ComboScorePost& post) {
  device_.get<community::Community>().postComboScore(post.advanced, post.yourComboScore);
}

void CommunityRoundHandOff::showComboChallengeResults() { device_.scenes().load("results"); }

// ---- the hall of fame ----

void CommunityRoundHandOff::postHallOfFame(Game game, bool repair) {
  if (!hasHallOfFame(game)) return;
  auto& community = device_.get<community::Community>();
  if (!repair) {
    hallOfFameWatch_[size_t(game)] = community.nodes().hallOfFame(game).onChildAdded(
        [this, game](const TreeSnapshot& child) { hallOfFameArrived(game, child.key()); });
  }
  community.postHallOfFame(game);
}

void CommunityRoundHandOff::hallOfFameArrived(Game game, const std::string& key) {
  community::TextList& list = device_.get<community::Caches>().hallOfFame(game);
  if (std::find(list.begin(), list.end(), key) != list.end()) return;
  list.push_back(key);
  device_.get<core::SharedState>().leaderboardToView = std::string(gameName(game));
  hallOfFameWatch_[size_t(game)].detach();
  device_.scenes().load("hallOfFame", engine::LoadMode::kAdditive);
}

bool CommunityRoundHandOff::watchingHallOfFame(Game game) const {
  return hasHallOfFame(game) && hallOfFameWatch_[size_t(game)].attached();
}

}  // namespace quorvalle::app
