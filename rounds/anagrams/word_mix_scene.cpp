/*
 * Runs a word mix round on the scene's objects: a word is put on the board with its clue, the
 * answer is submitted, and the score goes to the screen, the shared state and the profile. bind
 * must come first, because it connects the text, results, notice, control and reward helpers that
 * the later steps use. start puts the word and begins the reveal, unless the word has to come from
 * player one. submitClicked stops the round and calls setScores, which leaves the rules to
 * scoreWordMixRound and then handles storing, totals, badges and the streak.
 */
#include "rounds/anagrams/word_mix_scene.h"

#include "core/coins.h"
#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "words/word_lists.h"
#include "words/word_mix_words.h"
#include "engine/device.h"
#include "platform/clock.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/anagrams/combo_end.h"
#include "rounds/anagrams/puzzle_choice.h"
#include "rounds/common/game_progress.h"
#include "rounds/common/round_board.h"
#include "rounds/common/round_steps.h"
#include "rounds/common/round_rules.h"

namespace quorvalle::anagrams {

using namespace rounds::board;

WordMixScene::WordMixScene()
    : AnagramRoundScene({.game = Game::wordMix,
                         .tiles = kWordMixTiles,
                         .pickedEvent = "wordmixpicked",
                         .clearOffersButtons = true,
                         .exchange = {.game = Game::wordMix,
                                      .answer = rounds::ReceivedAnswer::roundScore,
                                      .opponentAnswer = "device",
                                      .awaitedAnswer = "waiting for opponent..",
                                      .playerOneNotice = "player 2 is waiting...",
                                      .silentEmptyChatForPlayerOne = true}}) {}

// ---- Binding ----

void WordMixScene::bind(engine::Binder& b) {
  bindShared(b);
  clueText_ = &b.text("instructions");
  levelImage_ = &b.object("levelPanel");

  // No levels: no level check after the coin notice, and the fifth win pays at once.
  results_.bind(*this, b,
                {.game = Game::wordMix,
                 .scene = "wordmix",
                 .playAgain = [this] { playAgainClicked(); },
                 .advanceCombo =
                     [](core::SharedState& st) {
                       // All the values are read from the state in this one call before any is
                       // written back, so the order of the assignments below does not matter.
                       const NextRound next = nextComboRound(st.comboRound, st.yourComboScore, st.deviceComboScore,
                                                             st.playingMultiplayer(), st.yourScore, st.opponentScore);
                       st.comboRound = next.comboRound;
                       st.yourComboScore = next.yourComboScore;
                       st.deviceComboScore = next.deviceComboScore;
                     },
                 .onlyPlayerOneEndsCombo = true});
  notices_.bind(b);
  controls_.bind(*this, b, notices_, clock_, {.ratingPrompt = false});
  rewards_.bind(*this, b,
                {.needSentence = kHintNeedSentence,
                 .checkLevels = nullptr,
                 .claimStoresBalance = false,
                 .okShowsCoinCounter = true,
                 .streakRewardAtOnce = true});

  bindSharedHandlers(b);
}

// ---- Lifecycle ----

void WordMixScene::awake() {
  auto& s = state();
  // The advanced daily combo challenge takes today's day here too; the standard one keeps its day.
  if (s.dailyChallenge() != Challenge::combo) s.dayOfYear = utcDate(device().clock().now()).dayOfYear;
}

void WordMixScene::start() {
  auto& s = state();
  arrive();
  timeCounter_ = double(s.timeLimit);
  clock_.arrive(state(), /*showLimit=*/false);
  device().screen().multiTouchEnabled = false;
  rewards_.showBalance();
  // comboRound counts from zero, so a stored 3 is shown as "Round 4".
  title_->string = s.comboMatch ? "Round " + std::to_string(s.comboRound + 1) : "Word Mix";
  show(results_.menu, false);
  // In a live combo player two follows player one's next round: ending the combo is player one's.
  show(results_.exitCombo, s.comboMatch && !(s.playingMultiplayer() && !s.playerOne));
  if (waitsForWord()) return;  // player one's word starts the round (startFrom)
  putWord(chooseWord());
  startReveal();
}

// ---- The word and its clue ----

int WordMixScene::wordCount() const { return int(state().wordMixWords->words().size()); }

// The index must lie between 0 and wordCount() - 1; a negative one would become a huge value in
// the cast to size_t.
std::string WordMixScene::wordAt(int index) const {
  return std::string(state().wordMixWords->words()[size_t(index)]);
}

int WordMixScene::dailyIndex(Challenge challenge, int dayOfYear, int comboRound, int size) const {
  return dailyWordMixIndex(challenge, dayOfYear, comboRound, size);
}

// The previous clue is passed in along with the new word, so clue_ must keep its old value until
// this call. The badge notice and the result buttons left from the last round are hidden here,
// whichever way the new word arrived.
void WordMixScene::wordPut() {
  const auto& s = state();
  clue_ = wordMixRoundClue(word_, s.wordLists->wordlist(), s.wordLists->deflist(), clue_);
  clueText_->string = clue_;
  for (auto* o : {notices_.badgeNotice(), results_.menu, results_.boards, results_.playAgain}) show(o, false);
}

// ---- Round flow ----

void WordMixScene::submitClicked() {
  const auto& s = state();
  // Falls back to "30" when the state holds no timer text.
  clock_.timer().string = s.timerText.value_or("30");
  stopRound();
  lockButtons();
  if (!s.comboMatch) show(results_.exitCombo, false);
  // A combo against the device moves on only by the next round or the exit, so play again, boards
  // and menu are hidden. A live combo skips this block.
  if (s.comboMatch && !s.playingMultiplayer()) {
    for (auto* o : {results_.playAgain, results_.boards, results_.menu}) show(o, false);
    show(results_.nextRound, true);
    show(results_.exitCombo, true);
  }
  result_.show();
  setScores();
  closeRound();
  // Shown after live matches only; it stays up until clearForPlayAgain hides it.
  if (s.playingMultiplayer()) show(levelImage_, true);
}

void WordMixScene::clearForPlayAgain() { show(levelImage_, false); }

void WordMixScene::nextRoundClicked() { results_.nextRoundClicked(); }

// ---- Scoring ----

void WordMixScene::setScores() {
  auto& s = state();
  WordMixRoundInputs in;
  in.mode = mode();
  in.word = word_;
  // Without an entry on the board the round is scored as an empty answer.
  in.answer = board_.entry() ? board_.entry()->answer() : std::string();
  // Despite its name, fastestTime_ goes in as the seconds left, so a larger value means a quicker
  // solve.
  in.secondsLeft = fastestTime_;
  in.progress = rounds::readProgress<WordMixProgress>(s);
  // Copied before scoring, because storeProgress needs the state before the round as well as after
  // it.
  const WordMixProgress before = in.progress;
  const WordMixRoundOutcome out = scoreWordMixRound(in);

  // When showScores returns true, the scoring ends here: this method then stores no progress,
  // saves no totals, gives no badge and leaves the streak alone.
  if (showScores(out, in.mode)) return;
  rounds::storeProgress(s, device().get<PreferenceStore>(), before, out.progress,
                        /*freePlay=*/mode().freePlay());
  // Must follow storeProgress: it ends by saving the shared state to the profile, which should
  // already hold this round's progress.
  recordTotals(out);
  if (out.badge) {
    displayGreatJob();
    checkForBadges();
  } else if (!in.mode.freePlay()) {
    // A round without a badge ends the run of wins, except in free play, where the streak keeps
    // its value.
    s.streak = 0;
  }
}

void WordMixScene::recordTotals(const WordMixRoundOutcome& out) {
  auto& s = state();
  result_.showTotals(out.yourTotalLabel, out.deviceTotalLabel, out.percentageLabel);
  if (out.postsPercentage)
    rounds::postPercentageOrAskForName(device(), namePrompt_, Game::wordMix, /*askOnlyOnline=*/true);
  // Saves whether or not a percentage was posted.
  core::saveUserDefaults(s, device().get<PreferenceStore>());
}

void WordMixScene::checkForBadges() {
  notices_.showBadge(std::string(kWordMixBadgeNotice), engine::Colour{255, 255, 255, 255});
  // The badges sound with the notice; the win streak's coin sound follows at once and is mixed
  // over it, not in its place.
  playSound("badges");
  // setScores touches the streak itself only on a loss, so counting a win is left to this call.
  // With four wins before, the test expects 20 more coins and a streak back at 0.
  rewards_.addCoins();  // the fifth win in a row pays 20 coins at once
}

}  // namespace quorvalle::anagrams
