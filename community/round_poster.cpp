#include "community/round_poster.h"

#include <algorithm>
#include <utility>

#include "community/formats.h"

namespace quorvalle::community {

namespace {

// The id of the posted game being replayed: the one the table chose, else the list's entry at its
// index. Empty when neither is known.
template <class Model>
std::string replayedGameId(const std::string& chosen, const std::optional<std::vector<Model>>& list,
                           int index) {
  if (!chosen.empty()) return chosen;
  if (list && index >= 0 && size_t(index) < list->size()) return (*list)[size_t(index)].gameid;
  return {};
}

}  // namespace

RoundPoster::RoundPoster(Community& community, Caches& caches, PostScreens& screens, Log& log,
                         std::function<bool()> boardsOpen)
    : community_(community),
      caches_(caches),
      screens_(screens),
      log_(log),
      boardsOpen_(std::move(boardsOpen)) {}

std::string RoundPoster::resultLine(Game game, const RoundAnswer& a, bool postersOwnLine) const {
  const Player p = community_.player();
  if (game == Game::letters) return lettersResultLine(a.word, p.displayname, p.localeVal);
  return numbersResultLine(a.score, a.calculation, a.result, postersOwnLine, p.displayname,
                           p.localeVal);
}

// ---- results and games ----

std::optional<int> RoundPoster::postResult(const ResultPost& post) {
  std::optional<int> weeklyTotal;
  const std::string line = resultLine(post.game, post.answer, /*postersOwnLine=*/false);
  if (!post.challenge) {
    const std::string id =
        post.game == Game::letters
            ? replayedGameId(post.chosenGameId, caches_.letterData, post.postedGameIndex)
            : replayedGameId(post.chosenGameId, caches_.numberData, post.postedGameIndex);
    // Nothing is posted for a game the list no longer holds, or for a name the boards can't hold.
    if (id.empty() || !community_.postGameResult(post.game, id, post.tiles, line))
      log_.info("the replayed game's result is not posted (game " + id + ")");
  } else if (hasDayGame(*post.challenge)) {
    // The weekly total counts from the day the kind was last finished, which the round records
    // after this post.
    weeklyTotal = community_.postChallengeResult(
        *post.challenge, post.tiles, line, post.answer.score, post.weeklyTotal, post.lastPlayedDay);
  }
  screens_.showResults();
  return weeklyTotal;
}

void RoundPoster::offerPostButton(const GamePost& post) {
  offered_ = post;
}

void RoundPoster::postGame() {
  if (!offered_) return;
  if (hasPostedGames(offered_->game)) community_.readPostedGames(offered_->game);
  postOfferedGame();
}

std::string RoundPoster::postOfferedGame() {
  if (!offered_) return {};
  const GamePost post = std::move(*offered_);
  offered_.reset();
  if (!hasPostedGames(post.game)) return {};
  return community_.postGame(post.game, post.tiles,
                             resultLine(post.game, post.answer, /*postersOwnLine=*/true));
}

// ---- the words to add ----

void RoundPoster::addWordToDictionary(const std::string& word) {
  community_.addWordToDictionary(word);
}

// ---- boards ----

void RoundPoster::postPercentage(const PercentagePost& post) {
  if (!boardsOpen_()) return;
  community_.postPercentage(post.game, post.level, post.yourScore, post.deviceScore, post.solved);
}

void RoundPoster::postBadges(const BadgePost& post) {
  if (!boardsOpen_()) return;
  community_.postBadges(post.totalBadges);
}

void RoundPoster::postComboScore(const ComboScorePost& post) {
  community_.postComboScore(post.advanced, post.yourComboScore);
}

void RoundPoster::showComboChallengeResults() {
  screens_.showComboChallengeResults();
}

// ---- the hall of fame ----

void RoundPoster::postHallOfFame(Game game, bool repair) {
  if (!hasHallOfFame(game)) return;
  if (!repair) {
    hallOfFameWatch_[size_t(game)] = community_.nodes().hallOfFame(game).onChildAdded(
        [this, game](const TreeSnapshot& child) { hallOfFameArrived(game, child.key()); });
  }
  community_.postHallOfFame(game);
}

void RoundPoster::hallOfFameArrived(Game game, const std::string& key) {
  TextList& list = caches_.hallOfFame(game);
  if (std::find(list.begin(), list.end(), key) != list.end()) return;
  list.push_back(key);
  hallOfFameWatch_[size_t(game)].detach();
  screens_.showHallOfFame(game);
}

bool RoundPoster::watchingHallOfFame(Game game) const {
  return hasHallOfFame(game) && hallOfFameWatch_[size_t(game)].attached();
}

}  // namespace quorvalle::community
