// Scoring a word mix round: only the exact word counts, 5 points against the device (10 in a live
// match), the word mix totals and percentage, the solved counts and fastest solve, the word mix
// badge and the win streak, and the combo totals in a combo match (`setScores`); plus the round's
// clue. Values in, values out: the word mix scene passes the shared state's values, then stores,
// shows and posts what comes back. Main thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/play_mode.h"
#include "rounds/common/round_rules.h"

namespace quorvalle::anagrams {

inline constexpr int kWordMixPoints = 5;
inline constexpr int kWordMixLivePoints = 10;
inline constexpr int kWordMixBadges = 1;
inline constexpr std::string_view kWordMixBadgeNotice =
    "You have solved the wordmix and earned 1 badge";

// The word mix's profile as scoring reads and changes it; the shared state's names.
struct WordMixProgress {
  int yourWordmixScore = 0, deviceWordmixScore = 0;
  double dpercentage = 0;
  int wordmixSolved = 0, wordmixNotSolved = 0;
  int wordmixFastestTime = 0;
  std::string wordmixFastestWord;
  int wordmixBadges = 0, totalBadges = 0;
  int yourTotalScore = 0, deviceTotalScore = 0;
  int freePlayYourTotalScore = 0, freePlayDeviceTotalScore = 0;
  int yourComboScore = 0, deviceComboScore = 0;
  int streak = 0;
  int yourGameScore = 0;  // live-match total

  bool operator==(const WordMixProgress&) const = default;
};

struct WordMixRoundInputs {
  core::PlayMode mode;  // the round's (forRound), a combo match's too
  std::string word;        // the answer word
  std::string answer;      // AnagramEntry::answer()
  double secondsLeft = 0;  // `fastestTime`
  WordMixProgress progress;
};

struct WordMixRoundOutcome {
  bool solved = false;  // the answer is the word itself; another word of its letters is not
  int yourScore = 0, deviceScore = 0;
  std::string yourLabel;    // "You\n5", "You\n10" (live) or "You\n0"
  std::string deviceLabel;  // "Device\n0" or "Device\n5"; "" in a live match
  rounds::RoundResult result = rounds::RoundResult::draw;

  WordMixProgress progress;  // after the round: store what changed
  std::string percentageLabel, yourTotalLabel, deviceTotalLabel;  // "" in a live match
  bool newFastestRecord = false;

  bool badge = false;         // a win outside free play: the notice, 1 badge (in `progress`)
  rounds::StreakStep streak;  // the win's streak step: the fifth win pays 20 coins at once
  // Outside free play and live matches: the word mix percentage is posted (the scene applies the
  // board rules and the name prompt for "Anon").
  bool postsPercentage = false;
};

// The end of a word mix round:
//  - live match: 10 for the exact word, else 0, added to the match total; nothing else (a live
//    combo adds the round at the next-round step);
//  - otherwise 5 to the player for the exact word, else 5 to the device; outside free play the
//    level totals and solved counts; in a combo match (free play included) the combo totals;
//  - a win outside free play: totals, the badge and the streak step; a loss: the streak back to
//    0 and the totals; free play: the free-play totals.
WordMixRoundOutcome scoreWordMixRound(const WordMixRoundInputs& inputs);

// The round's clue for `word`: the dictionary definition of its first entry in `wordlist`,
// cleaned by wordMixClue (words/word_mix_words.h). A word the dictionary does not list gets no
// new clue: `previousClue` is kept ("" in the scene's first round).
std::string wordMixRoundClue(std::string_view word, std::span<const std::string_view> wordlist,
                             std::span<const std::string_view> deflist, std::string previousClue);

}  // namespace quorvalle::anagrams
