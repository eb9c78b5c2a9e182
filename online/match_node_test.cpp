// How a device reads what the other device wrote to the match node, and the next-round resets.
#include "online/match_node.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/treedb/tree_value.h"

namespace quorvalle::online {
namespace {

using ::testing::ElementsAre;

// The key is part of the input: readSelection takes letters only from a snapshot keyed "letters",
// while the other games and readAnswer never look at the key.
TreeSnapshot snap(const std::string& key, const TreeValue& value) {
  return TreeSnapshot(key, value.toNode());
}

// The shape sendSelection writes for the numbers game: the texts sit one level down, under
// "numbers", where readSelection looks them up as "0" to "6" and refuses a count other than seven.
TreeValue numbersList(std::vector<std::string> texts) {
  return TreeValue().with("numbers", TreeValue::textList(texts));
}

// Each case: what player two's listener got, and the tiles or index the round is given ("-" when
// it is not a selection).
TEST(MatchNodeSelection, OnlyWhatPlayerOneWroteAsASelectionReachesTheRound) {
  struct Case {
    const char* what;
    Game game;
    TreeSnapshot snapshot;
    // Tiles are joined by commas and an index is prefixed with "#", so the index 17 ("#17") can't
    // pass for a single tile "17".
    std::string expected;
  };
  // The refusals come from different checks: a wrong key, a neutral value, a node in place of a
  // text, a child count other than seven, and an index not read to its end ("12a" parses as 12 but
  // leaves the "a"). Nine letters, a numeric target and an index in range are left to the round,
  // so "ABC", "x" and -3 pass here.
  const std::vector<Case> cases = {
      {"nine letters", Game::letters, snap("letters", TreeValue::text("QUORVALLE")),
       "Q,U,O,R,V,A,L,L,E"},
      {"letters as they came: the round checks there are nine", Game::letters,
       snap("letters", TreeValue::text("ABC")), "A,B,C"},
      {"one character per tile", Game::letters, snap("letters", TreeValue::text("ÅB")), "Å,B"},
      {"the letters reset", Game::letters, snap("letters", TreeValue::text("none")), "-"},
      {"another child of letterSelection", Game::letters,
       snap("other", TreeValue::text("ABCDEFGHI")), "-"},
      {"a node where the letters belong", Game::letters,
       snap("letters", TreeValue().with("a", TreeValue::text("B"))), "-"},
      {"six numbers and the target", Game::numbers,
       snap("selectedNumbers", numbersList({"100", "25", "3", "7", "1", "9", "512"})),
       "100,25,3,7,1,9,512"},
      {"a target that is not a number is the round's to refuse", Game::numbers,
       snap("selectedNumbers", numbersList({"100", "25", "3", "7", "1", "9", "x"})),
       "100,25,3,7,1,9,x"},
      {"the numbers reset by the menu", Game::numbers,
       snap("selectedNumbers", TreeValue::text("none")), "-"},
      {"the list reset by the numbers scene", Game::numbers,
       snap("selectedNumbers", TreeValue().with("numbers", TreeValue::text("none"))), "-"},
      {"a list one short", Game::numbers,
       snap("selectedNumbers", numbersList({"1", "2", "3", "4", "5", "6"})), "-"},
      {"a list entry that is a node", Game::numbers,
       snap("selectedNumbers",
            TreeValue().with(
                "numbers",
                TreeValue::list({TreeValue::text("1"), TreeValue::text("2"), TreeValue::text("3"),
                                 TreeValue::text("4"), TreeValue::text("5"), TreeValue::text("6"),
                                 TreeValue().with("x", TreeValue::text("7"))}))),
       "-"},
      {"a missing node", Game::numbers, TreeSnapshot("selectedNumbers", nullptr), "-"},
      {"an index written as an integer", Game::conundrum,
       snap("conundrum", TreeValue::integer(4021)), "#4021"},
      {"an index written as text", Game::wordMix, snap("conundrum", TreeValue::text("17")),
       "#17"},
      {"an index outside the list is the round's to refuse", Game::wordMix,
       snap("conundrum", TreeValue::integer(-3)), "#-3"},
      {"the index reset", Game::conundrum, snap("conundrum", TreeValue::text("none")), "-"},
      {"an index that is not a whole number", Game::conundrum,
       snap("conundrum", TreeValue::text("12a")), "-"},
      {"an empty index", Game::conundrum, snap("conundrum", TreeValue::text("")), "-"},
  };
  for (const Case& c : cases) {
    const auto selection = readSelection(liveGame(c.game), c.snapshot);
    std::string got = "-";
    if (selection) {
      // Conundrum and word mix are read from the same child in the same way, so this field alone
      // tells their selections apart.
      EXPECT_EQ(selection->game, c.game) << c.what;
      // Only the anagram games fill wordIndex; letters and numbers leave it empty and fill the
      // tiles.
      if (selection->wordIndex) {
        got = "#" + std::to_string(*selection->wordIndex);
      } else {
        // Drops the "-" placeholder, which would otherwise count as a first tile and give
        // "-,A,B,C".
        got.clear();
        for (const auto& t : selection->tiles) got += (got.empty() ? "" : ",") + t;
      }
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// The flag passed to readAnswer is the player who reads, not the one who wrote: true means player
// one is hearing player two's answer.
TEST(MatchNodeAnswer, NeutralValuesAndPlayerOnesLettersZeroAreNoAnswer) {
  const LiveGame& letters = liveGame(Game::letters);
  const LiveGame& conundrum = liveGame(Game::conundrum);
  auto answer = [](const LiveGame& g, bool playerOne, const TreeValue& v) {
    return readAnswer(g, playerOne, snap("x", v)).value_or("-");
  };
  EXPECT_EQ(answer(letters, true, TreeValue::text("QUORVALLE")), "QUORVALLE");
  EXPECT_EQ(answer(letters, false, TreeValue::text("No Word")), "No Word");
  // The first three are refused as neutral values; the empty text is not one of them and is
  // stopped by readAnswer's own check.
  for (const char* neutral : {"waiting for opponent...", "none", "No", ""})
    EXPECT_EQ(answer(letters, false, TreeValue::text(neutral)), "-") << neutral;
  // The same "0" depends on reader and game: player one's letters listener drops it, player two's
  // keeps it, and in the conundrum it is a real score of zero that must arrive.
  EXPECT_EQ(answer(letters, true, TreeValue::text("0")), "-");
  EXPECT_EQ(answer(letters, false, TreeValue::text("0")), "0");
  EXPECT_EQ(answer(conundrum, true, TreeValue::integer(0)), "0");
  EXPECT_EQ(answer(conundrum, false, TreeValue::integer(10)), "10");
  EXPECT_EQ(answer(conundrum, false, TreeValue().with("a", TreeValue::text("10"))), "-");
}

TEST(MatchNodeNextRound, EachHandOverResetsTheAnswerChildItsRoundsUse) {
  struct Case {
    Game from;
    const char* to;
    const char* playerOne;
    const char* playerTwo;
  };
  // Letters to letters matches no row of the reset table, hence the empty paths. Leaving numbers
  // for word mix clears the opponent's calculation, so player one resets playerTwoCalc; leaving it
  // for the conundrum clears the player's own child in wordSubmitted, the group the coming round
  // uses.
  const std::vector<Case> cases = {
      {Game::letters, "letters", "", ""},
      {Game::letters, "numbers", "wordSubmitted/playerOneWord", "wordSubmitted/playerTwoWord"},
      {Game::numbers, "wordmix", "calcSubmitted/playerTwoCalc", "calcSubmitted/playerOneCalc"},
      {Game::numbers, "conundrum", "wordSubmitted/playerOneWord",
       "wordSubmitted/playerTwoWord"},
      {Game::wordMix, "letters", "wordSubmitted/playerTwoWord", "wordSubmitted/playerOneWord"},
  };
  for (const Case& c : cases) {
    // Both sides are checked because the two devices must clear different children: with one path
    // for both, the other answer would stay in place.
    EXPECT_EQ(nextRoundAnswerReset(liveGame(c.from), c.to, true), c.playerOne) << c.to;
    EXPECT_EQ(nextRoundAnswerReset(liveGame(c.from), c.to, false), c.playerTwo) << c.to;
  }
}

// What another device left in the waiting place or an invitation, and whether it names a player
// this device may be paired with.
TEST(MatchNodePlayerKey, OnlyANameTheRuleAcceptsFollowedByARegionIsAPlayersKey) {
  struct Case {
    std::string key;
    bool player;
  };
  // The last two bytes are taken as the region and the rest as the name, so "AbcdGB" is judged as
  // "Abcd". Length counts characters, not bytes: the two-byte letter makes fourteen, not fifteen.
  // The control character's literal is split because "be" would otherwise be read as more hex
  // digits.
  const std::vector<Case> cases = {
      {"AnnabelGB", true},
      {"Ann eFR", true},                      // a blank is allowed in a name
      {"AbcdeGB", true},                      // five characters, the shortest name
      {"Abcdefghijklm\xC3\xA9GB", true},      // fourteen, one of them outside ASCII
      {"AbcdGB", false},                      // a name of four
      {"AbcdefghijklmnoGB", false},           // a name of fifteen
      {"A/../B", false},                      // a path, no name
      {"Ann/belGB", false},
      {"Ann.belGB", false},
      {"Ann$belGB", false},
      {"Ann\x01" "belGB", false},            // a control character
      {"AnnabelGb", false},                   // no region code
      {"Annabel", false},
      {"", false},
      {std::string(800, 'A') + "GB", false},  // longer than any key
      {"AnonGB", false},
  };
  // The key is cut to 20 bytes in the failure message, as one case is 802 bytes long.
  for (const Case& c : cases) EXPECT_EQ(isPlayerKey(c.key), c.player) << c.key.substr(0, 20);
}

TEST(MatchNodeGames, TheGamePickNamesTheFourScenesOnly) {
  for (const char* name : {"letters", "numbers", "conundrum", "wordmix"}) {
    // An assertion that stops the test, since the next line dereferences the pointer.
    ASSERT_NE(liveGameNamed(name), nullptr) << name;
    EXPECT_EQ(gameName(liveGameNamed(name)->game), name);
  }
  // A combo has no entry of its own, which is why gamePickArrived turns "combo" into "letters"
  // before looking it up. Names are case-sensitive: "wordmix" is found, "wordMix" is not.
  for (const char* name : {"combo", "none", "wordMix", "", "menu"})
    EXPECT_EQ(liveGameNamed(name), nullptr) << name;
  EXPECT_THAT(characters("AB"), ElementsAre("A", "B"));
}

}  // namespace
}  // namespace quorvalle::online
