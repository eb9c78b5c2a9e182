/*
 * Checks the path from stored profile to shared state to a game's progress and back. The fixture
 * writes a SQLite file by hand and loads it with core::getUserDefaults; readProgress then copies
 * the state into each game's struct, and storeProgress writes a scored round into both the state
 * and the store. The last test needs no file: it runs storeProgress on in-memory stores with equal
 * before and after values, so the keys that appear show which policies store without a change.
 */
#include "rounds/common/game_progress.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/sqlite_preference_store.h"
#include "rounds/anagrams/conundrum_scoring.h"
#include "rounds/anagrams/word_mix_scoring.h"
#include "rounds/letters/letters_scoring.h"
#include "rounds/numbers/numbers_scoring.h"

namespace quorvalle::rounds {
namespace {

using Stored = std::variant<int, const char*>;

// A profile as the game has stored it on players' machines: the preference file's one table, each
// value an integer or a text as it was written ("true"/"false" flags are texts).
const std::vector<std::pair<const char*, Stored>> kStoredProfile = {
    {"displayname", "Quinn Harper"},      {"totalCoins", 140},
    {"letterLevel", 3},                   {"yourLetterScore", 45},
    {"deviceLetterScore", 60},            {"letterBadges", 6},
    {"longestWordSoFar", "EXPIATING"},    {"level1TipsShown", "true"},
    {"lettersHallOfFameReached", "false"}, {"lastPlayedLetterChallenge", 99},
    {"lastPlayedAdvancedLetterChallenge", 98}, {"numberLevel", 2},
    {"yourNumberScore", 50},              {"deviceNumberScore", 61},
    {"numberBadges", 4},                  {"numbersSolved", 7},
    {"numbersNotSolved", 3},              {"lastPlayedSupremeNumberChallenge", 97},
    {"numbersHallOfFameReached", "true"}, {"conundrumLevel", 4},
    {"yourConundrumScore", 30},           {"deviceConundrumScore", 20},
    {"conundrumsSolved", 5},              {"conundrumsNotSolved", 2},
    {"conundrumFastestTime", 21},         {"conundrumFastestWord", "TEACHABLE"},
    {"conundrumBadges", 3},               {"comboBadges", 1},
    {"noOfPerfectScores", 2},             {"yourTotalComboScore", 300},
    {"deviceTotalComboScore", 280},       {"bestComboMatchScore", 120},
    {"lastPlayedAdvancedComboChallenge", 96}, {"yourWordmixScore", 40},
    {"deviceWordmixScore", 30},           {"wordmixSolved", 4},
    {"wordmixNotSolved", 1},              {"wordmixFastestTime", 12},
    {"wordmixFastestWord", "VIRILITY"},   {"wordmixBadges", 2},
    {"yourScore", 310},                   {"computerScore", 290},
    {"freePlayYourScore", 11},            {"freePlayComputerScore", 9},
};

// GoogleTest builds a new fixture for each test, so a test that stores into the profile cannot
// affect another. When a test body starts, `s` is already loaded from the file and `prefs_` is
// open on it.
class StoredProfile : public ::testing::Test {
 protected:
  // The rows are written with plain SQL rather than through the store, so their keys and kinds do
  // not depend on the store's own writing code. A failed ASSERT here ends SetUp, and GoogleTest
  // then skips the test body.
  void SetUp() override {
    // mkdtemp needs the six trailing X characters and overwrites them in place, hence the mutable
    // string, which afterwards holds the real folder name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvalle-profile-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // Set before the later assertions: TearDown runs even when SetUp fails, and it removes the
    // folder by this path.
    folder_ = tmpl;
    const auto file = folder_ / "profile.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string sql = "CREATE TABLE preference (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;";
    for (const auto& [key, value] : kStoredProfile) {
      // An int becomes a bare literal and a text a quoted one: 3 gives 3, "true" gives 'true'. The
      // value column has no declared type, so SQLite keeps each as the integer or text it was
      // written as. Quotes inside a text are not escaped, so entries in the table must not contain
      // an apostrophe.
      const std::string v = std::holds_alternative<int>(value) ? std::to_string(std::get<int>(value))
                                                               : "'" + std::string(std::get<const char*>(value)) + "'";
      sql += "INSERT INTO preference VALUES ('" + std::string(key) + "', " + v + ");";
    }
    // Runs the whole script and stops at the first error; a key listed twice in the table fails
    // here on the primary key.
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    prefs_ = SqlitePreferenceStore::open(file, log_);
    ASSERT_TRUE(prefs_);
    core::getUserDefaults(s, *prefs_);
  }
  void TearDown() override {
    // The store is destroyed before its file is deleted.
    prefs_.reset();
    std::filesystem::remove_all(folder_);
  }

  core::SharedState s;
  // Declared before `prefs_`, so it is destroyed after the store that was opened with it.
  RecordingLog log_;
  std::unique_ptr<SqlitePreferenceStore> prefs_;
  std::filesystem::path folder_;
};

// Each game's progress reads from a profile stored before the records as it did: every member
// from its key, the flags from their texts.
TEST_F(StoredProfile, EachGamesProgressReadsAsItWasStored) {
  const auto letters = readProgress<letters::LettersProgress>(s);
  EXPECT_EQ(letters.letterLevel, 3);
  EXPECT_EQ(letters.yourLetterScore, 45);
  EXPECT_EQ(letters.deviceLetterScore, 60);
  EXPECT_EQ(letters.letterBadges, 6);
  // 6 letter, 4 number, 3 conundrum, 1 combo and 2 word mix badges make 16. The profile has no
  // totalBadges row, so the sum must already be in the shared state when readProgress copies it.
  EXPECT_EQ(letters.totalBadges, 6 + 4 + 3 + 1 + 2);  // the five counters' sum
  EXPECT_EQ(letters.longestWordSoFar, "EXPIATING");
  EXPECT_EQ(letters.totalCoins, 140);
  EXPECT_EQ(letters.lastPlayedLetterChallenge, 99);
  EXPECT_EQ(letters.lastPlayedAdvancedLetterChallenge, 98);
  EXPECT_TRUE(letters.level1TipsShown);
  // The stored text is "false", so a flag is on by what its text says, not by being present.
  EXPECT_FALSE(letters.lettersHallOfFameReached);
  // The totals' keys are spelled differently from their members: yourScore, computerScore,
  // freePlayYourScore and freePlayComputerScore.
  EXPECT_EQ(letters.yourTotalScore, 310);
  EXPECT_EQ(letters.deviceTotalScore, 290);
  EXPECT_EQ(letters.freePlayYourTotalScore, 11);
  EXPECT_EQ(letters.freePlayDeviceTotalScore, 9);

  const auto numbers = readProgress<numbers::NumbersProgress>(s);
  EXPECT_EQ(numbers.numberLevel, 2);
  EXPECT_EQ(numbers.yourNumberScore, 50);
  EXPECT_EQ(numbers.deviceNumberScore, 61);
  EXPECT_EQ(numbers.numberBadges, 4);
  EXPECT_EQ(numbers.numbersSolved, 7);
  EXPECT_EQ(numbers.numbersNotSolved, 3);
  EXPECT_EQ(numbers.lastPlayedNumberChallenge, 0);  // absent: its default
  EXPECT_EQ(numbers.lastPlayedSupremeNumberChallenge, 97);
  // The same key as the letters flag above; the two games share one level1TipsShown.
  EXPECT_TRUE(numbers.level1TipsShown);
  EXPECT_TRUE(numbers.numbersHallOfFameReached);

  const auto conundrum = readProgress<anagrams::ConundrumProgress>(s);
  EXPECT_EQ(conundrum.conundrumLevel, 4);
  EXPECT_EQ(conundrum.yourConundrumScore, 30);
  EXPECT_EQ(conundrum.deviceConundrumScore, 20);
  EXPECT_EQ(conundrum.conundrumsSolved, 5);
  EXPECT_EQ(conundrum.conundrumsNotSolved, 2);
  EXPECT_EQ(conundrum.conundrumFastestTime, 21);
  EXPECT_EQ(conundrum.conundrumFastestWord, "TEACHABLE");
  EXPECT_EQ(conundrum.conundrumBadges, 3);
  EXPECT_EQ(conundrum.comboBadges, 1);
  EXPECT_EQ(conundrum.noOfPerfectScores, 2);
  EXPECT_EQ(conundrum.yourTotalComboScore, 300);
  EXPECT_EQ(conundrum.deviceTotalComboScore, 280);
  EXPECT_EQ(conundrum.bestComboMatchScore, 120);
  EXPECT_EQ(conundrum.lastPlayedComboChallenge, 0);
  EXPECT_EQ(conundrum.lastPlayedAdvancedComboChallenge, 96);
  EXPECT_FALSE(conundrum.conundrumHallOfFameReached);  // absent: "false"

  const auto wordMix = readProgress<anagrams::WordMixProgress>(s);
  EXPECT_EQ(wordMix.yourWordmixScore, 40);
  EXPECT_EQ(wordMix.deviceWordmixScore, 30);
  EXPECT_EQ(wordMix.wordmixSolved, 4);
  EXPECT_EQ(wordMix.wordmixNotSolved, 1);
  EXPECT_EQ(wordMix.wordmixFastestTime, 12);
  EXPECT_EQ(wordMix.wordmixFastestWord, "VIRILITY");
  EXPECT_EQ(wordMix.wordmixBadges, 2);
}

// What a round stores goes under the keys and in the kinds the profile has always had: numbers
// as integers, words and flags as texts, so the next start reads it back the same.
TEST_F(StoredProfile, ARoundStoresUnderTheSameKeysAndKinds) {
  const auto before = readProgress<letters::LettersProgress>(s);
  // Starting from a copy leaves every member not assigned below equal to `before`, so it counts as
  // unchanged.
  auto after = before;
  after.letterLevel = 4;
  // Zero is a real score and has to replace the stored 45; the -1 fallback below tells a stored 0
  // from a missing key.
  after.yourLetterScore = 0;
  after.longestWordSoFar = "STREAMING";
  after.lastPlayedLetterChallenge = 100;
  after.yourTotalScore = 320;
  storeProgress(s, *prefs_, before, after, /*freePlay=*/false);
  EXPECT_EQ(prefs_->getInt("letterLevel", -1), 4);
  EXPECT_EQ(prefs_->getInt("yourLetterScore", -1), 0);
  EXPECT_EQ(prefs_->getString("longestWordSoFar", "(int)"), "STREAMING");
  EXPECT_EQ(prefs_->getInt("lastPlayedLetterChallenge", -1), 100);
  // storeProgress sets this total in the state only, so the state holds 320 while the profile
  // keeps 310 until saveUserDefaults runs.
  EXPECT_EQ(s.yourTotalScore, 320);
  EXPECT_EQ(prefs_->getInt("yourScore", -1), 310);  // the round's end stores the all-time totals
  core::saveUserDefaults(s, *prefs_);
  EXPECT_EQ(prefs_->getInt("yourScore", -1), 320);
  EXPECT_EQ(prefs_->getString("level1TipsShown", "(int)"), "true");

  auto tipsBefore = readProgress<numbers::NumbersProgress>(s);
  // The profile has this flag on, and a flag counts as changed only when it goes from off to on,
  // so `before` is switched off by hand.
  tipsBefore.level1TipsShown = false;
  auto tipsAfter = tipsBefore;
  tipsAfter.level1TipsShown = true;
  // With "false" in the store first, the "true" read back can only come from storeProgress.
  prefs_->setString("level1TipsShown", "false");
  storeProgress(s, *prefs_, tipsBefore, tipsAfter, /*freePlay=*/false);
  EXPECT_EQ(prefs_->getString("level1TipsShown", "(int)"), "true");

  // A second state loaded from the same store stands for the next start. Its total is 320 only
  // because saveUserDefaults ran above.
  core::SharedState again;
  core::getUserDefaults(again, *prefs_);
  EXPECT_EQ(readProgress<letters::LettersProgress>(again), readProgress<letters::LettersProgress>(s));
}

// A round that changed nothing stores only what its game stores after every round; which those are
// depends on the game and on free play.
TEST(GameProgress, AnUnchangedRoundStoresOnlyTheEveryRoundEntries) {
  struct Case {
    const char* game;
    bool freePlay;
    std::set<std::string> stored;
  };
  // Nothing changes in these rounds, so an everyRound key appears in both modes, as the letter
  // scores do. A key that appears only outside free play, such as yourNumberScore, fits either
  // everyRoundOutsideFreePlay or whenChangedInFreePlayElseEveryRound, which differ only when the
  // value changed.
  const Case cases[] = {
      {"letters", false, {"yourLetterScore", "deviceLetterScore"}},
      {"letters", true, {"yourLetterScore", "deviceLetterScore"}},
      {"numbers", false, {"numbersSolved", "numbersNotSolved", "yourNumberScore", "deviceNumberScore"}},
      {"numbers", true, {"numbersSolved", "numbersNotSolved"}},
      {"conundrum", false, {}},
      {"wordmix", false, {"wordmixFastestTime", "wordmixFastestWord"}},
      {"wordmix", true, {}},
  };
  // Only these keys are looked up, so a key expected by a case must be listed here too.
  const char* keys[] = {"yourLetterScore", "deviceLetterScore", "letterLevel", "letterBadges", "totalBadges",
                        "totalCoins", "longestWordSoFar", "level1TipsShown", "lettersHallOfFameReached",
                        "lastPlayedLetterChallenge", "numbersSolved", "numbersNotSolved", "yourNumberScore",
                        "deviceNumberScore", "numberLevel", "numbersHallOfFameReached", "conundrumLevel",
                        "conundrumFastestWord", "bestComboMatchScore", "lastPlayedComboChallenge",
                        "wordmixFastestTime", "wordmixFastestWord", "yourWordmixScore", "yourScore",
                        "freePlayYourScore"};
  for (const auto& c : cases) {
    core::SharedState s;
    MemoryPreferenceStore loaded;
    core::getUserDefaults(s, loaded);
    // Separate from `loaded`, so the keys found below come from storeProgress alone and not from
    // loading the defaults.
    MemoryPreferenceStore prefs;
    const std::string game = c.game;
    if (game == "letters") {
      const auto p = readProgress<letters::LettersProgress>(s);
      // The same object is passed as before and after, which makes `changed` false for every
      // entry.
      storeProgress(s, prefs, p, p, c.freePlay);
    } else if (game == "numbers") {
      const auto p = readProgress<numbers::NumbersProgress>(s);
      storeProgress(s, prefs, p, p, c.freePlay);
    } else if (game == "conundrum") {
      const auto p = readProgress<anagrams::ConundrumProgress>(s);
      storeProgress(s, prefs, p, p, c.freePlay);
    } else {
      // Any name not matched above lands here, so a case for another game needs its own branch.
      const auto p = readProgress<anagrams::WordMixProgress>(s);
      storeProgress(s, prefs, p, p, c.freePlay);
    }
    std::set<std::string> stored;
    for (const char* k : keys)
      if (prefs.hasKey(k)) stored.insert(k);
    EXPECT_EQ(stored, c.stored) << c.game << (c.freePlay ? " in free play" : "");
  }
}

}  // namespace
}  // namespace quorvalle::rounds
