/*
 * Checks loading and storing of the profile against an in-memory preference store. The tests that
 * touch storage build their own store and state, so none depends on another's leftovers. Results
 * are read back through literal keys or through a second SharedState, which keeps a value that
 * only changed in memory from passing as stored.
 */
#include "core/profile.h"

#include <gtest/gtest.h>

#include "community/caches.h"

namespace quorvalle::core {
namespace {

TEST(Profile, FreshInstallationLoadsTheDefaults) {
  MemoryPreferenceStore store;
  SharedState s;
  getUserDefaults(s, store);
  EXPECT_EQ(s.displayname, "Anon");
  EXPECT_EQ(s.totalCoins, 50);
  EXPECT_EQ(s.letterLevel, 1);
  EXPECT_EQ(s.numberLevel, 1);
  EXPECT_EQ(s.conundrumLevel, 1);
  EXPECT_EQ(s.asktoshare, "true");
  // The ten flags that start as "false" are checked through pointers in one loop; asktoshare has
  // its own line above because it starts as "true".
  for (const Text* flag : {&s.soundsMuted, &s.clockMuted, &s.apphasbeenrated, &s.level1TipsShown,
                           &s.postLetterGameAlertShown, &s.postNumberGameAlertShown,
                           &s.lettersHallOfFameReached, &s.numbersHallOfFameReached,
                           &s.conundrumHallOfFameReached, &s.onlineServicesReady})
    EXPECT_EQ(*flag, "false");
  EXPECT_EQ(s.longestWordSoFar, "");
  // streak has no row in the profile tables, so its zero comes from the new state itself and not
  // from the load.
  EXPECT_EQ(s.yourTotalScore + s.totalBadges + s.dateLastPlayed + s.streak, 0);
  EXPECT_EQ(community::Caches{}.bestWeeklyLetterChallengePlayer, "00 player AU");
  EXPECT_EQ(store.writes(), 0);  // loading never writes
}

TEST(Profile, LegacyNameWinsAndBadgesAreSummed) {
  MemoryPreferenceStore store;
  store.setString("displayname", "Newer Name");
  store.setString("playerName", "Older Name");
  store.setInt("letterBadges", 1);
  store.setInt("numberBadges", 2);
  store.setInt("conundrumBadges", 3);
  store.setInt("wordmixBadges", 4);
  store.setInt("comboBadges", 5);
  // Contradicts the counters on purpose: the load has to give 1 + 2 + 3 + 4 + 5 = 15 and not 99.
  store.setInt("totalBadges", 99);
  SharedState s;
  getUserDefaults(s, store);
  EXPECT_EQ(s.displayname, "Older Name");
  EXPECT_EQ(s.totalBadges, 15);
}

TEST(Profile, SaveStoresTheFourAllTimeTotalsUnderTheirOldKeys) {
  MemoryPreferenceStore store;
  SharedState s;
  // Four different values, so two totals stored under each other's key would be noticed.
  s.yourTotalScore = 11;
  s.deviceTotalScore = 12;
  s.freePlayYourTotalScore = 13;
  s.freePlayDeviceTotalScore = 14;
  saveUserDefaults(s, store);
  // The keys are spelt out instead of taken from profileKey, so a key changed in the table fails
  // here rather than agreeing with itself.
  EXPECT_EQ(store.getInt("yourScore", 0), 11);
  EXPECT_EQ(store.getInt("computerScore", 0), 12);
  EXPECT_EQ(store.getInt("freePlayYourScore", 0), 13);
  EXPECT_EQ(store.getInt("freePlayComputerScore", 0), 14);
  SharedState back;
  getUserDefaults(back, store);
  EXPECT_EQ(back.deviceTotalScore, 12);
}

// What a round stores comes back on the next load: each member is written under the key the load
// reads it from (a member stored under a misspelt key would be lost with the next menu visit).
TEST(Profile, EveryStoredMemberLoadsBackFromItsKey) {
  MemoryPreferenceStore store;
  SharedState s;
  getUserDefaults(s, store);
  set(s, store, &SharedState::totalCoins, 73);
  set(s, store, &SharedState::yourLetterScore, 41);
  set(s, store, &SharedState::deviceTotalScore, 12);
  set(s, store, &SharedState::longestWordSoFar, std::string("ANTELOPES"));
  setFlag(s, store, &SharedState::numbersHallOfFameReached, true);
  // 3 differs from the old value 2, so this one reaches the store.
  setAndStoreIfChanged(s, store, &SharedState::letterLevel, 3, 2);
  setAndStoreIfChanged(s, store, &SharedState::numberLevel, 4, 4);  // unchanged: not stored
  EXPECT_EQ(profileKey(&SharedState::deviceTotalScore), "computerScore");
  SharedState again;
  getUserDefaults(again, store);
  EXPECT_EQ(again.totalCoins, 73);
  EXPECT_EQ(again.yourLetterScore, 41);
  EXPECT_EQ(again.deviceTotalScore, 12);
  EXPECT_EQ(again.longestWordSoFar, "ANTELOPES");
  EXPECT_TRUE(isOn(again.numbersHallOfFameReached));
  EXPECT_EQ(again.letterLevel, 3);
  // The first state holds 4, but old and new value were equal, so nothing was written and this
  // load falls back to the default of 1.
  EXPECT_EQ(again.numberLevel, 1);
}

// An absent flag fails both checks, so !isOn cannot stand in for isOff. soundEffectsOn depends on
// this: while soundsMuted is absent, no effect plays.
TEST(Profile, TextFlagsAreOnOffOrNeither) {
  EXPECT_TRUE(isOn(Text("true")));
  EXPECT_FALSE(isOff(Text("true")));
  EXPECT_TRUE(isOff(Text("false")));
  EXPECT_FALSE(isOn(Text()));  // not loaded yet
  EXPECT_FALSE(isOff(Text()));
  EXPECT_FALSE(isOn(Text("yes")));
}

}  // namespace
}  // namespace quorvalle::core
