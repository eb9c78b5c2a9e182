// The boards' texts and rows from values: the cuts of entries, keys and weekly texts, the champion
// labels, the day menu, the boards' rows, the posted-games views and the results rows.
#include "boards/board_lines.h"

#include <gtest/gtest.h>

#include "engine/rich_text.h"

namespace quorvalle::boards {
namespace {

using community::Caches;
using community::lettersModel;
using community::numbersModel;

TEST(BoardCuts, ShortAndEmptyTextsCutToNothingInsteadOfCrashing) {
  // A cut of a text shorter than the cut read past its start or end.
  struct Case {
    const char* text;
    const char* region;
    const char* shown;
    const char* weeklyName;
  } cases[] = {
      {"", "", "", ""},
      {"A", "", "", ""},
      {"AU", "AU", "", ""},
      {"0AU", "AU", "", ""},
      {"27AU", "AU", "27", ""},
      {"27XAU", "AU", "27X", "X"},
      {"00012 KestrelAU", "AU", "12 Kestrel", "012 Kestrel"},
      {"00000 KestrelAU", "AU", " Kestrel", "000 Kestrel"},
      {"042  KestrelAU", "AU", "42  Kestrel", "2  Kestrel"},
      {"27KestrelAU", "AU", "27Kestrel", "Kestrel"},
      // A weekly total of 100 or more kept its last digit in the champion's name.
      {"126KestrelAU", "AU", "126Kestrel", "Kestrel"},
      {"00 player AU", "AU", " player ", " player "},
      {"00000", "00", "", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(regionCode(c.text), c.region) << c.text;
    EXPECT_EQ(shownEntry(c.text), c.shown) << c.text;
    EXPECT_EQ(weeklyChampionName(c.text), c.weeklyName) << c.text;
  }
}

TEST(ChampionLines, PlaceholdersAndChampionsWithTheirFlags) {
  Caches caches;
  // Nothing to show yet: no badges entry, no list in yesterday's combo slots.
  EXPECT_FALSE(championLine(kBadgesChampion, caches));
  EXPECT_FALSE(championLine(Challenge::combo, caches));
  caches.comboData[1] = community::TextList{};
  EXPECT_FALSE(championLine(Challenge::combo, caches));

  // An unclaimed title read "... champion No Players Y" or "... champion  player " beside an
  // Australian flag: it names nobody and shows no flag.
  caches.comboData[1] = community::TextList{community::kNoPlayersYet};
  const struct {
    Champion champion;
    const char* text;
  } unclaimed[] = {
      {Challenge::combo, "Current combo challenge champion "},
      {Challenge::advancedCombo, "Current advanced combo challenge champion "},
      {Challenge::advancedLetters, "This weeks advanced letter challenge champion "},
      {kBadgesChampion, "Today's daily badges champion "},
  };
  for (const auto& u : unclaimed) EXPECT_EQ(championPlaceholder(u.champion), u.text);
  EXPECT_EQ(championLine(Challenge::combo, caches)->text, "Current combo challenge champion ");
  EXPECT_EQ(championLine(Challenge::combo, caches)->region, "");
  EXPECT_EQ(championLine(Challenge::letters, caches)->text, championPlaceholder(Challenge::letters));
  EXPECT_EQ(championLine(Challenge::letters, caches)->region, "");
  caches.badgesData = {"00000 player AU"};  // the placeholder row the database may hold
  EXPECT_EQ(championLine(kBadgesChampion, caches)->text, "Today's daily badges champion ");
  EXPECT_EQ(championLine(kBadgesChampion, caches)->region, "");

  caches.comboData[0] = community::TextList{"140  TodayGB"};  // today's running board is not shown
  caches.comboData[1] = community::TextList{"042  KestrelAU", "017  PloverGB"};
  auto combo = championLine(Challenge::combo, caches);
  EXPECT_EQ(combo->text, "Current combo challenge champion 42  Kestrel");
  EXPECT_EQ(combo->region, "AU");

  caches.badgesData = {"00000 WrenNZ"};
  EXPECT_EQ(championLine(kBadgesChampion, caches)->text, "Today's daily badges champion  Wren");
  EXPECT_EQ(championLine(kBadgesChampion, caches)->region, "NZ");

  caches.bestWeeklyLetterChallengePlayer = "27KestrelAU";
  auto weekly = championLine(Challenge::letters, caches);
  EXPECT_EQ(weekly->text, "This weeks letter challenge champion Kestrel");
  EXPECT_EQ(weekly->region, "AU");
}

TEST(ChampionLines, AnotherPlayersNameShowsAsTypedNotAsMarkUp) {
  // A name holding mark-up coloured or hid the rest of the label.
  Caches caches;
  caches.bestWeeklyNumberChallengePlayer = "12<color=red>X</color>GB";
  const auto line = championLine(Challenge::numbers, caches);
  EXPECT_EQ(engine::plainText(line->text), "This weeks number challenge champion <color=red>X</color>");
  EXPECT_EQ(engine::parseRichText(line->text).size(), 1u);
}

TEST(DayMenu, StartsWithTheCurrentGameThenTheWeekdaysBackwards) {
  // Six days back from Wednesday end at Thursday, so today's own weekday is not in the menu.
  EXPECT_EQ(dayMenuLabels(*parseUtcTime("2026-04-08T12:00:00Z")),  // a Wednesday
            (std::vector<std::string>{"Current Game", "Tuesday", "Monday", "Sunday", "Saturday", "Friday",
                                      "Thursday"}));
  // The UTC day counts, not the player's evening: just after midnight it is already Sunday.
  EXPECT_EQ(dayMenuLabels(*parseUtcTime("2026-04-12T00:00:01Z"))[1], "Saturday");
}

TEST(BoardRows, PlaceholderEntriesShowEmptyAndOthersCutWithTheirFlag) {
  // The placeholder in the middle blanks its row but does not remove it, so there are as many rows
  // as entries.
  EXPECT_EQ(badgesRows({"00012 KestrelAU", "00000 player AU", "00003 PloverGB"}),
            (std::vector<BoardRow>{{"12 Kestrel", "AU"}, {"", ""}, {"3 Plover", "GB"}}));
  // No list gives no rows, unlike a list with one placeholder entry, which gives one blank row.
  EXPECT_TRUE(percentageRows(std::nullopt).empty());
  EXPECT_EQ(percentageRows(community::TextList{"0150% KestrelAU", "% Player AU"}),
            (std::vector<BoardRow>{{"150% Kestrel", "AU"}, {"", ""}}));
  // "00" is all region and leaves no text, so its flag is blanked too instead of asking for region
  // "00".
  EXPECT_EQ(comboRows(community::TextList{"000 player", "087  WrenNZ", "00"}),
            (std::vector<BoardRow>{{"", ""}, {"87  Wren", "NZ"}, {"", ""}}));
}

TEST(BoardRows, TheNoPlayersPlaceholderShowsNoFlag) {
  // The placeholder's last two letters ("et") showed a country's flag beside "No Players Y".
  // Then it showed "No Players Y" as if it were a player: it is an empty row like the others.
  EXPECT_EQ(comboRows(community::TextList{community::kNoPlayersYet}), (std::vector<BoardRow>{{"", ""}}));
  EXPECT_EQ(comboResultRows(community::TextList{community::kNoPlayersYet}), (std::vector<BoardRow>{{"", ""}}));
  Caches caches;
  caches.advancedComboData[1] = community::TextList{community::kNoPlayersYet};
  EXPECT_EQ(championLine(Challenge::advancedCombo, caches)->region, "");
}

TEST(BoardRows, ChallengeRowsAreWhatBothListsHold) {
  // A day with more players than result lines read past the end of the lines.
  const community::TextList players{"Kestrel AU", "Plover GB", "Wren NZ"};
  EXPECT_EQ(challengeRows(players, {"0 : Not Found  Kestrel AU"}),
            (std::vector<BoardRow>{{"0 : Not Found  Kestrel ", "AU"}}));
  EXPECT_EQ(challengeRows({"Kestrel AU"}, {"9  STREAMING  Kestrel AU", "7  STREAMS  Plover GB"}).size(), 1u);
  EXPECT_EQ(challengeRows(players, {"", "A", "9  X  Wren NZ"}),
            (std::vector<BoardRow>{{"", ""}, {"", ""}, {"9  X  Wren ", "NZ"}}));
  const auto placeholder = community::placeholderRecord<lettersModel>();
  EXPECT_EQ(challengeRows(placeholder.players, placeholder.words), (std::vector<BoardRow>{{"", ""}}));
  EXPECT_TRUE(challengeRows({}, {}).empty());

  EXPECT_TRUE(todayLocked(0, 99, 100));
  EXPECT_FALSE(todayLocked(0, 100, 100));
  EXPECT_FALSE(todayLocked(1, 99, 100));
  // Day 100 of last year unlocked today's results of day 100.
  EXPECT_TRUE(todayLocked(0, 100, 100, 2026, 2027));
  EXPECT_FALSE(todayLocked(0, 100, 100, 2027, 2027));
  EXPECT_FALSE(todayLocked(0, 100, 100, 0, 2027));
}

TEST(HallOfFameRows, NamesWholeWithTheirFlagsOrTheTabsMessage) {
  EXPECT_EQ(hallOfFameRows({"KestrelAU", "007BondGB", "X"}, Game::numbers),
            (std::vector<BoardRow>{{"Kestrel", "AU"}, {"007Bond", "GB"}, {"", ""}}));
  EXPECT_EQ(hallOfFameRows({}, Game::letters)[0].text, "No Letter hall of famers yet!");
  EXPECT_EQ(hallOfFameRows({}, Game::numbers)[0].text, "No Numbers hall of famers yet!");
  EXPECT_EQ(hallOfFameRows({}, Game::conundrum)[0].text, "No Conundrum hall of famers yet!");
}

// The nine letters are the same for each game, so the cases differ just in id, players and result
// lines.
lettersModel lettersGame(std::string id, community::TextList players, community::TextList words) {
  lettersModel m;
  m.gameid = std::move(id);
  m.lettersSubmitted = community::TextList{"S", "T", "R", "E", "A", "M", "I", "N", "G"};
  m.players = std::move(players);
  m.words = std::move(words);
  return m;
}

// Games "a" and "b" hold the exact name. In "d" the names differ by case and by a trailing space,
// so it counts as unplayed.
TEST(PostedRows, PlayedIsAnExactNameMatchAndRowsKeepTheGamesPlace) {
  const std::vector<lettersModel> games{
      lettersGame("a", {"Kestrel"}, {"9  STREAMING  Kestrel AU"}),
      lettersGame("b", {"Plover", "Kestrel"}, {"7  STREAMS  Plover GB", "6  STREAM  Kestrel AU"}),
      lettersGame("c", {"Plover"}, {"0    Plover GB"}),
      lettersGame("d", {"kestrel", "Kestrel "}, {"5  STEAM  kestrel GB", "4  TEAM  Kestrel  GB"}),
  };
  const auto unplayed = postedRows(games, "Kestrel", false);
  ASSERT_EQ(unplayed.size(), 2u);
  EXPECT_EQ(unplayed[0].gameid, "c");
  // The index counts from 0 in the full list, not in the view, and the text shows it plus one:
  // game "c" has index 2 and reads "game 3".
  EXPECT_EQ(unplayed[0].index, 2);
  EXPECT_EQ(unplayed[0].text, "Play game 3 Players : 1\n <color=red>Unsolved</color>  Post by : Plover");
  // The poster is the first player, and the score is the first character of the first line.
  EXPECT_EQ(unplayed[1].text, "Play game 4 Players : 2\n Best Score : 5 Post by : kestrel");

  const auto played = postedRows(games, "Kestrel", true);
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].text, "Played game 1 Players : 1\n Best Score : 9 View Results");
  EXPECT_EQ(played[1].gameid, "b");
  EXPECT_EQ(played[1].text, "Played game 2 Players : 2\n Best Score : 7 View Results");

  EXPECT_TRUE(postedRows(games, "", false).empty());
}

TEST(PostedRows, NumbersScoresUnsolvedInRedAndOutsideTextsEscaped) {
  // One game for each case: a two-digit score, a line starting with "0", no lines or players, and
  // mark-up in the name.
  numbersModel ten, none, empty, marked;
  ten.gameid = "t";
  ten.players = {"Plover"};
  ten.words = {"10  75*4 = 300  Plover GB"};
  none.gameid = "n";
  none.players = {"Plover"};
  none.words = {"0 : Not Found  Plover GB"};
  // A game without lines, and one with no players at all, show as unsolved rather than crash.
  empty.gameid = "e";
  empty.players = {};
  marked.gameid = "m";
  marked.players = {"<color=red>Boo"};
  marked.words = {"5  x = 1  <b GB"};
  const auto rows = postedRows(std::vector<numbersModel>{ten, none, empty, marked}, "Kestrel", false);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].text, "Play game 1 Players : 1\n Best Score : 10 Post by : Plover");
  EXPECT_EQ(rows[1].text, "Play game 2 Players : 1\n <color=red>Unsolved</color>  Post by : Plover");
  EXPECT_EQ(engine::plainText(rows[1].text), "Play game 2 Players : 1\n Unsolved  Post by : Plover");
  // Span 0 is the text before the word, so the red word is span 1.
  EXPECT_EQ(engine::parseRichText(rows[1].text)[1].text, "Unsolved");
  EXPECT_EQ(rows[2].text, "Play game 3 Players : 0\n <color=red>Unsolved</color>  Post by : ");
  // A numbers score is two characters wide, "10" or "5 ", which is why a one-digit score is
  // followed by two spaces.
  EXPECT_EQ(engine::plainText(rows[3].text), "Play game 4 Players : 1\n Best Score : 5  Post by : <color=red>Boo");
}

TEST(ResultRows, PostedWithoutRegionChallengeWholeComboWithoutPlaceholders) {
  EXPECT_EQ(postedResultRows({"Kestrel", "Plover"}, {"9  STREAMING  Kestrel AU"}),
            (std::vector<BoardRow>{{"9  STREAMING  Kestrel ", "AU"}}));
  // The region is read for the flag but stays in the text. The extra line has no player to pair
  // with and gives no row.
  EXPECT_EQ(challengeResultRows({"Kestrel AU"}, {"9  STREAMING  Kestrel AU", "extra"}),
            (std::vector<BoardRow>{{"9  STREAMING  Kestrel AU", "AU"}}));
  // Four entries give three rows: "000 player" is dropped, while "000 player AU" and the empty
  // entry each keep a blank row.
  EXPECT_EQ(comboResultRows({"000 player", "087  WrenNZ", "000 player AU", ""}),
            (std::vector<BoardRow>{{"87  Wren", "NZ"}, {"", ""}, {"", ""}}));
  EXPECT_TRUE(holdsPlayer({"Kestrel AU"}, "Kestrel AU"));
  // The key includes the region, so the bare name does not match.
  EXPECT_FALSE(holdsPlayer({"Kestrel AU"}, "Kestrel"));
}

}  // namespace
}  // namespace quorvalle::boards
