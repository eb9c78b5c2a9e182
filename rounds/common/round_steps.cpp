/*
 * Carries out the steps that rounds share: running the clock, posting badges, percentages and
 * results, and leaving for the menu. The functions keep no state of their own; they work on the
 * engine objects passed in or on the SharedState and services taken from the device. The display
 * name steers most of the posting: an opted-out player is passed over, and one without a name is
 * asked for it first. Posting itself goes through RoundPosts, filled from SharedState at the
 * moment of the call, so scores must be up to date beforehand.
 */
#include "rounds/common/round_steps.h"

#include <algorithm>

#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "engine/device.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/common/round_clock.h"

namespace quorvalle::rounds {

// The choice of animation also decides whether the round is timed: with none, neither the clock
// nor the tick starts and the caller gets false.
bool startRoundClock(const core::SharedState& s, engine::Text& timer, engine::Animator& clock,
                     engine::AudioSource& tick) {
  const auto animation = clockAnimation(s.freePlay(), s.noTimeLimits, s.timerText.value_or(""));
  if (!animation) {
    timer.string = "Practice";
    return false;
  }
  // Only free play writes its chosen limit here; in other play the timer keeps the text it had.
  if (s.freePlay()) timer.string = s.timerText.value_or("");
  clock.play(*animation);
  // Muting silences the tick alone; the clock still runs and the result is still true.
  if (!core::isOn(s.clockMuted)) tick.play();
  return true;
}

// Hides the object last, once its animator has been reset and the tick stopped. ClockView::flyIn()
// shows it again for the next round.
void stopRoundClock(engine::Animator& clock, engine::AudioSource& tick, engine::SceneObject& clockObject) {
  clock.stopPlayback();
  clock.keepStateOnDisable = false;
  clock.rebind();
  tick.stop();
  clockObject.setActive(false);
}

// Entries are compared as name and locale joined with nothing between: "Sam" with locale "GB"
// looks for exactly "SamGB", and with no locale for "Sam". A missing entry makes the repair due,
// so an empty list does so for any named player whose flag is on.
bool hallOfFameRepairDue(const core::SharedState& s, const core::Text& reached,
                         const core::TextList& hallOfFame) {
  const std::string name = s.displayname.value_or(core::kNoName);
  if (!core::isOn(reached) || name == core::kOptedOut || name == core::kNoName) return false;
  const std::string key = name + s.localeVal.value_or("");
  return std::find(hallOfFame.begin(), hallOfFame.end(), key) == hallOfFame.end();
}

void postBadges(engine::Device& device) {
  const auto& s = device.get<core::SharedState>();
  device.get<community::RoundPosts>().postBadges({.totalBadges = s.totalBadges, .dayOfYear = s.dayOfYear});
}

void postPercentage(engine::Device& device, Game game) {
  const auto& s = device.get<core::SharedState>();
  // These starting values are what a game sends for fields its case leaves alone: the word mix and
  // the combo post level 1, and only the word mix sets `solved`.
  community::PercentagePost post{.game = game, .level = 1, .yourScore = 0, .deviceScore = 0, .solved = 0, .dayOfYear = s.dayOfYear};
  switch (game) {
    case Game::letters:
      post.level = s.letterLevel, post.yourScore = s.yourLetterScore, post.deviceScore = s.deviceLetterScore;
      break;
    case Game::numbers:
      post.level = s.numberLevel, post.yourScore = s.yourNumberScore, post.deviceScore = s.deviceNumberScore;
      break;
    case Game::conundrum:
      post.level = s.conundrumLevel, post.yourScore = s.yourConundrumScore, post.deviceScore = s.deviceConundrumScore;
      break;
    case Game::wordMix:
      post.yourScore = s.yourWordmixScore, post.deviceScore = s.deviceWordmixScore, post.solved = s.wordmixSolved;
      break;
    case Game::combo:
      post.yourScore = s.yourTotalComboScore, post.deviceScore = s.deviceTotalComboScore;
      break;
  }
  device.get<community::RoundPosts>().postPercentage(post);
}

// An opted-out player gets neither post nor prompt. One without a name gets the prompt, offline
// too unless `askOnlyOnline` is set, and nothing is posted in that call. A named player's
// percentage is posted only when online; offline it is skipped, not queued here.
void postPercentageOrAskForName(engine::Device& device, core::NamePrompt* namePrompt, Game game,
                                bool askOnlyOnline) {
  const std::string name = device.get<core::SharedState>().displayname.value_or(core::kNoName);
  if (name == core::kOptedOut) return;
  const bool online = device.get<Reachability>().isReachable();
  if (name == core::kNoName) {
    if (!online && askOnlyOnline) return;
    if (namePrompt) namePrompt->show();
    return;
  }
  if (online) postPercentage(device, game);
}

namespace {

// The id of the posted game the table chose for `game`; "" when it chose none.
std::string chosenPostedGame(const core::SharedState& s, Game game) {
  if (game == Game::letters) return s.postedLettersGame ? s.postedLettersGame->gameid : "";
  return s.postedNumbersGame ? s.postedNumbersGame->gameid : "";
}

}  // namespace

void postResult(engine::Device& device, Game game, std::vector<std::string> tiles, community::RoundAnswer answer) {
  auto& s = device.get<core::SharedState>();
  // Outside a posted game the result is the day's challenge of this game.
  const std::optional<Challenge> challenge =
      s.postedGamePlayed() == game ? std::nullopt
      : s.dailyChallenge() && challengeGame(*s.dailyChallenge()) == game
          ? s.dailyChallenge()
          : std::optional(game == Game::letters ? Challenge::letters : Challenge::numbers);
  community::ResultPost post{.game = game,
                             .challenge = challenge,
                             .tiles = std::move(tiles),
                             .answer = std::move(answer),
                             .dayOfYear = s.dayOfYear,
                             .chosenGameId = chosenPostedGame(s, game),
                             .postedGameIndex = s.gameNumber};
  // Stays null for a posted game and for a challenge without a day game; the weekly fields are
  // then neither sent nor stored.
  const core::ChallengeMembers* kind = challenge && hasDayGame(*challenge) ? &core::challengeMembers(*challenge) : nullptr;
  if (kind) post.weeklyTotal = s.*kind->weeklyTotal, post.lastPlayedDay = s.*kind->lastPlayed;
  // A daily challenge's weekly total comes back; the round records the day it was finished after.
  if (const std::optional<int> total = device.get<community::RoundPosts>().postResult(post); total && kind) {
    // Reached only when a total came back for such a challenge; otherwise the stored total and
    // `gameNumber` stay as they were. The reset to 0 must follow the post, which carries the old
    // number as `postedGameIndex`.
    core::set(s, device.get<PreferenceStore>(), kind->weeklyTotal, *total);
    s.gameNumber = 0;
  }
}

// A player without a name stays in the scene with the prompt open, or with nothing happening if
// there is no prompt. Anyone else reaches the menu; being offline or opted out only skips the
// badges, which are posted before the load.
void leaveForMenu(engine::Device& device, core::NamePrompt* namePrompt) {
  const std::string name = device.get<core::SharedState>().displayname.value_or(core::kNoName);
  if (name == core::kNoName) {
    if (namePrompt) namePrompt->show();
    return;
  }
  if (name != core::kOptedOut && device.get<Reachability>().isReachable()) postBadges(device);
  device.scenes().load("menu");
}

}  // namespace quorvalle::rounds
