/*
 * Turns what a finished round reports into writes on the online boards, updates of the shared
 * state and scene changes. A result becomes one line of text, goes out as a replayed posted game
 * or a daily challenge, and the results scene follows. A new game takes two steps: the round's
 * offer is held here until the button's press consumes it. Hall-of-fame entries run through a
 * listener that compares arriving keys with the cached list. The small mappings at the top
 * translate the rounds' enums into the community layer's, and an empty optional there means there
 * is nothing to post.
 */
#include "app/community_round_hand_off.h"

#include <algorithm>

#include "community/caches.h"
#include "community/community.h"
#include "community/formats.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "online/match_session.h"
#include "platform/preference_store.h"

namespace quorvalle::app {

namespace {

using community::ChallengeKind;
using community::GameKind;
using community::HallOfFame;
using rounds::GameType;
using rounds::ResultKind;

// The daily challenge a result belongs to.
std::optional<ChallengeKind> challengeOf(GameType game, ResultKind kind) {
  // Two families only: whatever is not letters counts as numbers here.
  const bool letters = game == GameType::letters;
  switch (kind) {
    case ResultKind::postedGame:
      return std::nullopt;
    case ResultKind::challenge:
      return letters ? ChallengeKind::kLetters : ChallengeKind::kNumbers;
    case ResultKind::advancedChallenge:
      return letters ? ChallengeKind::kAdvancedLetters : ChallengeKind::kAdvancedNumbers;
    case ResultKind::supremeChallenge:
      // The supreme kinds exist for numbers alone. A letters result of this kind maps to nothing,
      // so postResult posts no challenge for it but still opens the results.
      return letters ? std::nullopt : std::optional(ChallengeKind::kSupremeNumbers);
    case ResultKind::advancedSupremeChallenge:
      return letters ? std::nullopt : std::optional(ChallengeKind::kAdvancedSupremeNumbers);
  }
  return std::nullopt;
}

// Pointers to members let postResult read and store the right pair of fields without a branch per
// kind. Both must belong to the same kind, or one challenge's total would be counted against
// another's last day.
struct WeeklyFields {
  int32_t core::SharedState::*total;
  int32_t core::SharedState::*lastPlayed;
};
WeeklyFields weeklyFields(ChallengeKind kind) {
  using S = core::SharedState;
  switch (kind) {
    case ChallengeKind::kLetters:
      return {&S::totalWeeklyLetterChallengeScore, &S::lastPlayedLetterChallenge};
    case ChallengeKind::kAdvancedLetters:
      return {&S::totalWeeklyAdvancedLetterChallengeScore, &S::lastPlayedAdvancedLetterChallenge};
    case ChallengeKind::kNumbers:
      return {&S::totalWeeklyNumberChallengeScore, &S::lastPlayedNumberChallenge};
    case ChallengeKind::kAdvancedNumbers:
      return {&S::totalWeeklyAdvancedNumberChallengeScore, &S::lastPlayedAdvancedNumberChallenge};
    case ChallengeKind::kSupremeNumbers:
      return {&S::totalWeeklySupremeNumberChallengeScore, &S::lastPlayedSupremeNumberChallenge};
    // Leaves the switch for the return below, which gives the function a value on every path.
    case ChallengeKind::kAdvancedSupremeNumbers:
      break;
  }
  return {&S::totalWeeklyAdvancedSupremeNumberChallengeScore, &S::lastPlayedAdvancedSupremeNumberChallenge};
}

std::optional<HallOfFame> hallOfFameOf(GameType game) {
  switch (game) {
    case GameType::letters:
      return HallOfFame::kLetters;
    case GameType::numbers:
      return HallOfFame::kNumbers;
    case GameType::conundrum:
      return HallOfFame::kConundrum;
    default:
      return std::nullopt;
  }
}

// Returns a reference into the caches, so an append by the caller changes the cached list itself.
community::TextList& hallOfFameList(community::Caches& caches, HallOfFame kind) {
  switch (kind) {
    case HallOfFame::kLetters:
      return caches.hallOfFameLetters;
    case HallOfFame::kNumbers:
      return caches.hallOfFameNumbers;
    case HallOfFame::kConundrum:
      break;
  }
  return caches.hallOfFameConundrum;
}

std::optional<community::PercentageType> percentageTypeOf(GameType game) {
  switch (game) {
    case GameType::letters:
      return community::PercentageType::kLetters;
    case GameType::numbers:
      return community::PercentageType::kNumbers;
    case GameType::conundrum:
      return community::PercentageType::kConundrum;
    case GameType::wordMix:
      return community::PercentageType::kWordmix;
    case GameType::combo:
      return community::PercentageType::kCombo;
  }
  return std::nullopt;
}

// The player's result line: letters the word's length and the word; numbers the score and the
// calculation ("0 : Not Found" below 5 points, or for the poster "<score>  Not Found").
std::string resultLine(GameType game, const rounds::RoundAnswer& a, bool postersOwnLine, const core::SharedState& s) {
  // A missing name or region becomes empty text; the line is still built.
  const std::string name = s.displayname.value_or(""), region = s.localeVal.value_or("");
  if (game == GameType::letters) return community::lettersResultLine(a.word, name, region);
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
  const GameKind kind = post.game == GameType::letters ? GameKind::kLetters : GameKind::kNumbers;
  if (post.kind == ResultKind::postedGame) {
    const std::string id = kind == GameKind::kLetters
                               ? replayedGameId(s.postedLettersGame, caches.letterData, post.postedGameIndex)
                               : replayedGameId(s.postedNumbersGame, caches.numberData, post.postedGameIndex);
    // Nothing is posted for a game the list no longer holds, or for a name the boards can't hold.
    if (id.empty() || !community.postGameResult(kind, id, post.tiles, line))
      device_.log().info("the replayed game's result is not posted (game " + id + ")");
  } else if (const auto challenge = challengeOf(post.game, post.kind)) {
    // The weekly total counts from the day the kind was last finished, which the round records
    // after this post.
    const WeeklyFields f = weeklyFields(*challenge);
    // The old total and last day go in, the new total comes back. The last day is only read here.
    const int total =
        community.postChallengeResult(*challenge, post.tiles, line, post.answer.score, s.*f.total, s.*f.lastPlayed);
    core::set(s, device_.get<PreferenceStore>(), f.total, total);
    s.gameNumber = 0;
  }
  // Advanced challenges play on a 15 second clock; this sets it back to 30 for the next round. It
  // runs on every path, even when nothing was posted.
  s.timeLimit = 30;
  device_.scenes().load("results");
}

// A newer offer replaces one that was never posted.
void CommunityRoundHandOff::offerPostButton(const rounds::GamePost& post) {
  offered_ = post;
}

// Without an offer nothing is read either. The type is taken from the offer before postOfferedGame
// empties it, so the reads have to come first.
void CommunityRoundHandOff::postGame() {
  if (!offered_) return;
  auto& community = device_.get<community::Community>();
  if (offered_->game == GameType::letters) community.getCurrentLetterGames();
  if (offered_->game == GameType::numbers) community.getCurrentNumberGames();
  postOfferedGame();
}

std::string CommunityRoundHandOff::postOfferedGame() {
  if (!offered_) return {};
  // Moving from the optional's value leaves the optional engaged, so the reset is what makes a
  // second press find nothing. It also comes before the type check: an offer of another game type
  // is used up without being posted.
  const rounds::GamePost post = std::move(*offered_);
  offered_.reset();
  if (post.game != GameType::letters && post.game != GameType::numbers) return {};
  const auto& s = device_.get<core::SharedState>();
  const GameKind kind = post.game == GameType::letters ? GameKind::kLetters : GameKind::kNumbers;
  return device_.get<community::Community>().postGame(kind, post.tiles,
                                                      resultLine(post.game, post.answer, /*postersOwnLine=*/true, s));
}

// ---- the words to add ----

void CommunityRoundHandOff::addWordToDictionary(const std::string& word) {
  device_.get<community::Community>().addWordToDictionary(word);
}

// ---- boards ----

void CommunityRoundHandOff::postPercentage(const rounds::PercentagePost& post) {
  if (!boardsOpen()) return;
  if (const auto type = percentageTypeOf(post.game))
    device_.get<community::Community>().postPercentage(*type, post.level, post.yourScore, post.deviceScore,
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

void CommunityRoundHandOff::postHallOfFame(GameType game, bool repair) {
  // Games without a hall of fame, such as wordMix and combo, end here.
  const auto kind = hallOfFameOf(game);
  if (!kind) return;
  auto& community = device_.get<community::Community>();
  if (!repair) {
    // The watch is in place before the entry is written, so the arrival of the player's key can be
    // seen. The enum value is the slot in the array, so it must stay below 3. A later call for the
    // same game replaces the handle in that slot.
    hallOfFameWatch_[size_t(*kind)] = community.nodes().hallOfFame(*kind).onChildAdded(
        [this, game](const TreeSnapshot& child) { hallOfFameArrived(game, child.key()); });
  }
  community.postHallOfFame(*kind);
}

void CommunityRoundHandOff::hallOfFameArrived(GameType game, const std::string& key) {
  // Dereferenced unchecked because the listener is attached only for games that postHallOfFame
  // found a hall for.
  const HallOfFame kind = *hallOfFameOf(game);
  community::TextList& list = hallOfFameList(device_.get<community::Caches>(), kind);
  // Known keys are skipped and the watch goes on. With BertrandFR cached, his key does nothing,
  // while AnnabelGB is appended and opens the hall. With an empty cache the first key reported
  // opens it, whoever it belongs to.
  if (std::find(list.begin(), list.end(), key) != list.end()) return;
  list.push_back(key);
  device_.get<core::SharedState>().leaderboardToView = std::string(rounds::gameTypeName(game));
  // Ends the watch at the first new key, so later arrivals do not open the scene again.
  hallOfFameWatch_[size_t(kind)].detach();
  // Additive, so the round underneath stays loaded and continues once the hall is closed.
  device_.scenes().load("hallOfFame", engine::LoadMode::kAdditive);
}

// Also false for games that have no hall of fame.
bool CommunityRoundHandOff::watchingHallOfFame(GameType game) const {
  const auto kind = hallOfFameOf(game);
  return kind && hallOfFameWatch_[size_t(*kind)].attached();
}

// ---- Live match: the match session's ----

void CommunityRoundHandOff::liveRoundStart(rounds::GameType game, rounds::LiveRoundListener& listener) {
  // Like the live steps below, this forwards to the session looked up at that moment; no match
  // state and no listener is kept here.
  device_.get<online::MatchSession>().liveRoundStart(game, listener);
}
void CommunityRoundHandOff::sendSelection(const rounds::LiveSelection& selection) {
  device_.get<online::MatchSession>().sendSelection(selection);
}
void CommunityRoundHandOff::sendAnswer(const rounds::LiveAnswer& answer) {
  device_.get<online::MatchSession>().sendAnswer(answer);
}
void CommunityRoundHandOff::signal(rounds::GameType game, rounds::LiveSignal s) {
  device_.get<online::MatchSession>().signal(game, s);
}
void CommunityRoundHandOff::answerShown(rounds::GameType game) { device_.get<online::MatchSession>().answerShown(game); }
void CommunityRoundHandOff::sendChat(const std::string& line) { device_.get<online::MatchSession>().sendChat(line); }
void CommunityRoundHandOff::switchChat(bool on) { device_.get<online::MatchSession>().switchChat(on); }
void CommunityRoundHandOff::leaveLiveMatch() { device_.get<online::MatchSession>().leaveLiveMatch(); }
void CommunityRoundHandOff::liveRoundEnd(rounds::GameType game) { device_.get<online::MatchSession>().liveRoundEnd(game); }

}  // namespace quorvalle::app
