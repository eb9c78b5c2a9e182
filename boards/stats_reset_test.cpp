/*
 * Checks the full reset and the per-game reset against a fake preference store. One table of
 * profile keys drives the tests: each row holds a seeded value and what a full reset must leave,
 * and the store is seeded from it before the shared state is loaded. After a reset the store is
 * compared with the table row by row. The shared state is judged by the statistics lines built
 * from it, which must match a fresh load or, after a refusal, the lines taken before.
 */
#include "boards/stats_reset.h"

#include <gtest/gtest.h>

#include <vector>

#include "boards/stats_lines.h"
#include "core/profile.h"
#include "platform/testing/fake_preference_store.h"

namespace quorvalle::boards {
namespace {

// An integer or a text preference (a plain pair: GCC 12 at -O2 misreads a moved std::variant here).
struct Value {
  // The constructors are implicit so that rows and checks can pass plain numbers and texts. A
  // literal 0 lands here: int matches exactly, while a null pointer would need a conversion.
  Value(int32_t n) : number(n) {}
  Value(const char* t) : isText(true), text(t) {}
  Value(std::string t) : isText(true), text(std::move(t)) {}
  bool isText = false;
  int32_t number = 0;
  std::string text;
};

struct ProfileKey {
  ProfileKey(const char* k, Value s, Value a) : key(k), seeded(std::move(s)), afterReset(std::move(a)) {}
  const char* key;
  Value seeded;
  Value afterReset;  // what "reset all" leaves: the reset value, or the seeded one untouched
};

// Every key of the player's profile, each seeded with a value no other key has, and what the full
// reset must leave in it. Only statistics and levels are cleared.
std::vector<ProfileKey> everyProfileKey() {
  std::vector<ProfileKey> keys;
  // Integer seeds count up from 100, so none equals a reset value (0 or 1) or the -999 that
  // expectStored reads for a missing key: a key the reset skipped cannot pass as cleared.
  int32_t next = 100;
  auto kept = [&](const char* key) { keys.emplace_back(key, Value(next), Value(next)), ++next; };
  // The seed and the expected value are independent: letterLevel is seeded with 101 and must end
  // at 1.
  auto cleared = [&](const char* key, int32_t to = 0) { keys.emplace_back(key, Value(next++), Value(to)); };
  auto keptText = [&](const char* key, const char* v) { keys.emplace_back(key, Value(v), Value(v)); };
  auto clearedText = [&](const char* key, const char* v) { keys.emplace_back(key, Value(v), Value(std::string())); };

  keptText("displayname", "Quinn Harper");
  keptText("playerName", "");
  // As the first integer row this gets 100, the number the full-reset test expects for the coins;
  // an integer row put above it would shift that.
  kept("totalCoins");
  cleared("letterLevel", 1);
  cleared("numberLevel", 1);
  cleared("conundrumLevel", 1);
  for (const char* k : {"yourLetterScore", "deviceLetterScore", "yourNumberScore", "deviceNumberScore",
                        "yourConundrumScore", "deviceConundrumScore", "yourWordmixScore", "deviceWordmixScore",
                        "yourScore", "computerScore", "freePlayYourScore", "freePlayComputerScore",
                        "yourTotalComboScore", "deviceTotalComboScore", "bestComboMatchScore"})
    cleared(k);
  // Seeded with 119: the coins took 100, the three levels 101 to 103 and the fifteen scores 104 to
  // 118.
  kept("noOfPerfectScores");
  for (const char* k : {"numbersSolved", "numbersNotSolved", "conundrumsSolved", "conundrumsNotSolved",
                        "conundrumFastestTime", "wordmixSolved", "wordmixNotSolved", "wordmixFastestTime"})
    cleared(k);
  clearedText("conundrumFastestWord", "EXPIATING");
  clearedText("wordmixFastestWord", "PAINTERS");
  clearedText("longestWordSoFar", "STRANGELY");
  for (const char* k : {"letterBadges", "numberBadges", "conundrumBadges", "wordmixBadges", "comboBadges", "totalBadges"})
    cleared(k);
  for (const char* k : {"totalWeeklyLetterChallengeScore", "totalWeeklyAdvancedLetterChallengeScore",
                        "totalWeeklyNumberChallengeScore", "totalWeeklyAdvancedNumberChallengeScore",
                        "totalWeeklySupremeNumberChallengeScore", "totalWeeklyAdvancedSupremeNumberChallengeScore",
                        "lastPlayedLetterChallenge", "lastPlayedAdvancedLetterChallenge", "lastPlayedNumberChallenge",
                        "lastPlayedAdvancedNumberChallenge", "lastPlayedSupremeNumberChallenge",
                        "lastPlayedAdvancedSupremeNumberChallenge", "lastPlayedComboChallenge",
                        "lastPlayedAdvancedComboChallenge", "dateLastPlayed", "received50Coins", "received50AdvancedCoins"})
    kept(k);
  keptText("soundsMuted", "true");
  keptText("clockMuted", "true");
  keptText("apphasbeenrated", "true");
  keptText("asktoshare", "false");
  keptText("level1TipsShown", "true");
  keptText("postLetterGameAlertShown", "true");
  keptText("postNumberGameAlertShown", "true");
  keptText("lettersHallOfFameReached", "true");
  keptText("numbersHallOfFameReached", "true");
  keptText("conundrumHallOfFameReached", "true");
  keptText("onlineServicesReady", "true");
  return keys;
}

void seed(PreferenceStore& store, const std::vector<ProfileKey>& keys) {
  for (const auto& k : keys) {
    if (k.seeded.isText)
      store.setString(k.key, k.seeded.text);
    else
      store.setInt(k.key, k.seeded.number);
  }
}

// The fallbacks are values that no row expects, so a missing key fails instead of passing as 0 or
// as an empty text.
void expectStored(const PreferenceStore& store, const ProfileKey& k, const Value& want) {
  if (want.isText)
    EXPECT_EQ(store.getString(k.key, "(absent)"), want.text) << k.key;
  else
    EXPECT_EQ(store.getInt(k.key, -999), want.number) << k.key;
}

TEST(ResetAllStatistics, ClearsStatisticsAndLevelsInOneBatchAndKeepsEveryOtherKey) {
  const auto keys = everyProfileKey();
  FakePreferenceStore store;
  seed(store, keys);
  core::SharedState state;
  core::getUserDefaults(state, store);
  // The table has no row for the streak, so it is set in memory, after the load so that the load
  // cannot replace it.
  state.streak = 4;
  const size_t seededWrites = store.writes().size();

  ASSERT_TRUE(resetAllStatistics(state, store));
  for (const auto& k : keys) expectStored(store, k, k.afterReset);

  // One batch, every key of it written once.
  const auto& writes = store.writes();
  // A key added to the reset table raises both sides of this check. Its row in everyProfileKey has
  // to be changed by hand, or the stored-value loop above fails on it.
  ASSERT_EQ(writes.size() - seededWrites, statisticsResetTable().size());
  for (size_t w = seededWrites; w < writes.size(); ++w) EXPECT_EQ(writes[w].batch, 1) << writes[w].key;

  // The shared state says what the store says: the menu's next load shows the same screen.
  EXPECT_EQ(state.streak, 4);
  EXPECT_EQ(state.totalCoins, 100);  // its seeded value
  core::SharedState reloaded;
  core::getUserDefaults(reloaded, store);
  // The 4 was only set in memory, so a load cannot bring it back; copying it keeps the streak from
  // making the two sets of lines differ.
  reloaded.streak = state.streak;
  const auto shown = statsLines(state), loaded = statsLines(reloaded);
  for (size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k].text, loaded[k].text) << shown[k].control;
  EXPECT_EQ(reloaded.letterLevel, 1);
  EXPECT_EQ(reloaded.numberLevel, 1);
  EXPECT_EQ(reloaded.conundrumLevel, 1);
  EXPECT_EQ(reloaded.yourTotalScore, 0);
  EXPECT_EQ(reloaded.deviceTotalScore, 0);
  EXPECT_EQ(reloaded.freePlayYourTotalScore, 0);
  EXPECT_EQ(reloaded.freePlayDeviceTotalScore, 0);
  EXPECT_EQ(reloaded.totalBadges, 0);
  EXPECT_EQ(reloaded.noOfPerfectScores, state.noOfPerfectScores);
  EXPECT_EQ(reloaded.displayname, "Quinn Harper");
}

TEST(ResetAllStatistics, ARefusedStoreChangesNeitherTheStoreNorTheScreen) {
  const auto keys = everyProfileKey();
  FakePreferenceStore store;
  seed(store, keys);
  core::SharedState state;
  core::getUserDefaults(state, store);
  const auto before = statsLines(state);
  // Refusal starts only after the seeding and the load, as the seeding itself needs a store that
  // accepts writes.
  store.refuseWrites(true);
  EXPECT_FALSE(resetAllStatistics(state, store));
  EXPECT_FALSE(resetLevelScores(Game::letters, state, store));
  for (const auto& k : keys) expectStored(store, k, k.seeded);
  const auto after = statsLines(state);
  for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(after[k].text, before[k].text) << before[k].control;
}

TEST(ResetLevelScores, ClearsOnlyThatGamesTwoLevelScoresAndKeepsLevelAndBadges) {
  struct Case {
    Game game;
    const char* yourKey;
    const char* deviceKey;
  } cases[] = {
      {Game::letters, "yourLetterScore", "deviceLetterScore"},
      {Game::numbers, "yourNumberScore", "deviceNumberScore"},
      {Game::conundrum, "yourConundrumScore", "deviceConundrumScore"},
  };
  // A fresh store and state for each game, so one game's cleared scores cannot hide a mistake in
  // the next.
  for (const auto& c : cases) {
    const auto keys = everyProfileKey();
    FakePreferenceStore store;
    seed(store, keys);
    core::SharedState state;
    core::getUserDefaults(state, store);
    ASSERT_TRUE(resetLevelScores(c.game, state, store));
    for (const auto& k : keys) {
      // The std::string makes this a comparison of characters; two const char* would be compared
      // by address.
      const bool cleared = std::string(k.key) == c.yourKey || std::string(k.key) == c.deviceKey;
      // For letters, yourLetterScore (104) and deviceLetterScore (105) must become 0, while
      // letterLevel keeps its 101 and every other row its seed.
      expectStored(store, k, cleared ? Value(0) : k.seeded);
    }
    // The last two writes must carry the same batch number, which shows that both scores were
    // stored together and not one after the other.
    EXPECT_EQ(store.writes().back().batch, 1);
    EXPECT_EQ(store.writes()[store.writes().size() - 2].batch, 1);
    // The shared state matches the store for every field the screen shows.
    core::SharedState reloaded;
    core::getUserDefaults(reloaded, store);
    const auto shown = statsLines(state), loaded = statsLines(reloaded);
    for (size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k].text, loaded[k].text) << c.yourKey;
  }
}

}  // namespace
}  // namespace quorvalle::boards
