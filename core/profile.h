// The player's profile in the preference store: one table holds every stored member of the shared
// state with its key, its type and its default. Loading reads every key into the shared state at
// the start of a menu visit (and before a game's first scene plays); every write of a stored member
// goes through store()/set() here, so no other code names a key. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "core/shared_state.h"
#include "platform/preference_store.h"
#include "vocabulary/game_kinds.h"

namespace quorvalle::core {

// Reads every profile key with its default; `displayname` takes a non-empty legacy "playerName";
// `totalBadges` is the sum of the five badge counters. Never writes to the store.
void getUserDefaults(SharedState& state, const PreferenceStore& store);

// Stores the four all-time totals (keys "yourScore", "computerScore", "freePlayYourScore" and
// "freePlayComputerScore").
void saveUserDefaults(const SharedState& state, PreferenceStore& store);

// The key a stored member is kept under. Requires: the member is in the profile table (a
// programming error otherwise: the process stops naming it).
std::string_view profileKey(int32_t SharedState::*field);
std::string_view profileKey(Text SharedState::*field);

// A daily challenge's members: the UTC day it was last finished, the year kept beside that day,
// and this week's total (null for the combo challenges, which keep none).
struct ChallengeMembers {
  int32_t SharedState::*lastPlayed;
  int32_t SharedState::*lastPlayedYear;
  int32_t SharedState::*weeklyTotal;
};
const ChallengeMembers& challengeMembers(Challenge challenge);

// The year kept beside a daily challenge's last-played day (`lastPlayedLetterChallenge` ->
// `lastPlayedLetterChallengeYear`); null for any other member.
int32_t SharedState::*lastPlayedYear(int32_t SharedState::*lastPlayed);

// Writes the member's current value under its key.
void store(const SharedState& state, PreferenceStore& prefs, int32_t SharedState::*field);
void store(const SharedState& state, PreferenceStore& prefs, Text SharedState::*field);
// Sets the member and stores it.
void set(SharedState& state, PreferenceStore& prefs, int32_t SharedState::*field, int32_t value);
void set(SharedState& state, PreferenceStore& prefs, Text SharedState::*field, std::string value);

// Sets the member to `value` and stores it when `value` differs from `old` (the value before the
// round that changed it).
void setAndStoreIfChanged(SharedState& state, PreferenceStore& prefs, int32_t SharedState::*field, int32_t value,
                          int32_t old);

// Text flags ("true" / "false", e.g. `soundsMuted`, `lettersHallOfFameReached`): read and set only
// here. A flag that is absent (the profile not loaded) is neither on nor off.
inline bool isOn(const Text& flag) { return flag && *flag == "true"; }
inline bool isOff(const Text& flag) { return flag && *flag == "false"; }
inline const char* flagText(bool on) { return on ? "true" : "false"; }
void setFlag(SharedState& state, PreferenceStore& prefs, Text SharedState::*field, bool on);

// Every sound effect of the game (taps, pops, coins, badges, the level sound) plays only while
// this holds: the player has not switched the sounds off. The clock's tick has its own switch.
inline bool soundEffectsOn(const SharedState& state) {
  return isOff(state.soundsMuted);
}

}  // namespace quorvalle::core
