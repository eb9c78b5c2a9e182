/*
 * Turns a finished letters round into texts, stored progress, rewards and notices. Scoring gathers
 * its inputs from the shared state, lets scoreLettersRound work out the outcome as a value, then
 * applies it. Against a live opponent it sends the answer and stops there; otherwise it stores the
 * progress and runs totals, badges and the level check in an order that depends on the result.
 * Binding comes first, since scoring works through owner_ and parts_. A level check found on the
 * way waits in pendingLevel_ until checkLevels shows it.
 */
#include "rounds/letters/letters_result.h"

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
#include "rounds/letters/device_answer.h"
#include "rounds/letters/word_definitions.h"
#include "words/word_lists.h"

namespace quorvalle::letters {

using rounds::board::show;

void LettersResult::bind(engine::Script& owner, community::RoundPosts& posts, LettersResultParts parts) {
  owner_ = &owner;
  posts_ = &posts;
  // Built in place because a struct of references cannot be assigned.
  parts_.emplace(parts);
}

core::SharedState& LettersResult::state() const { return owner_->device().get<core::SharedState>(); }

core::PlayMode LettersResult::mode() const { return state().forRound(Game::letters); }

void LettersResult::score(const std::string& word, const LettersSearchResult& search, std::vector<std::string> tiles) {
  auto& s = state();
  engine::Device& device = owner_->device();
  tiles_ = std::move(tiles);
  const auto lists = s.wordLists;
  LettersRoundInputs in;
  in.mode = mode();
  in.typedWord = word;
  in.search = search;
  if (!in.mode.playingMultiplayer()) in.deviceDraw = device.random().range(0, kDeviceDrawEnd);
  in.inPlayerDictionary = [lists](std::string_view w) { return lists->dict().contains(w); };
  LettersProgress own;
  own.dpercentage = dpercentage_;  // the round keeps its last percentage
  in.progress = rounds::readProgress(s, own);
  in.dayOfYear = s.dayOfYear;
  // Kept apart from the outcome: storing compares against it, and recordTotals adds to it when a
  // level-up has reset the new totals.
  const LettersProgress before = in.progress;
  const LettersRoundOutcome out = scoreLettersRound(in);

  answer_ = out.answer;
  parts_->scores.yourAnswer().string = out.yourWordLabel;
  s.yourScore = out.yourScore;
  if (out.dictionaryChallengeOffered) {
    parts_->challenge.offer(answer_);
    parts_->definitions.showYours(false);
  }
  // A live round returns from this block, so deviceWord_, the stored progress, the streak, badges
  // and coins stay untouched. The answer goes out with score 0; the receiving side scores the word
  // itself.
  if (in.mode.playingMultiplayer()) {
    s.yourGameScore = out.progress.yourGameScore;
    for (auto* o : {&parts_->scores.percentagePanel(), &parts_->showLetters, parts_->results.boards}) show(o, false);
    parts_->scores.showLiveTotals(s);
    show(&parts_->levels.panel(), true);
    parts_->exchange.answerGiven(
        {.game = Game::letters, .text = answer_.empty() ? "No Word" : answer_, .score = 0});
    return;
  }
  deviceWord_ = out.deviceWord;
  parts_->scores.deviceAnswer().string = out.deviceWordLabel;
  s.deviceScore = out.deviceScore;
  dpercentage_ = out.progress.dpercentage;
  rounds::storeProgress(s, device.get<PreferenceStore>(), before, out.progress, s.freePlay());
  if (out.levelCheck != LevelCheckMoment::none) pendingLevel_ = out.level;
  // Free play ends with its totals: no badges, coins or level check follow.
  if (in.mode.freePlay()) {
    recordTotals(out, before);
    return;
  }
  if (out.result == rounds::RoundResult::win) {
    recordTotals(out, before);
    if (in.mode.postedGamePlayed() || in.mode.dayGameChallenge())
      checkForBadges(out);
    else
      displayGreatJob(out);
    return;
  }
  // A draw or loss breaks the streak before recordTotals saves the defaults. checkForBadges only
  // shows a badge notice here, so the level check is called separately, last.
  s.streak = 0;
  checkForBadges(out);
  recordTotals(out, before);
  checkLevels();
}

void LettersResult::recordTotals(const LettersRoundOutcome& out, const LettersProgress& before) {
  auto& s = state();
  engine::Device& device = owner_->device();
  const LettersProgress& p = out.progress;
  if (out.postsResult && device.get<Reachability>().isReachable())
    rounds::postResult(device, Game::letters, tiles_, roundAnswer());
  if (s.freePlay()) {
    parts_->scores.showFreePlayTotals(p.freePlayYourTotalScore, p.freePlayDeviceTotalScore, out.percentageLabel);
  } else {
    // A level-up resets the letter scores; until its notice shows, the totals reached are shown.
    const bool up = out.level.levelUp.has_value();
    // With 95 points before and a 7-point word that levels up, the panel shows 102 rather than the
    // reset score.
    const int your = up ? before.yourLetterScore + out.yourScore : p.yourLetterScore;
    const int dev = up ? before.deviceLetterScore + out.deviceScore : p.deviceLetterScore;
    parts_->scores.showLevelTotals("Letters", your, dev, percentageLabel(p.dpercentage));
    // letterLevel already counts the level-up, so 1 is taken off to keep the panel on the level
    // just finished.
    parts_->levels.showAfterTotals(levelPanelText(s.letterLevel - (up ? 1 : 0)), out.showTips);
    if (out.showTips) show(&parts_->showLetters, false);
  }
  core::saveUserDefaults(s, device.get<PreferenceStore>());
}

void LettersResult::displayGreatJob(const LettersRoundOutcome& out) {
  parts_->scores.pulse();
  parts_->rewards.playSound("pop");
  if (core::isOn(state().asktoshare) && out.yourScore >= 8) {
    // The outcome is captured by value, since the callback can run after this call has returned.
    // Badges and coins wait for it; a score of 7 goes straight to them.
    parts_->share.offer([this, out] { checkForBadges(out); });
    return;
  }
  checkForBadges(out);
}

void LettersResult::checkForBadges(const LettersRoundOutcome& out) {
  if (out.badges.any()) {
    parts_->notices.showBadge(std::string(out.badges.notice()));
  } else if (out.result == rounds::RoundResult::win) {
    // A draw or loss runs its level check after the totals (score).
    checkLevels();
  }
  if (out.result != rounds::RoundResult::win) return;
  if (mode().dayGameChallenge()) {
    parts_->rewards.showBalance();  // the 2 coins were added and stored with the round's progress
    return;
  }
  parts_->rewards.addCoins();
}

void LettersResult::checkLevels() { parts_->levels.showPending(pendingLevel_, levelUpNotice); }

// The last percentage stays, as it carries over into the next round's progress.
void LettersResult::reset() {
  deviceWord_.clear();
  answer_.clear();
  pendingLevel_.reset();
}

// The score comes from the shared state, so this describes the round only after score has run.
community::RoundAnswer LettersResult::roundAnswer() const {
  return {.score = state().yourScore, .word = answer_, .calculation = {}, .result = {}};
}

}  // namespace quorvalle::letters
