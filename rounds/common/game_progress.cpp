/*
 * Holds one table per game that ties each progress field to its field in the shared state and to a
 * policy for when it is stored. The entries are pointers to members, so a table holds no scores
 * itself and one table serves any progress and state objects. Each specialisation lists its game's
 * own fields, and a common helper puts the six round totals in front. A progress field takes part
 * only if it has an entry, so adding one to a struct means adding it here as well.
 */
#include "rounds/common/game_progress.h"

#include "rounds/anagrams/conundrum_scoring.h"
#include "rounds/anagrams/word_mix_scoring.h"
#include "rounds/letters/letters_scoring.h"
#include "rounds/numbers/numbers_scoring.h"

namespace quorvalle::rounds {

namespace {

using S = core::SharedState;
using P = StorePolicy;

// The totals every game's progress carries besides its own: the combo match's, the all-time and
// the free-play ones. The round's end stores the all-time ones (saveUserDefaults).
template <class Progress> ProgressRecord<Progress> withRoundTotals(std::initializer_list<ProgressEntry<Progress>> own) {
  // These six come first in each table, followed by the game's own entries in the order given. A
  // progress type has to declare all six under these names, or its table does not compile. They
  // share one policy, which leaves the storing of the all-time totals to the round's end.
  ProgressRecord<Progress> record = {
      entry(&Progress::yourComboScore, &S::yourComboScore, P::intoStateOnly),
      entry(&Progress::deviceComboScore, &S::deviceComboScore, P::intoStateOnly),
      entry(&Progress::yourTotalScore, &S::yourTotalScore, P::intoStateOnly),
      entry(&Progress::deviceTotalScore, &S::deviceTotalScore, P::intoStateOnly),
      entry(&Progress::freePlayYourTotalScore, &S::freePlayYourTotalScore, P::intoStateOnly),
      entry(&Progress::freePlayDeviceTotalScore, &S::freePlayDeviceTotalScore, P::intoStateOnly),
  };
  record.insert(record.end(), own);
  return record;
}

}  // namespace

// The function takes no arguments, so a caller picks the table by naming the progress type.
template <> const ProgressRecord<letters::LettersProgress>& progressRecord() {
  using L = letters::LettersProgress;
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later calls cost no rebuilding. The same holds for the other three tables. A last-played
  // entry names a challenge where the others name a state field.
  static const auto record = withRoundTotals<L>({
      // The letter totals are stored after every round, the rest when they changed.
      entry(&L::yourLetterScore, &S::yourLetterScore, P::everyRound),
      entry(&L::deviceLetterScore, &S::deviceLetterScore, P::everyRound),
      entry(&L::letterLevel, &S::letterLevel, P::whenChanged),
      entry(&L::letterBadges, &S::letterBadges, P::whenChanged),
      entry(&L::totalBadges, &S::totalBadges, P::whenChanged),
      lastPlayed(Challenge::letters, &L::lastPlayedLetterChallenge),
      lastPlayed(Challenge::advancedLetters, &L::lastPlayedAdvancedLetterChallenge),
      entry(&L::totalCoins, &S::totalCoins, P::whenChanged),
      entry(&L::longestWordSoFar, &S::longestWordSoFar, P::whenChanged),
      entry(&L::level1TipsShown, &S::level1TipsShown, P::whenTurnedOn),
      // The win streak is the coin family's to advance (addCoins); a draw or loss resets it.
      entry(&L::streak, &S::streak, P::readOnly),
      entry(&L::yourGameScore, &S::yourGameScore, P::readOnly),
      entry(&L::lettersHallOfFameReached, &S::lettersHallOfFameReached, P::readOnly),
  });
  return record;
}

// Four challenges have a last-played entry here, against two for letters. Badges, coins, the level
// 1 tips and the streak point at the same state fields as in the letters table, so both games work
// on one shared value; the scores, level and solved counts are this game's own.
template <> const ProgressRecord<numbers::NumbersProgress>& progressRecord() {
  using N = numbers::NumbersProgress;
  // The number totals and the solved counts differ in free play alone: there an unchanged total is
  // not stored again, while the solved counts still are.
  static const auto record = withRoundTotals<N>({
      // The solved counts are stored after every round, the number totals too outside free play.
      entry(&N::numbersSolved, &S::numbersSolved, P::everyRound),
      entry(&N::numbersNotSolved, &S::numbersNotSolved, P::everyRound),
      entry(&N::yourNumberScore, &S::yourNumberScore, P::whenChangedInFreePlayElseEveryRound),
      entry(&N::deviceNumberScore, &S::deviceNumberScore, P::whenChangedInFreePlayElseEveryRound),
      entry(&N::numberLevel, &S::numberLevel, P::whenChanged),
      entry(&N::numberBadges, &S::numberBadges, P::whenChanged),
      entry(&N::totalBadges, &S::totalBadges, P::whenChanged),
      lastPlayed(Challenge::numbers, &N::lastPlayedNumberChallenge),
      lastPlayed(Challenge::advancedNumbers, &N::lastPlayedAdvancedNumberChallenge),
      lastPlayed(Challenge::supremeNumbers, &N::lastPlayedSupremeNumberChallenge),
      lastPlayed(Challenge::advancedSupremeNumbers, &N::lastPlayedAdvancedSupremeNumberChallenge),
      entry(&N::totalCoins, &S::totalCoins, P::whenChanged),
      entry(&N::level1TipsShown, &S::level1TipsShown, P::whenTurnedOn),
      entry(&N::streak, &S::streak, P::readOnly),
      entry(&N::yourGameScore, &S::yourGameScore, P::readOnly),
      entry(&N::numbersHallOfFameReached, &S::numbersHallOfFameReached, P::readOnly),
  });
  return record;
}

// Carries the combo match's lasting results besides the conundrum's own: combo badges, perfect
// scores, the total and best combo scores and the two combo challenges. The running combo scores
// are not listed here, as they come with the shared round totals.
template <> const ProgressRecord<anagrams::ConundrumProgress>& progressRecord() {
  using C = anagrams::ConundrumProgress;
  // Unlike the letters and numbers tables, this one has no coin total, so a conundrum's progress
  // cannot carry a change of coins into the state.
  static const auto record = withRoundTotals<C>({
      entry(&C::conundrumLevel, &S::conundrumLevel, P::whenChanged),
      entry(&C::yourConundrumScore, &S::yourConundrumScore, P::whenChanged),
      entry(&C::deviceConundrumScore, &S::deviceConundrumScore, P::whenChanged),
      entry(&C::conundrumsSolved, &S::conundrumsSolved, P::whenChanged),
      entry(&C::conundrumsNotSolved, &S::conundrumsNotSolved, P::whenChanged),
      entry(&C::conundrumFastestTime, &S::conundrumFastestTime, P::whenChanged),
      entry(&C::conundrumBadges, &S::conundrumBadges, P::whenChanged),
      entry(&C::comboBadges, &S::comboBadges, P::whenChanged),
      entry(&C::totalBadges, &S::totalBadges, P::whenChanged),
      entry(&C::noOfPerfectScores, &S::noOfPerfectScores, P::whenChanged),
      entry(&C::yourTotalComboScore, &S::yourTotalComboScore, P::whenChanged),
      entry(&C::deviceTotalComboScore, &S::deviceTotalComboScore, P::whenChanged),
      entry(&C::bestComboMatchScore, &S::bestComboMatchScore, P::whenChanged),
      lastPlayed(Challenge::combo, &C::lastPlayedComboChallenge),
      lastPlayed(Challenge::advancedCombo, &C::lastPlayedAdvancedComboChallenge),
      entry(&C::conundrumFastestWord, &S::conundrumFastestWord, P::whenChanged),
      // The win streak is the coin family's to advance (addCoins); a loss resets it in setScores.
      entry(&C::streak, &S::streak, P::readOnly),
      entry(&C::yourGameScore, &S::yourGameScore, P::readOnly),
      entry(&C::conundrumHallOfFameReached, &S::conundrumHallOfFameReached, P::readOnly),
  });
  return record;
}

// The smallest of the four: word mix has no level, challenge or hall of fame entry. Its badges
// still count towards the same totalBadges field that the other games use.
template <> const ProgressRecord<anagrams::WordMixProgress>& progressRecord() {
  using W = anagrams::WordMixProgress;
  // A lost round outside free play adds 5 to deviceWordmixScore and 1 to wordmixNotSolved, so
  // those two count as changed while yourWordmixScore and wordmixSolved do not. The fastest time
  // and its word carry the same policy and should keep it: with different ones, a time of 20 could
  // be stored beside the word of an older record.
  static const auto record = withRoundTotals<W>({
      entry(&W::yourWordmixScore, &S::yourWordmixScore, P::whenChanged),
      entry(&W::deviceWordmixScore, &S::deviceWordmixScore, P::whenChanged),
      entry(&W::wordmixSolved, &S::wordmixSolved, P::whenChanged),
      entry(&W::wordmixNotSolved, &S::wordmixNotSolved, P::whenChanged),
      entry(&W::wordmixBadges, &S::wordmixBadges, P::whenChanged),
      entry(&W::totalBadges, &S::totalBadges, P::whenChanged),
      // The fastest solve is stored after every round outside free play, changed or not.
      entry(&W::wordmixFastestTime, &S::wordmixFastestTime, P::everyRoundOutsideFreePlay),
      entry(&W::wordmixFastestWord, &S::wordmixFastestWord, P::everyRoundOutsideFreePlay),
      // The win streak is the coin family's to advance (addCoins); a loss resets it in setScores.
      entry(&W::streak, &S::streak, P::readOnly),
      entry(&W::yourGameScore, &S::yourGameScore, P::readOnly),
  });
  return record;
}

}  // namespace quorvalle::rounds
