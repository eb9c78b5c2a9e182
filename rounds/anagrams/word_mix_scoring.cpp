/*
 * Scoring copies the incoming progress into the outcome and changes only that copy, so the
 * caller's inputs stay as they were. Control leaves in stages: a live match returns first, free
 * play returns after its own totals, and other rounds go on to the streak, level totals, fastest
 * record and badge. The clue lookup is separate and pairs two lists by position.
 */
#include "rounds/anagrams/word_mix_scoring.h"

#include <algorithm>

#include "words/word_mix_words.h"
#include "rounds/anagrams/anagram_totals.h"

namespace quorvalle::anagrams {

using rounds::RoundResult;

namespace {

std::string pointsLabel(std::string_view who, int points) {
  return std::string(who) + "\n" + std::to_string(points);
}

}  // namespace

WordMixRoundOutcome scoreWordMixRound(const WordMixRoundInputs& in) {
  WordMixRoundOutcome out;
  out.progress = in.progress;
  WordMixProgress& p = out.progress;
  // The empty check keeps a blank answer from counting as solved, even against a blank word.
  out.solved = !in.answer.empty() && in.answer == in.word;

  if (in.mode.playingMultiplayer()) {
    out.yourScore = out.solved ? kWordMixLivePoints : 0;
    out.yourLabel = pointsLabel("You", out.yourScore);
    p.yourGameScore += out.yourScore;
    return out;
  }

  const bool freePlay = in.mode.freePlay();
  out.yourScore = out.solved ? kWordMixPoints : 0;
  out.deviceScore = out.solved ? 0 : kWordMixPoints;
  out.yourLabel = pointsLabel("You", out.yourScore);
  out.deviceLabel = pointsLabel("Device", out.deviceScore);
  out.result = rounds::roundResult(out.yourScore, out.deviceScore);
  if (!freePlay) {
    if (out.solved) {
      p.yourWordmixScore += out.yourScore;
      p.wordmixSolved += 1;
    } else {
      p.deviceWordmixScore += out.deviceScore;
      p.wordmixNotSolved += 1;
    }
  }
  // Stands before the free-play return, so that a free-play combo reaches it too.
  if (in.mode.comboMatch) {
    p.yourComboScore += out.yourScore;
    p.deviceComboScore += out.deviceScore;
  }

  if (freePlay) {
    showTotals(addFreePlayRound(p.freePlayYourTotalScore, p.freePlayDeviceTotalScore,
                                out.yourScore, out.deviceScore),
               p, out);
    return out;
  }

  if (out.result != RoundResult::win) p.streak = 0;
  // The word mix totals passed here must already hold this round: an unsolved round takes 5 to 5
  // on to 5 to 10, which gives 50%.
  showTotals(addLevelRound(p.yourTotalScore, p.deviceTotalScore, out.yourScore, out.deviceScore,
                           p.yourWordmixScore, p.deviceWordmixScore, "Wordmix"),
             p, out);
  out.postsPercentage = true;
  out.newFastestRecord = takeFastestRecord(p.wordmixFastestTime, p.wordmixFastestWord,
                                           in.secondsLeft, in.word, out.solved);
  if (out.result == RoundResult::win) {
    out.badge = true;
    p.wordmixBadges += kWordMixBadges;
    p.totalBadges += kWordMixBadges;
    out.streak = rounds::addCoins(p.streak);
    // The step decides the value to keep: a win on a streak of 4 pays the reward and leaves 0
    // here.
    p.streak = out.streak.streak;
  }
  return out;
}

std::string wordMixRoundClue(std::string_view word, std::span<const std::string_view> wordlist,
                             std::span<const std::string_view> deflist, std::string previousClue) {
  const auto at = std::find(wordlist.begin(), wordlist.end(), word);
  if (at == wordlist.end()) return previousClue;
  const size_t position = size_t(at - wordlist.begin());
  // A listed word beyond the end of a shorter definition list gets an empty clue, not the previous
  // one.
  return position < deflist.size() ? words::wordMixClue(deflist[position]) : std::string();
}

}  // namespace quorvalle::anagrams
