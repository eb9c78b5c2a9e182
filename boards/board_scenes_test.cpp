// The board screens on a game device, from database content seeded on the embedded backend: the
// hub's champions, the board results' menus and boards, the hall of fame over the hub, the
// posted-games table and the results screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "boards/testing/boards_test_device.h"
#include "boards/leaderboard_results_scene.h"
#include "boards/results_scene.h"
#include "community/caches.h"
#include "community/community.h"
#include "community/formats.h"
#include "core/menu_script.h"
#include "engine/rich_text.h"
#include "engine/scene.h"

namespace quorvalle::boards {
namespace {

using boards::testing::BoardsTestDevice;
using core::testing::TestDeviceOptions;
using community::Caches;
using community::Community;
using community::TextList;

Caches& caches(BoardsTestDevice& g) { return g.device().get<Caches>(); }
Community& community(BoardsTestDevice& g) { return g.device().get<Community>(); }
const community::CommunityNodes& nodes(BoardsTestDevice& g) { return community(g).nodes(); }

// Runs frames until every read the game issued has delivered.
void deliver(BoardsTestDevice& g) {
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(g.device().get<TreeDatabase>().settle(std::chrono::seconds(5)));
    g.driver().frames(1);
    if (community(g).pendingReads() == 0) return;
  }
  FAIL() << "reads still pending";
}

void seed(BoardsTestDevice& g, DatabaseReference ref, TreeValue value) {
  ref.setValue(std::move(value));
  ASSERT_TRUE(g.device().get<TreeDatabase>().settle(std::chrono::seconds(5)));
}

// The shown rows of a list: each row's text (its text object or its button's label), plain.
std::vector<std::string> rows(BoardsTestDevice& g, const std::string& list, const std::string& textName) {
  std::vector<std::string> out;
  auto* o = g.driver().find(list);
  if (!o) return out;
  for (const auto& row : o->children()) {
    if (!row->activeSelf()) continue;
    engine::SceneObject* t = row->findInChildren(textName);
    if (!t)  // a menu row: its button's label
      engine::forEachObject(*row, [&](engine::SceneObject& o) {
        if (!t && o.get<engine::Button>()) t = &o;
      });
    out.push_back(t && t->get<engine::Text>() ? engine::plainText(t->get<engine::Text>()->string) : "(no text)");
  }
  return out;
}

engine::SceneObject& row(BoardsTestDevice& g, const std::string& list, size_t i) {
  return *g.driver().find(list)->children().at(i);
}

void named(BoardsTestDevice& g, const std::string& name) {
  g.prefs->setString("displayname", name);
}

// ---- the hub ----

TEST(LeaderboardsHub, PlaceholdersFollowTheirCachesToTheFirstChampionAndThenStay) {
  BoardsTestDevice g;
  named(g, "Kestrel");
  ASSERT_TRUE(g.boot());
  const int today = g.state().dayOfYear;
  community(g).writePlaceholders();
  // Yesterday's combo board, this week's letters champion and today's badges in the database.
  seed(g, nodes(g).comboDay(false, today - 1),
       TreeValue()
           .with("KestrelAU", TreeValue::text(community::comboScoreValue(42)))
           .with("PloverGB", TreeValue::text(community::comboScoreValue(17))));
  seed(g, nodes(g).weeklyBest(Challenge::letters,
                              community::weekOfYearKey(g.device().get<Culture>(), g.clock->now())),
       TreeValue::text("27KestrelAU"));
  seed(g, nodes(g).badgesDay(today), TreeValue().with("WrenNZ", TreeValue::text(community::badgeValue(12))));

  g.press("okLevelButton");  // the first visit's level panel is a dialog over the menu
  g.press("leaderboardsButton");
  g.driver().frames(2);
  ASSERT_TRUE(g.device().scenes().find("leaderboards"));
  // Before the hub's reads land: the placeholders, naming nobody, without a flag.
  EXPECT_EQ(g.text("comboText"), "Current combo challenge champion ");
  EXPECT_EQ(g.text("advancedcomboText"), "Current advanced combo challenge champion ");
  EXPECT_EQ(g.text("lettersText"), "This weeks letter challenge champion ");
  EXPECT_EQ(g.text("advancedlettersText"), "This weeks advanced letter challenge champion ");
  EXPECT_EQ(g.state().onlineServicesReady, "true");
  EXPECT_EQ(g.prefs->getString("onlineServicesReady", ""), "true");
  EXPECT_EQ(g.analytics->contents().back(), "leaderboards");

  deliver(g);
  EXPECT_EQ(g.text("comboText"), "Current combo challenge champion 42  Kestrel");
  EXPECT_EQ(g.driver().picture("comboflag"), "flag:AU");
  EXPECT_EQ(g.text("lettersText"), "This weeks letter challenge champion Kestrel");
  EXPECT_EQ(g.driver().picture("lettersflag"), "flag:AU");
  EXPECT_EQ(g.text("badgesText"), "Today's daily badges champion 12 Wren");
  EXPECT_EQ(g.driver().picture("badgesflag"), "flag:NZ");
  // No advanced combo was played yesterday: its placeholder stays, and is set again each frame.
  EXPECT_EQ(g.text("advancedcomboText"), "Current advanced combo challenge champion ");

  // A label showing a champion is not refreshed again in this visit.
  caches(g).comboData[1] = TextList{"140  NewLeaderGB"};
  caches(g).bestWeeklyLetterChallengePlayer = "30NewLeaderGB";
  g.driver().frames(3);
  EXPECT_EQ(g.text("comboText"), "Current combo challenge champion 42  Kestrel");
  EXPECT_EQ(g.text("lettersText"), "This weeks letter challenge champion Kestrel");

  g.press("backButton");
  g.driver().frames(2);
  EXPECT_TRUE(g.device().scenes().find("menu"));
}

TEST(LeaderboardsHub, OfflineStartsNothingAndLeavesTheLabelsAsTheyAre) {
  BoardsTestDevice g;
  ASSERT_TRUE(g.boot());
  g.state().onlineServicesReady = "false";
  g.online->setStatus(ReadinessStatus::kUnreachable);
  const size_t events = g.analytics->contents().size();
  g.device().scenes().load("leaderboards");
  g.driver().frames(3);
  EXPECT_EQ(g.state().onlineServicesReady, "false");
  EXPECT_EQ(g.analytics->contents().size(), events);
  EXPECT_EQ(community(g).pendingReads(), 0);
  EXPECT_EQ(g.text("lettersText"), "This weeks letter challenge champion ");
  EXPECT_EQ(g.text("comboText"), "Current combo challenge champion ");
}

TEST(LeaderboardsHub, BestPlayerPagesOpenTheConfiguredAddresses) {
  TestDeviceOptions o;
  o.config.pages.bestLettersPlayers = "https://example.org/best-player-letters/";
  o.config.pages.bestNumbersPlayers = "https://example.org/best-player-numbers/";
  BoardsTestDevice g(o);
  ASSERT_TRUE(g.boot("leaderboards"));
  g.press("bestLettersButton");
  g.press("bestNumbersButton");
  EXPECT_EQ(g.urls->opened(), (std::vector<std::string>{"https://example.org/best-player-letters/",
                                                        "https://example.org/best-player-numbers/"}));
}

// ---- board results ----

// Opens a board from the hub by its button.
void openBoard(BoardsTestDevice& g, const std::string& button) {
  g.press(button);
  g.driver().frames(2);
  ASSERT_TRUE(g.device().scenes().find("leaderboardResults"));
}

TEST(BoardResults, WednesdaysDayMenuAndTodaysResultsOnlyForThoseWhoPlayedToday) {
  TestDeviceOptions o;
  o.time = "2026-04-08T12:00:00Z";  // a Wednesday, day 98
  BoardsTestDevice g(o);
  named(g, "Kestrel");
  g.prefs->setInt("lastPlayedLetterChallenge", 97);  // yesterday
  ASSERT_TRUE(g.boot());
  community(g).writePlaceholders();
  for (int day : {98, 97}) {
    TreeValue players;
    players.with("Kestrel AU", TreeValue::text(community::lettersResultLine("STREAM", "Kestrel", "AU")));
    players.with("Plover GB", TreeValue::text(community::lettersResultLine("STREAMING", "Plover", "GB")));
    seed(g, nodes(g).challengeDay(Challenge::letters, day),
         TreeValue()
             .with("LettersToSubmit", TreeValue::textList({"S", "T", "R", "E", "A", "M", "I", "N", "G"}))
             .with("players", std::move(players)));
  }
  g.device().scenes().load("leaderboards");
  g.driver().frames(2);
  deliver(g);
  openBoard(g, "lettersChallengeBoardButton");
  EXPECT_EQ(rows(g, "Content", "menuRowButton"),
            (std::vector<std::string>{"Current Game", "Tuesday", "Monday", "Sunday", "Saturday", "Friday",
                                      "Thursday"}));

  g.press("0");
  EXPECT_EQ(rows(g, "Content", "menuRowButton"), (std::vector<std::string>{"You haven't played this game yet"}));
  g.press("backButton");
  g.press("1");
  EXPECT_EQ(rows(g, "Content", "rowText"),
            (std::vector<std::string>{"9  STREAMING  Plover ", "6  STREAM  Kestrel "}));
  EXPECT_EQ(row(g, "Content", 0).findInChildren("rowFlag")->get<engine::Image>()->picture, "flag:GB");
  // A day nobody played keeps its placeholder record: one empty row without a flag.
  g.press("backButton");
  g.press("3");
  EXPECT_EQ(rows(g, "Content", "rowText"), (std::vector<std::string>{""}));
  EXPECT_FALSE(row(g, "Content", 0).findInChildren("rowFlag")->get<engine::Image>()->enabled);

  // Played today: today's board opens.
  g.state().lastPlayedLetterChallenge = 98;
  g.press("backButton");
  g.press("0");
  EXPECT_EQ(rows(g, "Content", "rowText").size(), 2u);

  // Back from a board to the menu, from the menu to the hub.
  g.press("backButton");
  EXPECT_EQ(rows(g, "Content", "menuRowButton").size(), 7u);
  g.press("backButton");
  g.driver().frames(2);
  EXPECT_TRUE(g.device().scenes().find("leaderboards"));
}

TEST(BoardResults, BadgesAtOncePercentagesThroughTheirMenusAndBackToTheGameTypes) {
  BoardsTestDevice g;
  ASSERT_TRUE(g.boot());
  const int today = g.state().dayOfYear;
  seed(g, nodes(g).badgesDay(today),
       TreeValue()
           .with("KestrelAU", TreeValue::text(community::badgeValue(7)))
           .with("PloverGB", TreeValue::text(community::badgeValue(12)))
           .with("<b>WrenNZ", TreeValue::text(community::badgeValue(3))));
  seed(g, nodes(g).percentageDay(today).child("1").child("2"),
       TreeValue().with("KestrelAU", TreeValue::text(community::percentageValue(Game::numbers, 150))));
  seed(g, nodes(g).percentageDay(today).child("3").child("0"),
       TreeValue().with("PloverGB", TreeValue::text(community::percentageValue(Game::wordMix, 80))));
  g.device().scenes().load("leaderboards");
  g.driver().frames(2);
  deliver(g);

  openBoard(g, "badgesBoardButton");
  EXPECT_EQ(rows(g, "Content", "rowText"), (std::vector<std::string>{"12 Plover", "7 Kestrel", "3 <b>Wren"}));
  g.press("backButton");
  g.driver().frames(2);

  openBoard(g, "percentageBoardButton");
  EXPECT_EQ(rows(g, "Content", "menuRowButton"),
            (std::vector<std::string>{"Letters", "Numbers", "Conundrum", "Wordmix", "Combo"}));
  g.press("1");  // numbers: its levels
  EXPECT_EQ(rows(g, "Content", "menuRowButton"),
            (std::vector<std::string>{"Level 1", "Level 2", "Level 3", "Level 4", "Level 5"}));
  g.press("2");  // level 3
  EXPECT_EQ(rows(g, "Content", "rowText"), (std::vector<std::string>{"150% Kestrel"}));
  // Back from a level board goes to the game types, not to the levels.
  g.press("backButton");
  EXPECT_EQ(rows(g, "Content", "menuRowButton").front(), "Letters");
  g.press("wordmix");
  EXPECT_EQ(rows(g, "Content", "rowText"), (std::vector<std::string>{"80% Plover"}));
  g.press("backButton");
  g.press("1");
  g.press("backButton");  // from the level menu: the hub
  g.driver().frames(2);
  EXPECT_TRUE(g.device().scenes().find("leaderboards"));
}

// A board of placeholder rows only used to show a blank list: the rows stay blank, the note says
// there is nothing yet.
TEST(BoardResults, PlaceholderRowsStayBlankAndTheBoardSaysItHasNoResults) {
  BoardsTestDevice g;
  ASSERT_TRUE(g.boot());
  deliver(g);  // the menu's reads first, so none replaces the list below
  caches(g).badgesData = TextList{"00000 player AU"};
  g.state().leaderboardToView = "badges";
  g.device().scenes().load("leaderboardResults");
  g.driver().frames(2);
  EXPECT_EQ(rows(g, "Content", "rowText"), (std::vector<std::string>{""}));
  EXPECT_TRUE(g.visible("noResults"));
  // Loaded without the hub's button it keeps the general title.
  EXPECT_EQ(g.text("titleText"), "Boards");

  caches(g).badgesData = TextList{"00000 player AU", "00004 WrenNZ"};
  g.device().scenes().load("leaderboardResults");
  g.driver().frames(2);
  EXPECT_EQ(rows(g, "Content", "rowText"), (std::vector<std::string>{"", "4 Wren"}));
  EXPECT_FALSE(g.visible("noResults"));
}

// ---- hall of fame ----

TEST(HallOfFameScene, OpensOverTheHubWithItsThreeListsAndClosesLeavingTheHubAsItWas) {
  BoardsTestDevice g;
  ASSERT_TRUE(g.boot());
  seed(g, nodes(g).hallOfFamePlayer(Game::letters, "KestrelAU"), TreeValue::text(""));
  seed(g, nodes(g).hallOfFamePlayer(Game::letters, "PloverGB"), TreeValue::text(""));
  seed(g, nodes(g).hallOfFamePlayer(Game::numbers, "WrenNZ"), TreeValue::text(""));
  g.device().scenes().load("leaderboards");
  g.driver().frames(2);
  deliver(g);
  const std::string hubLabel = g.text("comboText");

  g.press("hallOfFameButton");
  g.driver().frames(2);
  deliver(g);  // the three lists are read as the hall opens
  ASSERT_TRUE(g.device().scenes().find("hallOfFame"));
  ASSERT_TRUE(g.device().scenes().find("leaderboards"));
  // Opened from the hub ("default"): the letters tab.
  EXPECT_EQ(g.state().leaderboardToView, "letters");
  EXPECT_EQ(g.driver().colour("lettersButton"), engine::Colour::parse("#2e86de"));
  EXPECT_EQ(g.driver().colour("numbersButton"), engine::Colour::parse("#576574"));
  g.press("lettersButton");
  EXPECT_EQ(rows(g, "Content", "fameName"), (std::vector<std::string>{"Kestrel", "Plover"}));
  EXPECT_EQ(row(g, "Content", 0).findInChildren("fameFlag")->get<engine::Image>()->picture, "flag:AU");
  caches(g).hallOfFameLetters.clear();
  g.press("lettersButton");
  EXPECT_EQ(rows(g, "Content", "fameName"), (std::vector<std::string>{"No Letter hall of famers yet!"}));
  g.press("numbersButton");
  EXPECT_EQ(g.state().leaderboardToView, "numbers");
  EXPECT_EQ(rows(g, "Content", "fameName"), (std::vector<std::string>{"Wren"}));
  EXPECT_EQ(g.driver().colour("numbersButton"), engine::Colour::parse("#2e86de"));
  EXPECT_EQ(g.driver().colour("lettersButton"), engine::Colour::parse("#576574"));
  g.press("conundrumButton");
  EXPECT_EQ(rows(g, "Content", "fameName"), (std::vector<std::string>{"No Conundrum hall of famers yet!"}));

  // The hub lies under the hall: nothing of it can be pressed.
  EXPECT_FALSE(g.driver().whyNotPressable("leaderboards/backButton").empty());
  g.press("muteSoundsButtonImage");
  EXPECT_EQ(g.driver().picture("muteSoundsButtonImage"), "unmuteSoundsImage");
  g.press("closeButton");
  g.driver().frames(2);
  EXPECT_FALSE(g.device().scenes().find("hallOfFame"));
  EXPECT_EQ(g.state().leaderboardToView, "conundrum");
  EXPECT_EQ(g.text("comboText"), hubLabel);
  EXPECT_TRUE(g.driver().whyNotPressable("leaderboards/backButton").empty());

  // Opened again by a round on the numbers tab: that tab, and the music plays again.
  g.state().leaderboardToView = "numbers";
  g.device().scenes().load("hallOfFame", engine::LoadMode::kAdditive);
  g.driver().frames(2);
  EXPECT_EQ(rows(g, "Content", "fameName"), (std::vector<std::string>{"Wren"}));
  EXPECT_EQ(g.driver().picture("muteSoundsButtonImage"), "muteSoundsImage");
}

// ---- posted games ----

// A posted game in the database, by the writer's format.
void postGame(BoardsTestDevice& g, Game kind, const TextList& players, const TextList& lines) {
  const TextList submitted = kind == Game::letters
                                 ? TextList{"S", "T", "R", "E", "A", "M", "I", "N", "G"}
                                 : TextList{"100", "75", "3", "6", "2", "9", "417"};
  auto ref = nodes(g).postedRoot(kind).push();
  seed(g, ref, community::postedGameValue(kind, lines, submitted, players));
}

// From the menu's Posted Games button and the kind's choice, to the table once the games are in.
void openPostedGames(BoardsTestDevice& g, const char* kindButton) {
  g.press("okLevelButton");
  g.press("postedGamesButton");
  g.press(kindButton);
  ASSERT_TRUE(g.driver().advanceUntil([&] { return g.device().scenes().find("postedGames") != nullptr; }, 5));
  g.driver().frames(1);
}

TEST(PostedGames, SplitIntoUnplayedAndPlayedByTheExactNameWithTheRedUnsolved) {
  BoardsTestDevice g;
  named(g, "Kestrel");
  postGame(g, Game::letters, {"Kestrel"}, {"9  STREAMING  Kestrel AU"});
  postGame(g, Game::letters, {"Plover", "Kestrel"},
           {"7  STREAMS  Plover GB", "6  STREAM  Kestrel AU"});
  postGame(g, Game::letters, {"Plover"}, {"0    Plover GB"});
  postGame(g, Game::letters, {"kestrel", "Kestrel "}, {"5  STEAM  kestrel GB", "4  TEAM  Kestrel  GB"});
  ASSERT_TRUE(g.boot());
  openPostedGames(g, "postedLettersButton");
  EXPECT_TRUE(g.analytics->contents().empty() || g.analytics->contents().back() == "posted Letter Games");

  EXPECT_EQ(rows(g, "Content", "gameButton"),
            (std::vector<std::string>{"Play game 3 Players : 1\n Unsolved  Post by : Plover",
                                      "Play game 4 Players : 2\n Best Score : 5 Post by : kestrel"}));
  // The mark-up is the game's own: "Unsolved" is red.
  const auto spans = engine::parseRichText(g.driver().find("2")->get<engine::Text>()->string);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[1].text, "Unsolved");
  EXPECT_EQ(spans[1].colour, engine::markupColour("red"));

  g.press("playedButton");
  EXPECT_EQ(rows(g, "Content", "gameButton"),
            (std::vector<std::string>{"Played game 1 Players : 1\n Best Score : 9 View Results",
                                      "Played game 2 Players : 2\n Best Score : 7 View Results"}));
  g.press("unplayedButton");
  EXPECT_EQ(rows(g, "Content", "gameButton").size(), 2u);

  g.press("backButton");
  g.driver().frames(2);
  EXPECT_TRUE(g.device().scenes().find("menu"));
  EXPECT_FALSE(g.state().postedGamePlayed() == Game::letters);
}

TEST(PostedGames, ARowPlaysTheGameItShowedEvenAfterTheListWasReplaced) {
  // A row's press took the game at the row's index in the list as it was when pressed, so a list
  // read again meanwhile sent the player into another game.
  BoardsTestDevice g;
  named(g, "Kestrel");
  postGame(g, Game::letters, {"Plover"}, {"7  STREAMS  Plover GB"});
  postGame(g, Game::letters, {"Wren"}, {"5  STEAM  Wren NZ"});
  ASSERT_TRUE(g.boot());
  openPostedGames(g, "postedLettersButton");
  ASSERT_EQ(rows(g, "Content", "gameButton").size(), 2u);
  const std::string wrens = caches(g).letterData->at(1).gameid;

  // A newer read dropped the first game: Wren's game is now first in the list.
  caches(g).letterData->erase(caches(g).letterData->begin());
  g.press("1");  // the row of Wren's game, built before
  EXPECT_EQ(g.state().postedLettersGame->gameid, wrens);
  EXPECT_EQ(g.state().gameNumber, 0);
  g.driver().frames(2);
  EXPECT_TRUE(g.device().scenes().find("letters"));
}

TEST(PostedGames, ARowWhoseGameIsGoneRebuildsTheTable) {
  BoardsTestDevice g;
  named(g, "Kestrel");
  postGame(g, Game::numbers, {"Plover"}, {"10  75*4 = 300  Plover GB"});
  postGame(g, Game::numbers, {"Wren"}, {"0 : Not Found  Wren NZ"});
  ASSERT_TRUE(g.boot());
  openPostedGames(g, "postedNumbersButton");
  EXPECT_EQ(rows(g, "Content", "gameButton"),
            (std::vector<std::string>{"Play game 1 Players : 1\n Best Score : 10 Post by : Plover",
                                      "Play game 2 Players : 1\n Unsolved  Post by : Wren"}));
  caches(g).numberData->pop_back();
  g.press("1");
  g.driver().frames(2);
  EXPECT_TRUE(g.device().scenes().find("postedGames"));
  EXPECT_EQ(rows(g, "Content", "gameButton").size(), 1u);
}

// The open tab's bar used to be missing: nothing but a colour told the tabs apart, and in the
// posted games not even that.
TEST(BoardScenes, TheBarUnderTheTabsFollowsTheOpenTab) {
  BoardsTestDevice g;
  named(g, "Kestrel");
  ASSERT_TRUE(g.boot());
  auto barUnder = [&](const std::string& tab, const std::string& barName = "postedGames/tabMarker") {
    const engine::Rect bar = g.driver().find(barName)->rect, under = g.driver().find(tab)->rect;
    return bar.x == under.x && bar.w == under.w && bar.y >= under.y + under.h;
  };
  openPostedGames(g, "postedLettersButton");
  EXPECT_TRUE(barUnder("unplayedButton"));
  g.press("playedButton");
  EXPECT_TRUE(barUnder("playedButton"));
  EXPECT_EQ(g.driver().colour("playedButton"), engine::Colour::parse("#2e86de"));
  EXPECT_EQ(g.driver().colour("unplayedButton"), engine::Colour::parse("#576574"));
  g.press("unplayedButton");
  EXPECT_TRUE(barUnder("unplayedButton"));

  g.state().leaderboardToView = "conundrum";
  g.device().scenes().load("hallOfFame", engine::LoadMode::kAdditive);
  g.driver().frames(2);
  EXPECT_TRUE(barUnder("hallOfFame/conundrumButton", "hallOfFame/tabMarker"));
  g.press("numbersButton");
  EXPECT_TRUE(barUnder("hallOfFame/numbersButton", "hallOfFame/tabMarker"));
}

// ---- results ----

TEST(Results, APostedGamesResultsAppearOnceTheReReadBringsThePlayersLine) {
  BoardsTestDevice g;
  named(g, "Kestrel");
  postGame(g, Game::numbers, {"Plover", "Kestrel"},
           {"10  75*4+100+9+6+2 = 417  Plover GB", "7  75*4+100+9+6 = 415  Kestrel AU"});
  postGame(g, Game::numbers, {"Plover"}, {"5  Not Found  Plover GB"});
  ASSERT_TRUE(g.boot());
  openPostedGames(g, "postedNumbersButton");
  g.press("playedButton");
  g.press("0");
  g.driver().frames(2);
  ASSERT_TRUE(g.device().scenes().find("results"));
  deliver(g);
  EXPECT_EQ(g.text("postedby"), "Posted By: Plover");
  EXPECT_EQ(g.text("targetText"), "Target 417");
  EXPECT_EQ(g.text("answer1"), "75");
  EXPECT_FALSE(g.visible("lettersImage"));
  EXPECT_EQ(rows(g, "Content", "resultText"),
            (std::vector<std::string>{"10  75*4+100+9+6+2 = 417  Plover ", "7  75*4+100+9+6 = 415  Kestrel "}));
  EXPECT_EQ(row(g, "Content", 1).findInChildren("resultFlag")->get<engine::Image>()->picture, "flag:AU");

  g.press("backButton");
  g.driver().frames(2);
  EXPECT_TRUE(g.device().scenes().find("postedGames"));
  EXPECT_TRUE(g.state().postedGamePlayed() == Game::numbers);
}

TEST(Results, AChallengesRowsAreBuiltOnceAfterTheOwnKeyAndBackSetsTheClockTo30) {
  BoardsTestDevice g;
  named(g, "Kestrel");
  ASSERT_TRUE(g.boot());
  community(g).writePlaceholders();
  auto& s = g.state();
  s.setDailyChallenge(Challenge::advancedNumbers);
  s.timeLimit = 15;
  s.timerText = "15";
  community::numbersModel day;
  day.gameid = std::to_string(s.dayOfYear);
  day.numbersSubmitted = TextList{"100", "75", "3", "6", "2", "9", "417"};
  day.players = {"Plover GB"};
  day.words = {"10  75*4+100+9+6+2 = 417  Plover GB"};
  (*caches(g).advancedNumberChallengeData)[0] = day;
  g.device().scenes().load("results");
  g.driver().frames(3);
  auto* script = g.device().scenes().find("results")->script<ResultsScene>();
  EXPECT_FALSE(script->playerAdded);
  EXPECT_TRUE(rows(g, "Content", "resultText").empty());
  EXPECT_TRUE(g.visible("noResults"));  // the empty list says so while it waits
  EXPECT_FALSE(g.visible("postedby"));
  EXPECT_TRUE(g.visible("numbersImage"));

  // The round's post and the read after it bring the player's own line.
  day.players = {"Kestrel GB", "Plover GB"};
  day.words = {"10  75*4+100+9+6+2 = 417  Plover GB", "0 : Not Found  Kestrel GB"};
  (*caches(g).advancedNumberChallengeData)[0] = day;
  g.device().events().raise(community::kCachesFilled);  // as the community does once it filled them
  g.driver().frames(1);
  EXPECT_TRUE(script->playerAdded);
  EXPECT_EQ(rows(g, "Content", "resultText"),
            (std::vector<std::string>{"10  75*4+100+9+6+2 = 417  Plover GB", "0 : Not Found  Kestrel GB"}));
  EXPECT_FALSE(g.visible("noResults"));
  EXPECT_EQ(g.text("targetText"), " Target 417");
  EXPECT_EQ(g.text("answer0"), "100");

  // Built once: a later change of the cache does not rebuild the rows.
  day.players.push_back("Wren NZ");
  day.words.push_back("5  75*4+100+9 = 409  Wren NZ");
  (*caches(g).advancedNumberChallengeData)[0] = day;
  g.device().events().raise(community::kCachesFilled);
  g.driver().frames(2);
  EXPECT_EQ(rows(g, "Content", "resultText").size(), 2u);

  community(g).attachComboListener(false);
  g.press("backButton");
  g.driver().frames(2);
  EXPECT_EQ(s.timeLimit, 30);
  EXPECT_EQ(s.timerText, "30");  // the menu sets it again
  EXPECT_FALSE(s.dailyChallenge() == Challenge::advancedNumbers);
  EXPECT_FALSE(community(g).comboListenerAttached(false));
  EXPECT_TRUE(g.device().scenes().find("menu"));
}

// The rows come on the frame the player's own entry is in the caches: already there when the
// scene loads (no event left to take), or brought by the read after the round's post.
TEST(Results, TheRowsComeOnceTheOwnEntryIsInTheCachesBeforeOrAfterTheSceneLoads) {
  const std::vector<std::string> kRows{"10  75*4+100+9+6+2 = 417  Kestrel GB"};
  for (const bool postedFirst : {true, false}) {
    SCOPED_TRACE(postedFirst ? "posted before the scene loads" : "posted after");
    BoardsTestDevice g;
    named(g, "Kestrel");
    ASSERT_TRUE(g.boot());
    community(g).writePlaceholders();
    g.state().setDailyChallenge(Challenge::numbers);
    const auto post = [&] {
      community(g).postChallengeResult(Challenge::numbers, {"100", "75", "3", "6", "2", "9", "417"}, kRows[0],
                                       10, 0, 0);
      deliver(g);
    };
    if (postedFirst) {
      post();
      g.device().events().withdraw(community::kCachesFilled);
    }
    g.device().scenes().load("results");
    g.driver().frames(2);  // the load, then the scene's first frame
    if (!postedFirst) {
      EXPECT_TRUE(rows(g, "Content", "resultText").empty());
      post();
    }
    EXPECT_EQ(rows(g, "Content", "resultText"), kRows);
    EXPECT_EQ(g.text("targetText"), " Target 417");
  }
}

TEST(Results, TodaysComboBoardWithoutItsPlaceholderRows) {
  BoardsTestDevice g;
  ASSERT_TRUE(g.boot());
  g.state().setDailyChallenge(Challenge::combo);
  caches(g).comboData[0] = TextList{"087  <i>WrenNZ", "000 player", "000 player AU"};
  g.device().scenes().load("results");
  g.driver().frames(3);
  EXPECT_EQ(rows(g, "Content", "resultText"), (std::vector<std::string>{"87  <i>Wren", ""}));
  EXPECT_FALSE(row(g, "Content", 1).findInChildren("resultFlag")->get<engine::Image>()->enabled);
  EXPECT_FALSE(g.visible("lettersImage"));
  EXPECT_FALSE(g.visible("numbersImage"));
}

TEST(BoardScenes, PausingLeavesABoardForItsMenuAndTheTableForTheMenu) {
  BoardsTestDevice g;
  named(g, "Kestrel");
  postGame(g, Game::letters, {"Plover"}, {"7  STREAMS  Plover GB"});
  ASSERT_TRUE(g.boot());
  g.state().leaderboardToView = "combochallenge";
  g.device().scenes().load("leaderboardResults");
  g.driver().frames(2);
  g.press("2");
  auto* board = g.device().scenes().find("leaderboardResults")->script<LeaderboardResultsScene>();
  EXPECT_TRUE(board->viewingResults);
  g.device().setPaused(true);
  g.driver().frames(1);
  EXPECT_FALSE(board->viewingResults);
  EXPECT_EQ(rows(g, "Content", "menuRowButton").size(), 7u);
  g.device().setPaused(false);

  g.state().setPostedGame(Game::letters);
  community(g).getCurrentLetterGames();
  deliver(g);
  g.device().events().withdraw(core::kPostedGamesRetrieved);  // opened here, not by the menu
  g.device().scenes().load("postedGames");
  g.driver().frames(2);
  EXPECT_EQ(rows(g, "Content", "gameButton").size(), 1u);
  g.device().setPaused(true);
  g.driver().frames(2);
  EXPECT_TRUE(g.device().scenes().find("menu"));
  EXPECT_FALSE(g.state().postedGamePlayed());
}

TEST(BoardScenes, ThePostedGamesBackButtonEndsTheLettersNumbersAndSupremeChallengesOnly) {
  BoardsTestDevice g;
  named(g, "Kestrel");
  ASSERT_TRUE(g.boot());
  const struct {
    Challenge challenge;
    bool ended;
  } cases[] = {{Challenge::letters, true},          {Challenge::numbers, true},
               {Challenge::supremeNumbers, true},   {Challenge::advancedLetters, false},
               {Challenge::advancedNumbers, false}, {Challenge::advancedSupremeNumbers, false},
               {Challenge::combo, false},           {Challenge::advancedCombo, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.challenge));
    g.state().setDailyChallenge(c.challenge);
    g.device().scenes().load("postedGames");
    g.driver().frames(2);
    g.press("backButton");
    g.driver().frames(2);
    EXPECT_EQ(g.state().dailyChallenge(), c.ended ? std::nullopt : std::optional(c.challenge));
  }
}

TEST(Results, AGameWithMissingLettersAndLinesShowsWhatItHas) {
  // A record shorter than the screen expects read past the end of its letters and lines.
  BoardsTestDevice g;
  named(g, "Kestrel");
  ASSERT_TRUE(g.boot());
  community(g).writePlaceholders();
  g.state().setDailyChallenge(Challenge::letters);
  community::lettersModel day;
  day.lettersSubmitted = TextList{"A", "B"};
  day.players = {"Kestrel GB", "Plover GB"};
  day.words = {"2  AB  Kestrel GB"};
  (*caches(g).letterChallengeData)[0] = day;
  g.device().scenes().load("results");
  g.driver().frames(3);
  EXPECT_EQ(rows(g, "Content", "resultText"), (std::vector<std::string>{"2  AB  Kestrel GB"}));
  EXPECT_EQ(g.text("place1"), "B");
  EXPECT_EQ(g.text("place8"), "");
}

// ---- The menu opens the posted-games table ----

// The menu opens the table once the posted games it asked for have arrived.
TEST(MenuFrame, FinishedPostedGamesReadOpensTheTableAndTakesTheEvent) {
  BoardsTestDevice g;
  ASSERT_TRUE(g.boot());
  g.device().events().raise(core::kPostedGamesRetrieved);
  g.driver().frames(1);
  EXPECT_FALSE(g.device().events().pending(core::kPostedGamesRetrieved));
  EXPECT_THAT(g.driver().loadedScenes(), ::testing::ElementsAre("postedGames"));
}

// The menu's start-up read of the posted games raised the table's flag too when it landed after
// the player's choice, so the table opened again by itself after Back.
TEST(MenuFrame, OnlyThePlayersOwnChoiceOpensThePostedGamesTable) {
  BoardsTestDevice g;
  g.prefs->setString("displayname", "Quinn Harper");
  ASSERT_TRUE(g.boot());
  g.press("okLevelButton");
  g.press("postedGamesButton");
  g.press("postedLettersButton");
  g.driver().frames(3);
  ASSERT_TRUE(g.device().scenes().find("postedGames"));
  // The menu's start-up read of the letters games lands late, while the table is open.
  g.device().get<community::Community>().getCurrentLetterGames();
  g.driver().frames(3);
  g.press("backButton");
  g.driver().frames(6);
  EXPECT_TRUE(g.device().scenes().find("menu"));
  EXPECT_FALSE(g.device().scenes().find("postedGames"));
}

// ---- A round's boards button ----

TEST(BoardsButton, AsksForANameOrAConnectionFirstAndPostsBadgesOnlyForANamedOnlinePlayer) {
  struct Case {
    const char* name;
    bool reachable;
    bool namePrompt, noConnectionNotice, badgesPosted, boardsLoaded;
  };
  const Case cases[] = {
      {"Anon", true, true, false, false, false},
      {"Anon", false, true, false, false, false},
      {"Quinn Harper", false, false, true, false, false},
      {"Quinn Harper", true, false, false, true, true},
      {"notoleaderboards", true, false, false, false, true},
  };
  for (const char* scene : {"letters", "numbers", "conundrum", "wordmix"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(scene) + " " + c.name + (c.reachable ? " online" : " offline"));
      BoardsTestDevice g;
      g.prefs->setString("displayname", c.name);
      ASSERT_TRUE(g.boot(scene));
      g.state().onlineServicesReady = "true";
      if (!c.reachable) g.online->setStatus(ReadinessStatus::kOffline);
      g.driver().find("leaderboardsButton")->setActive(true);  // as a round's end shows it
      g.press("leaderboardsButton");
      g.driver().frames(2);
      EXPECT_EQ(g.visible("signIn"), c.namePrompt);
      EXPECT_EQ(g.visible("badgeNotice"), c.noConnectionNotice);
      if (c.noConnectionNotice) {
        EXPECT_EQ(g.text("badgeText"), "please connect to internet to view leaderboards");
      }
      const auto& calls = g.posts->calls;
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "postBadges"), c.badgesPosted ? 1 : 0);
      EXPECT_THAT(g.driver().loadedScenes(), ::testing::ElementsAre(c.boardsLoaded ? "leaderboards" : scene));
    }
  }
}

}  // namespace
}  // namespace quorvalle::boards
