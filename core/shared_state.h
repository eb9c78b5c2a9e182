// SharedState: everything that outlives a scene — the player's profile as loaded, the play
// choices and the play mode, round and match scores, the match state, the word lists and the
// coin count-up. The community caches are a device service of their own (community::Caches).
// One object per device (Device::get<SharedState>()), so two devices in one process are two
// players.
//
// Threads: main thread only. Service continuations (database reads, the readiness check,
// advertisement events, received links) are posted to the device's main-thread queue and run
// there, so they write these fields on the main thread; they still follow the hand-over rules the
// game relies on: a list or record is built whole and then stored in one assignment, and a flag
// that announces data is raised after the data.
//
// Texts that may be absent are std::optional: absent is not the same as empty.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "community/records.h"
#include "core/play_mode.h"
#include "platform/subscription.h"

namespace quorvalle::words {
class WordLists;
class WordMixWords;
}  // namespace quorvalle::words

namespace quorvalle::core {

using Text = std::optional<std::string>;
using TextList = std::vector<std::string>;

// The shared state is grouped by the part of the game that owns each group: a reader names the
// group it needs (`const PlayMode& mode = state;`) and every member keeps its own name.

// The player's profile as loaded from the preference store (on every menu visit outside a live
// match; core/profile.h holds each stored member's key, type and default).
struct ProfileState {
  Text displayname;
  int32_t totalCoins = 0;
  int32_t letterLevel = 1, numberLevel = 1, conundrumLevel = 1;
  int32_t yourLetterScore = 0, deviceLetterScore = 0;
  int32_t yourNumberScore = 0, deviceNumberScore = 0;
  int32_t yourConundrumScore = 0, deviceConundrumScore = 0;
  int32_t yourWordmixScore = 0, deviceWordmixScore = 0;
  int32_t yourTotalScore = 0, deviceTotalScore = 0;
  int32_t freePlayYourTotalScore = 0, freePlayDeviceTotalScore = 0;
  int32_t yourTotalComboScore = 0, deviceTotalComboScore = 0;
  int32_t bestComboMatchScore = 0;
  int32_t noOfPerfectScores = 0;
  int32_t numbersSolved = 0, numbersNotSolved = 0;
  int32_t conundrumsSolved = 0, conundrumsNotSolved = 0;
  int32_t wordmixSolved = 0, wordmixNotSolved = 0;
  int32_t conundrumFastestTime = 0, wordmixFastestTime = 0;
  Text conundrumFastestWord, wordmixFastestWord;
  Text longestWordSoFar;
  int32_t letterBadges = 0, numberBadges = 0, conundrumBadges = 0, wordmixBadges = 0, comboBadges = 0;
  int32_t totalBadges = 0;
  int32_t totalWeeklyLetterChallengeScore = 0, totalWeeklyAdvancedLetterChallengeScore = 0;
  int32_t totalWeeklyNumberChallengeScore = 0, totalWeeklyAdvancedNumberChallengeScore = 0;
  int32_t totalWeeklySupremeNumberChallengeScore = 0, totalWeeklyAdvancedSupremeNumberChallengeScore = 0;
  int32_t lastPlayedLetterChallenge = 0, lastPlayedAdvancedLetterChallenge = 0;
  int32_t lastPlayedNumberChallenge = 0, lastPlayedAdvancedNumberChallenge = 0;
  int32_t lastPlayedSupremeNumberChallenge = 0, lastPlayedAdvancedSupremeNumberChallenge = 0;
  int32_t lastPlayedComboChallenge = 0, lastPlayedAdvancedComboChallenge = 0;
  // The year of each last-played day above (its day of the year carries none); 0: not known (a
  // profile from before the years were kept), read as this year.
  int32_t lastPlayedLetterChallengeYear = 0, lastPlayedAdvancedLetterChallengeYear = 0;
  int32_t lastPlayedNumberChallengeYear = 0, lastPlayedAdvancedNumberChallengeYear = 0;
  int32_t lastPlayedSupremeNumberChallengeYear = 0, lastPlayedAdvancedSupremeNumberChallengeYear = 0;
  int32_t lastPlayedComboChallengeYear = 0, lastPlayedAdvancedComboChallengeYear = 0;
  int32_t dateLastPlayed = 0;
  int32_t received50Coins = 0, received50AdvancedCoins = 0;
  Text soundsMuted, clockMuted;
  Text apphasbeenrated;
  Text asktoshare;
  Text level1TipsShown;
  Text postLetterGameAlertShown, postNumberGameAlertShown;
  Text lettersHallOfFameReached = "false", numbersHallOfFameReached = "false",
       conundrumHallOfFameReached = "false";
  Text playerName;
};

// The menu's play choices: the clock (free play itself is a PlayMode).
struct PlayChoices {
  float timeLimit = 30;
  Text timerText = "30";
  bool noTimeLimits = false;
  bool levelInfoShown = false;
};

// The scores of the round and the match being played, and the win streak.
struct RoundScores {
  int32_t yourScore = 0, deviceScore = 0;
  int32_t opponentScore = 0;
  int32_t yourComboScore = 0, deviceComboScore = 0;
  int32_t yourGameScore = 0, opponentGameScore = 0;
  int32_t streak = 0;
};

// A live match as the menu and the rounds see it. The match's database listeners are the match
// session's (online/match_session.h), which outlives the scenes; what it tells the scenes are
// events (online/match_events.h), not flags here.
struct MatchState {
  // `playingMultiplayer` and `playerOne` are the PlayMode's.
  std::string playerOneName, playerTwoName;
  Text gameReference;
  Text yourOpponent;
  bool inMatchQueue = false;
  Text inviteeName;
  bool chatOff = false;
};

// The word data, loaded once per process before the first scene plays.
struct WordData {
  std::shared_ptr<const words::WordLists> wordLists;  // null until loaded ("words is absent")
  std::shared_ptr<const words::WordMixWords> wordMixWords;
};

// What the device's session keeps between scenes: the coin count-up and advertisements, the day,
// region and services, and the choices other scenes hand to the next one.
struct SessionState {
  float coinCounter = 0;
  bool gettingCoins = false;
  bool doublingCoins = false;

  int32_t dayOfYear = 0;
  Text localeVal;
  Text onlineServicesReady;
  Subscription receivedLinks;  // the menu's received-link handler, subscribed once per process

  std::optional<community::lettersModel> postedLettersGame;   // the posted game chosen in the table, letters
  std::optional<community::numbersModel> postedNumbersGame;   // ... numbers
  int32_t gameNumber = 0;                          // its index
  std::string leaderboardToView;                   // the board or hall-of-fame tab to open
  std::string boardTitle;                          // the label of the hub's button that opened the board
};

struct SharedState : ProfileState, PlayChoices, PlayMode, RoundScores, MatchState, WordData,
                     SessionState {
  // The player's key in the lobby, match and board nodes: display name then region code.
  std::string playerKey() const { return displayname.value_or("") + localeVal.value_or(""); }
};

}  // namespace quorvalle::core
