/*
 * Moves the player's profile between SharedState and the preference store through two tables that
 * pair a key with a pointer to member. Loading walks both tables, overwrites the listed members,
 * then derives the display name and the badge total. Storing goes the other way one member at a
 * time: store() finds the key by comparing member pointers in entry(). The set functions change
 * the member first and then call store(), which reads the value back out of the state. A third
 * table, indexed by Challenge, groups the members of each daily challenge.
 */
#include "core/profile.h"

#include <cstdio>
#include <cstdlib>

namespace quorvalle::core {

namespace {

// A pointer to member names the member without an object, so one table serves the SharedState of
// every device in the process.
struct IntKey {
  // Saved values are found under this text, which can differ from the member's name
  // ("computerScore" holds deviceTotalScore). Changing it cuts existing profiles off from their
  // value.
  const char* key;
  int32_t SharedState::*field;
  // Separate from the member's initial value in the struct: totalCoins is 0 in a new SharedState
  // and becomes 50 when a profile without that key is loaded.
  int32_t defaultValue;
};


// Flags live here too, as the exact texts "true" and "false" that isOn and isOff compare with.
struct TextKey {
  const char* key;
  Text SharedState::*field;
  const char* defaultValue;
};

// Key, field, default — the whole persisted profile.
constexpr IntKey kIntKeys[] = {
    {"totalCoins", &SharedState::totalCoins, 50},
    {"letterLevel", &SharedState::letterLevel, 1},
    {"numberLevel", &SharedState::numberLevel, 1},
    {"conundrumLevel", &SharedState::conundrumLevel, 1},
    {"yourLetterScore", &SharedState::yourLetterScore, 0},
    {"deviceLetterScore", &SharedState::deviceLetterScore, 0},
    {"yourNumberScore", &SharedState::yourNumberScore, 0},
    {"deviceNumberScore", &SharedState::deviceNumberScore, 0},
    {"yourConundrumScore", &SharedState::yourConundrumScore, 0},
    {"deviceConundrumScore", &SharedState::deviceConundrumScore, 0},
    {"yourWordmixScore", &SharedState::yourWordmixScore, 0},
    {"deviceWordmixScore", &SharedState::deviceWordmixScore, 0},
    {"yourScore", &SharedState::yourTotalScore, 0},
    {"computerScore", &SharedState::deviceTotalScore, 0},
    {"freePlayYourScore", &SharedState::freePlayYourTotalScore, 0},
    {"freePlayComputerScore", &SharedState::freePlayDeviceTotalScore, 0},
    {"yourTotalComboScore", &SharedState::yourTotalComboScore, 0},
    {"deviceTotalComboScore", &SharedState::deviceTotalComboScore, 0},
    {"bestComboMatchScore", &SharedState::bestComboMatchScore, 0},
    {"noOfPerfectScores", &SharedState::noOfPerfectScores, 0},
    {"numbersSolved", &SharedState::numbersSolved, 0},
    {"numbersNotSolved", &SharedState::numbersNotSolved, 0},
    {"conundrumsSolved", &SharedState::conundrumsSolved, 0},
    {"conundrumsNotSolved", &SharedState::conundrumsNotSolved, 0},
    {"conundrumFastestTime", &SharedState::conundrumFastestTime, 0},
    {"wordmixSolved", &SharedState::wordmixSolved, 0},
    {"wordmixNotSolved", &SharedState::wordmixNotSolved, 0},
    {"wordmixFastestTime", &SharedState::wordmixFastestTime, 0},
    {"letterBadges", &SharedState::letterBadges, 0},
    {"numberBadges", &SharedState::numberBadges, 0},
    {"conundrumBadges", &SharedState::conundrumBadges, 0},
    {"wordmixBadges", &SharedState::wordmixBadges, 0},
    {"comboBadges", &SharedState::comboBadges, 0},
    // Stored by the rounds with the counters; loading sums the five counters instead.
    {"totalBadges", &SharedState::totalBadges, 0},
    {"totalWeeklyLetterChallengeScore", &SharedState::totalWeeklyLetterChallengeScore, 0},
    {"totalWeeklyAdvancedLetterChallengeScore", &SharedState::totalWeeklyAdvancedLetterChallengeScore, 0},
    {"totalWeeklyNumberChallengeScore", &SharedState::totalWeeklyNumberChallengeScore, 0},
    {"totalWeeklyAdvancedNumberChallengeScore", &SharedState::totalWeeklyAdvancedNumberChallengeScore, 0},
    {"totalWeeklySupremeNumberChallengeScore", &SharedState::totalWeeklySupremeNumberChallengeScore, 0},
    {"totalWeeklyAdvancedSupremeNumberChallengeScore", &SharedState::totalWeeklyAdvancedSupremeNumberChallengeScore, 0},
    {"lastPlayedLetterChallenge", &SharedState::lastPlayedLetterChallenge, 0},
    {"lastPlayedAdvancedLetterChallenge", &SharedState::lastPlayedAdvancedLetterChallenge, 0},
    {"lastPlayedNumberChallenge", &SharedState::lastPlayedNumberChallenge, 0},
    {"lastPlayedAdvancedNumberChallenge", &SharedState::lastPlayedAdvancedNumberChallenge, 0},
    {"lastPlayedSupremeNumberChallenge", &SharedState::lastPlayedSupremeNumberChallenge, 0},
    {"lastPlayedAdvancedSupremeNumberChallenge", &SharedState::lastPlayedAdvancedSupremeNumberChallenge, 0},
    {"lastPlayedComboChallenge", &SharedState::lastPlayedComboChallenge, 0},
    {"lastPlayedAdvancedComboChallenge", &SharedState::lastPlayedAdvancedComboChallenge, 0},
    {"lastPlayedLetterChallengeYear", &SharedState::lastPlayedLetterChallengeYear, 0},
    {"lastPlayedAdvancedLetterChallengeYear", &SharedState::lastPlayedAdvancedLetterChallengeYear, 0},
    {"lastPlayedNumberChallengeYear", &SharedState::lastPlayedNumberChallengeYear, 0},
    {"lastPlayedAdvancedNumberChallengeYear", &SharedState::lastPlayedAdvancedNumberChallengeYear, 0},
    {"lastPlayedSupremeNumberChallengeYear", &SharedState::lastPlayedSupremeNumberChallengeYear, 0},
    {"lastPlayedAdvancedSupremeNumberChallengeYear", &SharedState::lastPlayedAdvancedSupremeNumberChallengeYear, 0},
    {"lastPlayedComboChallengeYear", &SharedState::lastPlayedComboChallengeYear, 0},
    {"lastPlayedAdvancedComboChallengeYear", &SharedState::lastPlayedAdvancedComboChallengeYear, 0},
    {"dateLastPlayed", &SharedState::dateLastPlayed, 0},
    {"received50Coins", &SharedState::received50Coins, 0},
    {"received50AdvancedCoins", &SharedState::received50AdvancedCoins, 0},
};

// A new profile member needs a row here or in kIntKeys: without one, loading passes it over and
// storing it aborts.
constexpr TextKey kTextKeys[] = {
    {"displayname", &SharedState::displayname, "Anon"},
    {"playerName", &SharedState::playerName, ""},
    {"conundrumFastestWord", &SharedState::conundrumFastestWord, ""},
    {"wordmixFastestWord", &SharedState::wordmixFastestWord, ""},
    {"longestWordSoFar", &SharedState::longestWordSoFar, ""},
    {"soundsMuted", &SharedState::soundsMuted, "false"},
    {"clockMuted", &SharedState::clockMuted, "false"},
    {"apphasbeenrated", &SharedState::apphasbeenrated, "false"},
    {"asktoshare", &SharedState::asktoshare, "true"},
    {"level1TipsShown", &SharedState::level1TipsShown, "false"},
    {"postLetterGameAlertShown", &SharedState::postLetterGameAlertShown, "false"},
    {"postNumberGameAlertShown", &SharedState::postNumberGameAlertShown, "false"},
    {"lettersHallOfFameReached", &SharedState::lettersHallOfFameReached, "false"},
    {"numbersHallOfFameReached", &SharedState::numbersHallOfFameReached, "false"},
    {"conundrumHallOfFameReached", &SharedState::conundrumHallOfFameReached, "false"},
    {"onlineServicesReady", &SharedState::onlineServicesReady, "false"},
};


// Searches the table row by row for the member pointer. The result refers into a static table, so
// it stays valid after the call.
template <class Table, class Field> const auto& entry(const Table& table, Field field) {
  for (const auto& k : table)
    if (k.field == field) return k;
  std::fprintf(stderr, "a shared-state member without a profile key was stored\n");
  // Stops the process in builds without assertions too. abort() does not return, so the function
  // needs no value for a failed search.
  std::abort();
}

}  // namespace

// Overwrites every member in the tables, so a change that was not stored before the next load is
// lost.
void getUserDefaults(SharedState& s, const PreferenceStore& store) {
  // `.` binds tighter than `.*`, so this reads as s.*(k.field).
  for (const auto& k : kIntKeys) s.*k.field = store.getInt(k.key, k.defaultValue);
  for (const auto& k : kTextKeys) s.*k.field = store.getString(k.key, k.defaultValue);
  // Has to follow the text loop, which has just given playerName a value; before that the optional
  // could be absent and `->` invalid. Only the member changes here, not what is stored under
  // "displayname".
  if (!s.playerName->empty()) s.displayname = s.playerName;
  // Replaces the total just loaded from its own key: counters of 3, 1, 0, 2 and 1 give 7 whatever
  // was stored there.
  s.totalBadges = s.letterBadges + s.wordmixBadges + s.conundrumBadges + s.numberBadges + s.comboBadges;
}

// The parameter is called `prefs` because one called `store` would hide the store() function
// called below.
void saveUserDefaults(const SharedState& s, PreferenceStore& prefs) {
  for (auto field : {&SharedState::yourTotalScore, &SharedState::deviceTotalScore, &SharedState::freePlayYourTotalScore,
                     &SharedState::freePlayDeviceTotalScore})
    store(s, prefs, field);
}

// The view points at a string literal in the table, so callers may keep it.
std::string_view profileKey(int32_t SharedState::*field) { return entry(kIntKeys, field).key; }
std::string_view profileKey(Text SharedState::*field) { return entry(kTextKeys, field).key; }

namespace {
using S = SharedState;
// In the order of Challenge.
const ChallengeMembers kChallengeMembers[] = {
    {&S::lastPlayedLetterChallenge, &S::lastPlayedLetterChallengeYear, &S::totalWeeklyLetterChallengeScore},
    {&S::lastPlayedAdvancedLetterChallenge, &S::lastPlayedAdvancedLetterChallengeYear,
     &S::totalWeeklyAdvancedLetterChallengeScore},
    {&S::lastPlayedNumberChallenge, &S::lastPlayedNumberChallengeYear, &S::totalWeeklyNumberChallengeScore},
    {&S::lastPlayedAdvancedNumberChallenge, &S::lastPlayedAdvancedNumberChallengeYear,
     &S::totalWeeklyAdvancedNumberChallengeScore},
    {&S::lastPlayedSupremeNumberChallenge, &S::lastPlayedSupremeNumberChallengeYear,
     &S::totalWeeklySupremeNumberChallengeScore},
    {&S::lastPlayedAdvancedSupremeNumberChallenge, &S::lastPlayedAdvancedSupremeNumberChallengeYear,
     &S::totalWeeklyAdvancedSupremeNumberChallengeScore},
    {&S::lastPlayedComboChallenge, &S::lastPlayedComboChallengeYear, nullptr},
    {&S::lastPlayedAdvancedComboChallenge, &S::lastPlayedAdvancedComboChallengeYear, nullptr},
};
// Ties the row count to the enum's last value, so a missing row fails to compile. It cannot see
// two rows swapped; their order must be kept by hand.
static_assert(std::size(kChallengeMembers) == size_t(Challenge::advancedCombo) + 1);
}  // namespace

// The value is used as an index with no range check, so it must be a real Challenge. Check
// weeklyTotal for null before applying it to a state.
const ChallengeMembers& challengeMembers(Challenge challenge) { return kChallengeMembers[size_t(challenge)]; }

// Compares each row's lastPlayed member: lastPlayedSupremeNumberChallenge matches the fifth row
// and gives lastPlayedSupremeNumberChallengeYear.
int32_t SharedState::*lastPlayedYear(int32_t SharedState::*lastPlayed) {
  for (const ChallengeMembers& m : kChallengeMembers)
    if (m.lastPlayed == lastPlayed) return m.lastPlayedYear;
  // Callers must test for this null, since applying a null member pointer to a state is undefined.
  return nullptr;
}

// Takes the value from the state, so the member must already hold what is to be kept.
void store(const SharedState& s, PreferenceStore& prefs, int32_t SharedState::*field) {
  prefs.setInt(profileKey(field), s.*field);
}

void store(const SharedState& s, PreferenceStore& prefs, Text SharedState::*field) {
  // An absent text is written as an empty one, so the stored value no longer tells the two apart.
  prefs.setString(profileKey(field), (s.*field).value_or(""));
}

void set(SharedState& s, PreferenceStore& prefs, int32_t SharedState::*field, int32_t value) {
  // Must come before store(), which would otherwise write the old value.
  s.*field = value;
  store(s, prefs, field);
}

// `value` is moved from in the first line; store() reads the text from the member instead.
void set(SharedState& s, PreferenceStore& prefs, Text SharedState::*field, std::string value) {
  s.*field = std::move(value);
  store(s, prefs, field);
}

void setAndStoreIfChanged(SharedState& s, PreferenceStore& prefs, int32_t SharedState::*field, int32_t value,
                          int32_t old) {
  s.*field = value;
  // Compares with `old` rather than the member, which the round may have changed already: with 50
  // coins before and 60 now in both the member and `value`, comparing those two would skip the
  // write. An equal value does no key lookup either.
  if (value != old) store(s, prefs, field);
}

// Going through flagText keeps the stored spelling the same as the one isOn and isOff test.
void setFlag(SharedState& s, PreferenceStore& prefs, Text SharedState::*field, bool on) {
  set(s, prefs, field, flagText(on));
}

}  // namespace quorvalle::core
