// Scoring a conundrum round: the acceptance rule, the round's 10 points, the conundrum totals and
// percentage, the solved counts and fastest solve, the 4 conundrum badges and the win streak, the
// level check, and in a combo match the combo totals and the combo end step — in the order the end
// of the round works them out (`setScores`). Values in, values out: the conundrum scene passes the
// shared state's values, then stores, shows and posts what comes back. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/play_mode.h"
#include "rounds/anagrams/combo_end.h"
#include "rounds/common/round_rules.h"

namespace quorvalle::anagrams {

inline constexpr int kConundrumPoints = 10;
inline constexpr int kConundrumBadges = 4;
inline constexpr std::string_view kConundrumBadgeNotice =
    "You have solved the conundrum perfectly and earned 4 conundrum badges";

// The acceptance rule: the answer counts when it is the puzzle word, or another arrangement of all
// its nine letters that the player dictionary lists. Anything shorter, "" included, does not.
bool conundrumAnswerCounts(std::string_view answer, std::string_view word,
                           bool answerInPlayerDictionary);

// The player's conundrum profile as scoring reads and changes it. Field names are the shared
// state's; the scene copies them in and stores the changed ones.
struct ConundrumProgress {
  int conundrumLevel = 1;  // 1..5
  int yourConundrumScore = 0, deviceConundrumScore = 0;
  double dpercentage = 0;  // the scene's percentage last computed; read by the level check
  int conundrumsSolved = 0, conundrumsNotSolved = 0;
  int conundrumFastestTime = 0;
  std::string conundrumFastestWord;
  int conundrumBadges = 0, comboBadges = 0, totalBadges = 0;
  int noOfPerfectScores = 0;
  int yourComboScore = 0, deviceComboScore = 0;
  int yourTotalComboScore = 0, deviceTotalComboScore = 0;
  int bestComboMatchScore = 0;
  int yourTotalScore = 0, deviceTotalScore = 0;
  int freePlayYourTotalScore = 0, freePlayDeviceTotalScore = 0;
  int lastPlayedComboChallenge = 0, lastPlayedAdvancedComboChallenge = 0;
  int streak = 0;
  int yourGameScore = 0;  // live-match total
  bool conundrumHallOfFameReached = false;  // read only: the scene sets it when it posts the entry

  bool operator==(const ConundrumProgress&) const = default;
};

struct ConundrumRoundInputs {
  // The round's play mode (forRound); in a combo match the conundrum is the match's last round.
  core::PlayMode mode;
  std::string word;         // the puzzle word
  std::string answer;       // AnagramEntry::answer()
  double secondsLeft = 0;   // `fastestTime`: the clock at the submit
  std::function<bool(std::string_view)> inPlayerDictionary;  // `wordlist` membership
  ConundrumProgress progress;
  int dayOfYear = 1;
};

struct ConundrumLevelCheck {
  std::optional<int> levelUp;  // the new `conundrumLevel` (scores already reset in `progress`)
  // Level 5 with the thresholds met and the hall of fame not reached: the scene posts the entry
  // when the network is reachable and sets `conundrumHallOfFameReached`.
  bool hallOfFameDue = false;
  bool operator==(const ConundrumLevelCheck&) const = default;
};

// When the scene shows the level check: at once, after the win streak's notice, or never (free
// play and live matches).
enum class LevelCheckMoment { none, atOnce, afterStreakNotice };

// What `recordTotals` posts; the scene applies the board rules (not opted out, network
// reachable, an "Anon" player gets the name prompt instead of the percentage post).
enum class ConundrumPost { none, conundrumPercentage, comboChallengeScore };

struct ConundrumRoundOutcome {
  bool counted = false;
  int yourScore = 0, deviceScore = 0;
  std::string yourLabel;    // "You\n10" or "You\n0"
  std::string deviceLabel;  // "Device\n0" or "Device\n10"; "" in a live match
  rounds::RoundResult result = rounds::RoundResult::draw;

  ConundrumProgress progress;  // after the round: store what changed
  std::string percentageLabel, yourTotalLabel, deviceTotalLabel;  // "" in a live match
  bool newFastestRecord = false;

  bool conundrumBadges = false;  // a win: the badge notice and 4 badges (already in `progress`)
  rounds::StreakStep streak;     // the win's streak step (event none otherwise)
  LevelCheckMoment levelCheck = LevelCheckMoment::none;
  ConundrumLevelCheck level;

  ConundrumPost post = ConundrumPost::none;
  // In a combo match (not live): the combo end step's award, made once here, and the combo score
  // dialog that follows it (also in a free-play combo, which earns no badges).
  ComboBadges comboBadges = ComboBadges::none;
  bool comboDialog = false;
};

// `checkLevels` on the progress after the totals: at levels 1 to 4, a percentage of at least 100
// and at least 200 level points (unless the hall of fame was reached) advance one level and reset
// the level points and the percentage to 0. Level 5 is final.
ConundrumLevelCheck checkConundrumLevels(ConundrumProgress& progress);

// The end of a conundrum round:
//  - live match: 10 or 0 by the acceptance rule, added to the match total; nothing else;
//  - otherwise 10 to the player or to the device; outside free play the solved counts and level
//    points; in a combo match the round joins the combo totals and, outside free play, the
//    finished match joins the lifetime combo sums;
//  - free play: the free-play totals (and the combo dialog in a combo), nothing more;
//  - a win: totals, badges, the streak step, then the level check; a loss: the streak back to 0,
//    totals, the level check;
//  - in a combo match outside free play, the combo badges of the final total.
ConundrumRoundOutcome scoreConundrumRound(const ConundrumRoundInputs& inputs);

// ---- Level texts ----

struct LevelPanel {
  std::string text;
  bool rateButton = false;
  bool wordLoverButton = false;
  bool operator==(const LevelPanel&) const = default;
};

// The level panel after a round (`checkLevels`), and after the definition panel closes (outside
// a live match), which words it slightly differently.
enum class LevelPanelMoment { afterRound, definitionClosed };
LevelPanel conundrumLevelPanel(int conundrumLevel, bool hallOfFameReached, bool appHasBeenRated,
                               LevelPanelMoment moment);
// The level-up notice's text for the new level (the level-5 text announces the hall of fame).
std::string conundrumLevelUpNotice(int newLevel);

}  // namespace quorvalle::anagrams
