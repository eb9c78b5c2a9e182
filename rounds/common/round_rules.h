// Coin and level rules that every round scene applies the same way: paying for an action, the
// win streak shared by the four rounds, the returning-player reward and the level thresholds.
// Plain values in, plain values out; the scenes keep the state (shared state) and show notices.
// Main thread.
#pragma once

#include <optional>
#include <string_view>

namespace quorvalle::rounds {

// ---- Paying for an action ----

inline constexpr int kHintCost = 10;
inline constexpr int kShuffleCost = 10;
inline constexpr int kDictionaryChallengeCost = 10;
inline constexpr int kNumberSwapCost = 20;

// The balance after paying `cost`, or nullopt when the action costs more coins than the player has:
// the scene then opens the coin-shortage dialog (`buyCoins`) *instead* of the action, and nothing
// else of the action happens (a refused hint does not mark the round as hinted either).
std::optional<int> spendCoins(int totalCoins, int cost);

// ---- Results and the win streak ----

enum class RoundResult { win, draw, loss };

// The player wins when the device scored less; equal scores are a draw.
RoundResult roundResult(int yourScore, int deviceScore);

inline constexpr int kStreakNoticeAt = 3;
inline constexpr int kStreakRewardAt = 5;
inline constexpr int kStreakCoins = 20;
// A win in a letters or numbers daily challenge pays this at once instead of counting toward the
// streak (and the streak stays as it was).
inline constexpr int kDailyWinCoins = 2;
inline constexpr int kLevelUpCoins = 50;
inline constexpr int kReturningPlayerCoins = 50;

inline constexpr std::string_view kStreakNoticeText =
    "You have beaten your device 3 times in a row, 2 more and you will receive 20 coins";
inline constexpr std::string_view kStreakRewardText = "You have won \n 20 coins";
// The word mix pays the fifth win at once and says so.
inline constexpr std::string_view kStreakRewardAtOnceText =
    "You have beaten your device 5 times in a row, you have received 20 coins";

enum class StreakEvent {
  none,    // no notice: the scene runs its level check at once
  notice,  // the third win: the notice is shown and the level check waits for its OK
  reward,  // the fifth win: 20 coins to count up, the notice, the level check waits for its OK
};

struct StreakStep {
  int streak = 0;  // the new `streak`
  StreakEvent event = StreakEvent::none;
  int coins = 0;  // coins to count up (20 at the fifth win, else 0)
};

// `addCoins`: a win against the device outside the letters and numbers daily challenges. The
// streak is shared by all four rounds and lives for the process. A draw or a loss outside free
// play sets it to 0; free play and live matches leave it alone.
StreakStep addCoins(int streak);

// `dailyReturnReward`: 50 coins when the round scene starts on the day after the last day played
// (days of the year), else 0. The scene stores today as the last day played either way.
int dailyReturnReward(int dayOfYear, int dateLastPlayed);

// ---- Levels ----

inline constexpr double kLevelPercentage = 100.0;
inline constexpr int kLevelScore = 200;
inline constexpr int kTopLevel = 5;

// A level from 1 to 4 is passed (and at the top level the hall of fame is reached) with a
// percentage against the device of at least 100 and a level score of at least 200.
bool levelPassed(double percentage, int levelScore);

}  // namespace quorvalle::rounds
