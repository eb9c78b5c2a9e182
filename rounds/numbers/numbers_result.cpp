/*
 * Scores a finished numbers round and runs what follows on the scene's parts. The inputs are
 * gathered from the board, the shared state and the device, scored in one call, and the outcome is
 * stored before any totals are shown. Control then splits: a live match only sends the answer,
 * free play stops at the totals, and other rounds go on to badges, coins and the level check. That
 * check waits in pendingLevel_ until checkLevels shows it or reset drops it. bind must come first,
 * since the rest works through the pointers and parts it sets.
 */
#include "rounds/numbers/numbers_result.h"

#include <charconv>

#include "core/profile.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/common/game_progress.h"
#include "rounds/common/round_board.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_rewards.h"
#include "rounds/common/round_score_panel.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/common/round_steps.h"
#include "rounds/numbers/calculation_board.h"
#include "rounds/numbers/numbers_flow.h"

namespace quorvalle::numbers {

namespace {

using rounds::board::show;

// The answer line as an integer; nullopt when it is empty.
std::optional<long long> answerValue(const std::string& line) {
  long long v = 0;
  auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
  // The whole line must be one number: "12" gives 12, while "12+3" stops at the plus sign and
  // gives nullopt, as does a value too large for long long.
  if (line.empty() || ec != std::errc() || p != line.data() + line.size()) return std::nullopt;
  return v;
}

}  // namespace

void NumbersResult::bind(engine::Script& owner, community::RoundPosts& posts, NumbersResultParts parts) {
  owner_ = &owner;
  posts_ = &posts;
  // The parts hold references, so they can't be assigned; emplace builds them anew in place.
  parts_.emplace(std::move(parts));
}

core::SharedState& NumbersResult::state() const { return owner_->device().get<core::SharedState>(); }

bool NumbersResult::postedOrDaily() const { return state().forRound(Game::numbers).postedGameOrDailyChallenge(); }

void NumbersResult::score(const NumbersPlay& play) {
  auto& s = state();
  engine::Device& device = owner_->device();
  NumbersRoundInputs in;
  in.mode = s.forRound(Game::numbers);
  in.target = play.target;
  const CalculationEntry* entry = parts_->board.entry();
  in.answer = entry ? answerValue(entry->answerLine()) : std::nullopt;
  in.awayFromTarget = play.awayFromTarget;
  in.calculationLine = entry ? entry->calculationLine() : "";
  // Read before the panel is overwritten below: logging a calculation leaves its saved text here.
  in.savedPanel = parts_->scores.yourAnswer().string;
  in.search = play.search;
  in.draw = [&device](int a, int b) { return device.random().range(a, b); };
  in.networkReachable = device.get<Reachability>().isReachable();
  in.appHasBeenRated = core::isOn(s.apphasbeenrated);
  in.dayOfYear = s.dayOfYear;
  NumbersProgress own;
  own.dpercentage = dpercentage_;  // the round keeps its last percentage
  in.progress = rounds::readProgress(s, own);
  // Kept from before scoring, both to tell which fields changed and to work out the totals shown
  // at a level-up.
  const NumbersProgress before = in.progress;
  const NumbersRoundOutcome out = scoreNumbersRound(in);

  parts_->scores.yourAnswer().string = out.you.panel;
  s.yourScore = out.you.yourScore;
  // Returns before storeProgress, so a live round stores no progress here and leaves pendingLevel_
  // and the kept percentage as they were.
  if (in.mode.playingMultiplayer()) {
    s.yourGameScore = out.progress.yourGameScore;
    for (auto* o : {&parts_->scores.percentagePanel(), &parts_->showNumbers, parts_->results.boards}) show(o, false);
    parts_->scores.showLiveTotals(s);
    show(&parts_->levels.panel(), true);
    parts_->exchange.answerGiven(
        {.game = Game::numbers, .text = parts_->scores.yourAnswer().string, .score = 0});
    return;
  }
  parts_->scores.deviceAnswer().string = out.device.panel;
  s.deviceScore = out.device.deviceScore;
  dpercentage_ = out.progress.dpercentage;
  rounds::storeProgress(s, device.get<PreferenceStore>(), before, out.progress, s.freePlay());
  if (out.levelCheck != LevelCheckMoment::none) pendingLevel_ = out.level;
  if (in.mode.freePlay()) {
    recordTotals(out, before);
    return;
  }
  if (out.result == rounds::RoundResult::win) {
    recordTotals(out, before);
    if (out.greatJob)
      displayGreatJob(out, play.swapped);
    else
      checkForBadges(out);
    return;
  }
  // Reset before recordTotals, which ends by saving the user defaults from this state.
  s.streak = 0;
  recordTotals(out, before);
  checkForBadges(out);
  checkLevels();
}

void NumbersResult::recordTotals(const NumbersRoundOutcome& out, const NumbersProgress& before) {
  auto& s = state();
  const NumbersProgress& p = out.progress;
  // The answer is read from the board now, because the scene clears the calculation once score
  // returns.
  if (out.postsResult) rounds::postResult(owner_->device(), Game::numbers, parts_->tiles(), roundAnswer());
  if (s.freePlay()) {
    parts_->scores.showFreePlayTotals(p.freePlayYourTotalScore, p.freePlayDeviceTotalScore, out.percentageLabel);
  } else {
    // A level-up resets the level points; until its notice shows, the totals reached are shown.
    const bool up = out.level.levelUp.has_value();
    // With 95 points before and 10 scored, a level-up shows 105, not the reset total in p. The
    // stored level is already raised by then, so the panel text below takes one off.
    const int your = up ? before.yourNumberScore + out.you.yourScore : p.yourNumberScore;
    const int dev = up ? before.deviceNumberScore + out.device.deviceScore : p.deviceNumberScore;
    parts_->scores.showLevelTotals("Numbers", your, dev,
                                   up ? percentageLabel(numbersPercentage(your, dev)) : out.percentageLabel);
    parts_->levels.showAfterTotals(levelPanelText(s.numberLevel - (up ? 1 : 0)), out.showTips);
  }
  core::saveUserDefaults(s, owner_->device().get<PreferenceStore>());
}

void NumbersResult::displayGreatJob(const NumbersRoundOutcome& out, bool swapped) {
  parts_->scores.pulse();
  parts_->rewards.playSound("pop");
  // The offer needs the sharing setting on, the full 10 points, a calculation line of at least 15
  // characters and no swapped number. The callback copies the outcome, as the one in score is gone
  // once that returns, and carries on with the badges.
  if (core::isOn(state().asktoshare) && out.you.yourScore == 10 && out.you.calculationLine.size() >= 15 && !swapped) {
    parts_->share.offer([this, out] { checkForBadges(out); });
    return;
  }
  checkForBadges(out);
}

void NumbersResult::checkForBadges(const NumbersRoundOutcome& out) {
  const bool win = out.result == rounds::RoundResult::win;
  if (out.badge) {
    parts_->notices.showBadge(std::string(kBadgeNoticeText));
    show(&parts_->showNumbers, true);
    if (!postedOrDaily() && owner_->device().get<Reachability>().isReachable()) offerPostButton();
  } else if (!win) {
    return;  // a draw or loss runs its level check after the totals (score)
  }
  // A draw or loss that earned a badge ends here, without coins.
  if (!win) return;
  if (out.coinsAtOnce > 0) {
    parts_->rewards.showBalance();  // the 2 coins were added and stored with the round's progress
    return;
  }
  parts_->rewards.addCoins();
}

void NumbersResult::checkLevels() { parts_->levels.showPending(pendingLevel_, levelUpNotice); }

community::RoundAnswer NumbersResult::roundAnswer() const {
  // Read afresh at each call from the state and the board, so the answer is the one standing at
  // that moment; a numbers round has no word to give.
  return {.score = state().yourScore,
          .word = {},
          .calculation = parts_->board.calculationText(),
          .result = parts_->board.answerText()};
}

void NumbersResult::offerPostButton() {
  parts_->post.offer({.game = Game::numbers, .tiles = parts_->tiles(), .answer = roundAnswer()});
}

}  // namespace quorvalle::numbers
