// Scoring a letters round: the letters scoring rule, totals and the percentage against the device,
// badges, level-ups, and a round's whole outcome in the order the end of the round works it out
// (`setScores`). Values in, values out: the letters scene passes the shared state's values and
// then stores, shows and posts what comes back; nothing here touches the screen or the network.
// Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rounds/common/received_answer.h"
#include "rounds/common/round_rules.h"
#include "core/play_mode.h"
#include "rounds/letters/word_search.h"

namespace quorvalle::letters {

// ---- The letters scoring rule ----

inline constexpr int kNineLetterScore = rounds::kNineLetterWordScore;

// A word in the player dictionary scores its length, a nine-letter one 18; any other text
// (including "" and "No Word") scores 0. The device's word, a word the dictionary challenge
// credits and the opponent's word received in a live match score by the same rule.
int letterScore(std::string_view word, bool inPlayerDictionary);

// The word labels after a round: "CART : 4", or "No Word : 0" for "".
std::string wordLabel(std::string_view word, int score);

// ---- Totals and percentage ----

// `dpercentage`: your letter score * 100 / the device's, as a double; 0 when yours is 0, and then
// 100 when the device's is 0 (so two zero totals make 100).
double letterPercentage(int yourLetterScore, int deviceLetterScore);
// Free play: your total * 100 / the device's; 0 when yours is 0, your total * 100 when the
// device's is 0.
double freePlayPercentage(int yourTotal, int deviceTotal);
// The integer part followed by "%" ("100%").
std::string percentageLabel(double percentage);

// ---- The player's letters profile, as scoring reads and changes it ----

// Field names are the shared state's; the scene copies them in and stores the changed ones.
struct LettersProgress {
  int letterLevel = 1;  // 1..5
  int yourLetterScore = 0, deviceLetterScore = 0;
  double dpercentage = 0;  // the scene's percentage last computed; 0 when the scene starts
  int yourTotalScore = 0, deviceTotalScore = 0;
  int freePlayYourTotalScore = 0, freePlayDeviceTotalScore = 0;
  int yourComboScore = 0, deviceComboScore = 0;
  int yourGameScore = 0;  // live-match total
  int letterBadges = 0, totalBadges = 0;
  std::string longestWordSoFar;
  int streak = 0;
  int totalCoins = 0;
  int lastPlayedLetterChallenge = 0, lastPlayedAdvancedLetterChallenge = 0;
  bool level1TipsShown = false;
  bool lettersHallOfFameReached = false;  // read only: the scene sets it when it posts the entry

  bool operator==(const LettersProgress&) const = default;
};

// ---- Badges ----

inline constexpr std::string_view kLongestWordBadgeText =
    "You have increased your longest word 1 letter badge awarded";
inline constexpr std::string_view kNineLetterBadgeText =
    "You have used all 9 letters, 5 letter badges awarded";

struct BadgeAward {
  bool longestWord = false;  // 1 badge: a new longest word
  bool allNine = false;      // 5 badges: all nine letters used
  int count() const { return (longestWord ? 1 : 0) + (allNine ? 5 : 0); }
  bool any() const { return longestWord || allNine; }
  // The badge notice's text: the nine-letter text when both were earned; "" for none.
  std::string_view notice() const;
  bool operator==(const BadgeAward&) const = default;
};

// The badges of `checkForBadges`: `scoringWord` is the player's word when it scored, else "".
// A word longer than `longestWordSoFar` (or the first) becomes it and earns 1 badge; a nine-letter
// word earns 5; both can come together. Only a word that scores earns badges: a typed text that is
// not in the player dictionary earns none, however long.
BadgeAward checkForBadges(LettersProgress& progress, std::string_view scoringWord);

// ---- Levels ----

struct LevelCheck {
  std::optional<int> levelUp;  // the new `letterLevel` when the player advanced
  // Level 5 with the thresholds met and the hall of fame not reached yet: the scene posts the
  // entry and sets `lettersHallOfFameReached` when the network is reachable (unless the player
  // opted out of the boards, when it only sets the flag).
  bool hallOfFameDue = false;
  bool operator==(const LevelCheck&) const = default;
};

// `checkLevels`: at levels 1 to 4, a percentage of at least 100 and a letter score of at least 200
// advance one level and reset both letter scores to 0 (the percentage label then reads "0%").
LevelCheck checkLevels(LettersProgress& progress);

// The level-up notice's text for the new level (the level-5 text announces the hall of fame).
std::string levelUpNotice(int newLevel);
// The level panel's text after a round at `letterLevel`.
std::string levelPanelText(int letterLevel);

// ---- A whole round ----

struct LettersRoundInputs {
  // The round's play mode (forRound): in a combo match the scores also go to the combo totals.
  core::PlayMode mode;
  // The letters on the filled answer tiles in order; "" when none is filled.
  std::string typedWord;
  // The search's results, read after the search was stopped and joined. Unused in a live match.
  LettersSearchResult search;
  // The device generator's draw(0, kDeviceDrawEnd) for this round. Unused in a live match.
  int deviceDraw = 0;
  // Membership of the player dictionary (`dict`).
  std::function<bool(std::string_view)> inPlayerDictionary;
  LettersProgress progress;
  int dayOfYear = 1;
};

// When the scene runs what the level check found: at once, after the streak notice's OK, or not
// in this round (a letters daily-challenge win that earned a badge).
enum class LevelCheckMoment { none, atOnce, afterStreakNotice };

struct LettersRoundOutcome {
  // The player's side.
  std::string answer;  // `answer`: the word kept for the definition and the dictionary challenge
  int yourScore = 0;
  std::string yourWordLabel;
  bool dictionaryChallengeOffered = false;  // show `challengeWord`

  // The device's side (empty in a live match). `deviceWord` becomes `bestWordSoFar`.
  std::string deviceWord;
  int deviceScore = 0;
  std::string deviceWordLabel;

  rounds::RoundResult result = rounds::RoundResult::draw;
  LettersProgress progress;     // after the round: store what changed
  std::string percentageLabel;  // "" in a live match

  BadgeAward badges;
  int coinsAtOnce = 0;  // 2 for a letters daily-challenge win, added to `totalCoins` already
  rounds::StreakStep streak;  // the win-streak step of a win outside those (event none otherwise)

  LevelCheckMoment levelCheck = LevelCheckMoment::none;
  LevelCheck level;  // what the level check found (a level-up is already in `progress`)

  bool showTips = false;  // the tips text with the reset-level and tips buttons, once per profile
  bool postsResult = false;  // a posted game or letters daily challenge: `post` runs when online
};

// The end of a letters round (`setScores` with `setDeviceScore`, `recordTotals`,
// `checkForBadges`, `addCoins` and `checkLevels`), in the game's order:
//  - live match: the player's word only ("No Word" when none) and the match total;
//  - free play: the device's answer and the free-play totals, nothing else;
//  - a win: totals, then badges, then the 2 daily coins or the streak step, with the level check
//    after the badges when none was earned, else at the end of the coin step;
//  - a draw or a loss: the streak back to 0, badges (and the level check on the totals before
//    this round when none was earned), totals, and the level check again.
LettersRoundOutcome scoreLettersRound(const LettersRoundInputs& inputs);

}  // namespace quorvalle::letters
