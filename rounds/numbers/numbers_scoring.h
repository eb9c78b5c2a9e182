// Scoring a numbers round: the player's answer against the saved calculation, the device's answer
// with the level handicap, totals and the percentage against the device, badges and coins, levels,
// and a round's whole outcome in the order the end of the round works it out (`setScores`).
// Values in, values out: the numbers scene passes the shared state's values and then stores,
// shows and posts what comes back; nothing here touches the screen or the network. Main thread.
#pragma once

#include <optional>
#include <string>

#include "core/play_mode.h"
#include "rounds/common/range_draw.h"
#include "rounds/common/round_rules.h"
#include "rounds/numbers/calculation_search.h"
#include "rounds/numbers/number_pools.h"

namespace quorvalle::numbers {

inline constexpr int kNothingSaved = 11;  // `awayFromTarget` when no calculation was saved

// ---- The player's answer ----

struct YourAnswer {
  int yourScore = 0;
  std::string panel;            // the player's calculation panel after scoring
  std::string calculationLine;  // the calculation line after scoring
  bool notSolved = false;       // an answer 1 to 10 away: `numbersNotSolved` += 1
  bool usedSaved = false;       // the saved calculation scored
};

// The player's side of `setScores`. `answer` is the answer line read as an integer (nullopt when
// it is empty); `awayFromTarget` the saved calculation's distance (11: none); `savedPanel` the
// player's calculation panel, which shows the saved calculation when there is one.
//  - an answer within 10 scores its mark, unless the saved calculation is strictly nearer, which
//    then scores (7 within 5, else 5) and the panel keeps it with "\n  : " and the score;
//  - no answer within 10 but a saved calculation: that scores, the panel gets " : " and the score;
//  - neither: 0, the panel shows the answer with " : 0", or "No Calculation" without one.
YourAnswer scoreYourAnswer(int target, std::optional<long long> answer, int awayFromTarget,
                           const std::string& calculationLine, const std::string& savedPanel);

// ---- The device's answer ----

struct DeviceAnswer {
  std::string calculation;  // "" for none
  int value = 0;
  int deviceScore = 0;
  std::string panel;  // "No Calculation", or the calculation + "\n : " + value + " : " + score
  bool operator==(const DeviceAnswer&) const = default;
};

// Draw bounds of the handicap: r6 = draw(0, 6), r3 = draw(0, 3).
inline constexpr int kHandicapDrawSix = 6;
inline constexpr int kHandicapDrawThree = 3;

// `setDeviceScore`: the search's best counts only strictly inside the window (at most 9 away);
// otherwise "No Calculation" and 0, with no draw. When it counts, the `deviceHandicap` of
// `numberLevel` and the player's score may replace it by a length's recorded best of a given mark
// (the first of lengths 3 to 6 with that mark); at most one draw. The score is the value's mark,
// at least 5 (a taken calculation 10 away scores 5).
DeviceAnswer setDeviceScore(const CalculationSearchResult& search, int target, int numberLevel,
                            int yourScore, const rounds::RangeDraw& draw);

// The best-calculation panel (`showTheNumbers`): the search's true best, "expr : value : mark",
// the mark 10, 7 or else 5; "" when the search found nothing.
std::string bestCalculationText(const CalculationSearchResult& search, int target);

// ---- Totals and percentage ----

// `dpercentage`: yours * 100 / the device's; 0 when yours is 0; then 100 when the device's is 0
// (so two zero totals make 100). Level points and free-play totals alike.
double numbersPercentage(int yours, int devices);
// The integer part followed by "%".
std::string percentageLabel(double percentage);

// ---- The player's numbers profile as scoring reads and changes it ----

struct NumbersProgress {
  int numberLevel = 1;  // 1..5
  int yourNumberScore = 0, deviceNumberScore = 0;
  double dpercentage = 0;
  int yourTotalScore = 0, deviceTotalScore = 0;
  int freePlayYourTotalScore = 0, freePlayDeviceTotalScore = 0;
  int yourComboScore = 0, deviceComboScore = 0;
  int yourGameScore = 0;  // live-match total
  int numberBadges = 0, totalBadges = 0;
  int numbersSolved = 0, numbersNotSolved = 0;
  int streak = 0;
  int totalCoins = 0;
  int lastPlayedNumberChallenge = 0, lastPlayedAdvancedNumberChallenge = 0;
  int lastPlayedSupremeNumberChallenge = 0, lastPlayedAdvancedSupremeNumberChallenge = 0;
  bool level1TipsShown = false;
  bool numbersHallOfFameReached = false;  // set here when the entry falls due
  bool operator==(const NumbersProgress&) const = default;
};

// ---- Levels ----

enum class HallOfFameText { none, askForReview, tryOtherPuzzle };

struct NumbersLevelCheck {
  std::optional<int> levelUp;      // the new level; both level scores are then 0 ("0%")
  bool hallOfFameDue = false;      // post the entry (unless opted out); the flag is set already
  HallOfFameText hallOfFameText = HallOfFameText::none;  // level 5 with the hall of fame reached
  bool operator==(const NumbersLevelCheck&) const = default;
};

// `checkLevels`. `networkReachable` gates the hall-of-fame entry; `appHasBeenRated` picks the
// text shown once it is reached.
NumbersLevelCheck checkLevels(NumbersProgress& progress, bool networkReachable, bool appHasBeenRated);

std::string levelUpNotice(int newLevel);
std::string levelPanelText(int numberLevel);
inline constexpr std::string_view kBadgeNoticeText =
    "You have solved the calculation perfectly and earned 1 number badge";

// ---- A whole round ----

struct NumbersRoundInputs {
  // The round's play mode (forRound): in a combo match the scores also go to the combo totals.
  core::PlayMode mode;
  int target = 0;
  std::optional<long long> answer;  // the answer line as an integer; nullopt when empty
  int awayFromTarget = kNothingSaved;
  std::string calculationLine, savedPanel;
  CalculationSearchResult search;  // read after the search was stopped; unused in a live match
  rounds::RangeDraw draw;          // the device generator, for the handicap
  bool networkReachable = false, appHasBeenRated = false;
  int dayOfYear = 1;
  NumbersProgress progress;
};

// When the scene runs the level check: at once, after the streak notice's OK, or not this round.
enum class LevelCheckMoment { none, atOnce, afterStreakNotice };

struct NumbersRoundOutcome {
  YourAnswer you;
  DeviceAnswer device;  // empty in a live match
  rounds::RoundResult result = rounds::RoundResult::draw;
  NumbersProgress progress;     // after the round: store what changed
  std::string percentageLabel;  // "" in a live match
  bool badge = false;           // the badge notice (a perfect calculation)
  int coinsAtOnce = 0;          // 2 for a numbers daily-challenge win, in `totalCoins` already
  rounds::StreakStep streak;    // the win-streak step (event none otherwise)
  LevelCheckMoment levelCheck = LevelCheckMoment::none;
  NumbersLevelCheck level;
  bool showTips = false;       // the tips text with its buttons, once per profile
  bool postsResult = false;    // a posted game or numbers daily challenge: `post` when reachable
  bool greatJob = false;       // a win outside posted games and the two numbers challenges
};

// The end of a numbers round against the device (or the player's side in a live match), in the
// game's order: the device's answer, the combo totals, then free play only the free-play totals;
// a win the totals, then badges and coins; a draw or loss the streak back to 0, totals, badges
// and the level check.
NumbersRoundOutcome scoreNumbersRound(const NumbersRoundInputs& inputs);

}  // namespace quorvalle::numbers
