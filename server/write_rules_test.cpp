// The rules the service holds every game's write to: who may write each node the game writes,
// and what, judged on the value and on what the store holds.
#include "server/write_rules.h"

#include <gtest/gtest.h>

#include "platform/treedb/tree_value.h"

namespace quorvalle::server {
namespace {

// Makes a leaf value as a game would send it. Removal is not made here: a test passes nullptr for
// that.
NodePtr text(const std::string& t) { return TreeValue::text(t).toNode(); }
NodePtr node(const TreeValue& v) { return v.toNode(); }

// The default writer owns one key, is no administrator, and has not queued, paired or turned a
// day. newYearDays keeps its default of 366, so no day bound applies. Tests copy it and change a
// field or two, so a different verdict comes down to what they changed.
Writer player() {
  Writer w;
  w.device = "d";
  w.keys = {"WrenNZ"};
  // A fixed year, so the verdicts don't depend on the date the tests run. The cases with 2026 as
  // an allowed year and 2027 as one too late lean on it.
  w.latestYear = 2026;
  return w;
}

// The parse result is dereferenced unchecked, so give it only paths that parse.
TreePath at(const std::string& path) { return *parsePath(path); }

// Refused outright, refused by the stored value, or allowed; and the keys it needs to own.
struct Outcome {
  // True for both kinds of refusal, and the reason is dropped. A test that must tell an outright
  // refusal from one by the stored value has to call planWrite itself.
  bool refused;
  // The plan's ownedKeys, empty when refused. They are reported and not compared with the writer's
  // keys, so a write that needs Kit MarloweGB comes out allowed here although the writer holds
  // only WrenNZ.
  std::vector<std::string> keys;
};
// Plays a write through in two steps, the plan and then its check. `before` counts twice: the plan
// judges the change from it, and the check sees it in place of `stored`, which is then ignored.
// With neither given the check sees nullptr, a node that holds nothing. `stored` stands for the
// node at the plan's `at`, so for a rule that looks at siblings pass the parent node.
Outcome judge(const std::string& path, const NodePtr& value, const std::optional<NodePtr>& before = std::nullopt,
              const NodePtr& stored = nullptr, const Writer& w = player()) {
  const WritePlan plan = planWrite(at(path), value, before, w);
  if (!plan.refused.empty()) return {true, {}};
  // A plan without a check holds an empty std::function, and calling that would throw, hence the
  // test first. `before` takes the place of the stored node because the atomic update goes ahead
  // only while the node still holds that value.
  if (plan.check && !plan.check(before ? *before : stored).empty()) return {true, {}};
  return {false, plan.ownedKeys};
}

// Builds a posted game from its parts without checking that lines and players agree, so a case can
// make them differ on purpose. The default letters are nine tiles that spell STREAM, STREAMING and
// MASTERING, the words used in the cases.
TreeValue posted(const std::vector<std::string>& lines, const std::vector<std::string>& players,
                 const std::vector<std::string>& letters = {"S", "T", "R", "E", "A", "M", "I", "N", "G"}) {
  return TreeValue()
      .with("playercountryandwords", TreeValue::textList(lines))
      .with("LettersToSubmit", TreeValue::textList(letters))
      .with("players", TreeValue::textList(players));
}

// One daily challenge day: `lines` pairs each player's name in the map with the text line stored
// under it, and the two can be made to disagree. The default letters hold N twice, as DINNER
// needs.
TreeValue challengeDay(const std::vector<std::pair<std::string, std::string>>& lines, const std::string& year,
                       const std::vector<std::string>& letters = {"D", "I", "N", "N", "E", "R", "X", "Y", "Z"}) {
  TreeValue players;
  // with() changes the value it is called on, so its result can be dropped here.
  for (const auto& [key, line] : lines) players.with(key, TreeValue::text(line));
  return TreeValue()
      .with("LettersToSubmit", TreeValue::textList(letters))
      .with("players", std::move(players))
      .with("year", TreeValue::text(year));
}

// The table gives neither a stored value nor a `before`, so the verdict rests on the path, the
// value and the default writer.
TEST(WriteRules, ValuesHaveTheFormAndBoundsTheGameWrites) {
  struct Case {
    std::string path, value;
    bool allowed;
  };
  // The rows sit on both sides of a bound. A badge count is padded to five digits: 0012 is too
  // short, 100000 may run to six, and the trailing space is required. Day 367 is out, and 0100 is
  // refused, so day 100 has one spelling. The padding of a percentage depends on the number after
  // the day: 0125% fits under 0, while under 1 it takes five digits, as in 00100%.
  const Case cases[] = {
      {"BadgesNew/100/WrenNZ", "00012 ", true},
      {"BadgesNew/100/WrenNZ", "100000 ", true},
      {"BadgesNew/100/WrenNZ", "00000000000000000000000001 ", false},
      {"BadgesNew/100/WrenNZ", "0012 ", false},
      {"BadgesNew/100/WrenNZ", "00012", false},
      {"BadgesNew/367/WrenNZ", "00012 ", false},
      {"BadgesNew/0100/WrenNZ", "00012 ", false},
      {"PercentageNew/100/0/4/WrenNZ", "0125%", true},
      {"PercentageNew/100/1/0/WrenNZ", "00100%", true},
      {"PercentageNew/100/1/0/WrenNZ", "0100%", false},
      {"PercentageNew/100/3/0/WrenNZ", "00400%", true},
      {"PercentageNew/100/3/2/WrenNZ", "00400%", false},  // word mix has level 0 only
      {"PercentageNew/100/5/0/WrenNZ", "00400%", false},
      {"PercentageNew/100/0/0/WrenNZ", "10000000000000000000000000%", false},
      {"ComboChallengeNew/100/WrenNZ", "087 ", true},
      {"AdvancedComboChallengeNew/100/WrenNZ", "1087 ", true},
      {"ComboChallengeNew/100/WrenNZ", "87 ", false},
      {"halloffamenewest/letters/WrenNZ", "", true},
      {"halloffamenewest/letters/WrenNZ", "x", false},
      {"halloffamenewest/words/WrenNZ", "", false},
      {"BestLettersChallengeAndroid/15", "126WrenNZ", true},
      {"BestLettersChallengeAndroid/15", "07WrenNZ", true},
      {"BestLettersChallengeAndroid/15", "7WrenNZ", false},
      {"BestLettersChallengeAndroid/15", "1000WrenNZ", false},
      {"BestLettersChallengeAndroid/55", "07WrenNZ", false},
      {"wordsToAdd/-NaAaAaAaAaAaAaAaAaA", "DINNER", true},
      {"wordsToAdd/-NaAaAaAaAaAaAaAaAaA", "DIN NER", false},
      {"wordsToAdd/plain", "DINNER", false},
      {"waitingPlayers/player1", "WrenNZ", true},
      {"waitingPlayers/player1", "Wren", false},
      {"somewhere/else", "x", false},
  };
  // EXPECT carries on after a failure, so one run shows each row that went wrong, named by its
  // path and value.
  for (const Case& c : cases)
    EXPECT_EQ(!judge(c.path, text(c.value)).refused, c.allowed) << c.path << " = " << c.value;
  // The writer owns the key the entry names.
  EXPECT_EQ(judge("BadgesNew/100/Kit MarloweGB", text("00012 ")).keys, std::vector<std::string>{"Kit MarloweGB"});
  // The key is cut from the value itself: 126 is the total and the rest, Kit MarloweGB, is the key
  // the plan asks for.
  EXPECT_EQ(judge("BestLettersChallengeAndroid/15", text("126Kit MarloweGB")).keys,
            std::vector<std::string>{"Kit MarloweGB"});
  // A weekly best of 12 by 3Wren reads as one of 123 by Wren: the writer's own key tells which.
  Writer digit = player();
  digit.keys = {"3WrenNZ"};
  // With 3WrenNZ among the writer's keys, 123WrenNZ is cut as 12 and 3WrenNZ.
  EXPECT_EQ(judge("BestLettersChallengeAndroid/15", text("123WrenNZ"), std::nullopt, nullptr, digit).keys,
            std::vector<std::string>{"3WrenNZ"});
  // The same text from the owner of WrenNZ is cut as 123 and WrenNZ, so the cut hangs on
  // Writer::keys.
  EXPECT_EQ(judge("BestLettersChallengeAndroid/15", text("123WrenNZ")).keys, std::vector<std::string>{"WrenNZ"});
}

// Calls planWrite directly, because judge drops matchNode. No check against a stored value runs
// here.
TEST(WriteRules, TheMatchNodeHoldsOnlyWhatTheRoundsWrite) {
  struct Case {
    std::string child;
    NodePtr value;
    bool allowed;
  };
  // Letters stop at nine: STREAMING fits and STREAMINGS, with ten, does not. The selected numbers
  // come as a full list of seven or as the text none; a list of three is refused. A submitted word
  // may be an integer as well as text, but not a text of 300 characters.
  const Case cases[] = {
      {"exitGame", text("yes"), true},
      {"exitGame", text("maybe"), false},
      {"gamePicked", text("combo"), true},
      {"gamePicked", node(TreeValue().with("game", TreeValue::text("none"))), true},
      {"gamePicked", text("junk"), false},
      {"letterSelection/letters", text("STREAMING"), true},
      {"letterSelection/letters", text("STREAMINGS"), false},
      {"selectedNumbers", node(TreeValue().with("numbers", TreeValue::textList({"25", "50", "3", "6", "7", "8", "512"}))), true},
      {"selectedNumbers", node(TreeValue().with("numbers", TreeValue::textList({"25", "50", "3"}))), false},
      {"selectedNumbers/numbers", text("none"), true},
      {"randomNumberSelection/conundrum", TreeValue::integer(412).toNode(), true},
      {"randomNumberSelection/conundrum", TreeValue::integer(-1).toNode(), false},
      {"wordSubmitted/playerTwoWord", TreeValue::integer(10).toNode(), true},
      {"wordSubmitted/playerTwoWord", text(std::string(300, 'A')), false},
      {"calcSubmitted/playerOneCalc", text("10  75*4 = 300 : 10"), true},
      {"chat/player2", text("good game"), true},
      {"chat/player3", text("good game"), false},
      {"junk", text("x"), false},
  };
  for (const Case& c : cases) {
    const WritePlan plan = planWrite(at("AnnabelGBBertrandFR/" + c.child), c.value, std::nullopt, player());
    EXPECT_EQ(plan.refused.empty(), c.allowed) << c.child;
    // The writer owns WrenNZ, which is neither AnnabelGB nor BertrandFR, and still the plan is not
    // refused: planWrite only names the match node, and whether the writer is one of its two
    // players has to be settled from that name afterwards.
    if (c.allowed) {
      EXPECT_EQ(plan.matchNode, "AnnabelGBBertrandFR") << c.child;
    }
  }
  // The whole node goes; a child of it is never removed alone.
  EXPECT_TRUE(planWrite(at("AnnabelGBBertrandFR"), nullptr, std::nullopt, player()).refused.empty());
  EXPECT_FALSE(planWrite(at("AnnabelGBBertrandFR/exitGame"), nullptr, std::nullopt, player()).refused.empty());
}

// A row without `before` is a new game; a row with `game` is the atomic update that adds a result
// to it. The result that ranks first puts the new line on top while its player still goes last in
// players, so the two lists need not run in the same order.
TEST(WriteRules, APostedGameGrowsOnlyByTheWritersOwnLine) {
  const NodePtr game = node(posted({"9  STREAMING  Plover GB"}, {"Plover"}));
  struct Case {
    const char* what;
    TreeValue value;
    std::optional<NodePtr> before;
    bool allowed;
  };
  const Case cases[] = {
      {"a new game", posted({"6  STREAM  Wren NZ"}, {"Wren"}), std::nullopt, true},
      {"a new game in another's name", posted({"6  STREAM  Plover GB"}, {"Wren"}), std::nullopt, false},
      {"a new game with two lines", posted({"6  STREAM  Wren NZ", "1  A  Wren NZ"}, {"Wren", "Wren"}), std::nullopt, false},
      {"a result", posted({"9  STREAMING  Plover GB", "6  STREAM  Wren NZ"}, {"Plover", "Wren"}), game, true},
      {"a result ranked first", posted({"9  MASTERING  Wren NZ", "9  STREAMING  Plover GB"}, {"Plover", "Wren"}), game, true},
      {"a result that changes another line", posted({"0    Plover GB", "6  STREAM  Wren NZ"}, {"Plover", "Wren"}), game, false},
      {"a result that drops a line", posted({"6  STREAM  Wren NZ"}, {"Wren"}), game, false},
      {"a result with other letters",
       posted({"9  STREAMING  Plover GB", "6  STREAM  Wren NZ"}, {"Plover", "Wren"}, {"A", "B", "C", "D", "E", "F", "G", "H", "I"}),
       game, false},
      {"a 26-digit score", posted({"9  STREAMING  Plover GB", "10000000000000000000000000  X  Wren NZ"}, {"Plover", "Wren"}),
       game, false},
  };
  for (const Case& c : cases) {
    const Outcome o = judge("LettersAndroid/-NaAaAaAaAaAaAaAaAaA", node(c.value), c.before);
    EXPECT_EQ(!o.refused, c.allowed) << c.what;
    if (c.allowed) {
      // The line names the player as Wren NZ, with a space; the key to own is WrenNZ, without it.
      EXPECT_EQ(o.keys, std::vector<std::string>{"WrenNZ"}) << c.what;
    }
  }
  // A new game goes only where nothing is.
  EXPECT_TRUE(judge("LettersAndroid/-NaAaAaAaAaAaAaAaAaA", node(posted({"6  STREAM  Wren NZ"}, {"Wren"})), std::nullopt, game).refused);
}

TEST(WriteRules, ADailyChallengeResultChangesTheWritersLineAlone) {
  const NodePtr day = node(challengeDay({{"Annabel GB", "6  DINNER  Annabel GB"}}, "2026"));
  struct Case {
    const char* what;
    TreeValue value;
    // A plain NodePtr and not an optional: passed to judge, even a null one becomes an optional
    // that holds null. That means an atomic update that saw an empty node, which is not the same
    // as std::nullopt, a plain write.
    NodePtr before;
    bool allowed;
  };
  // In a line such as "0    Wren NZ" the word is empty, which leaves the two separators of two
  // spaces side by side. Letters are compared whatever their order: the reversed tiles pass, while
  // A in place of Z fails.
  const Case cases[] = {
      {"the day's first result", challengeDay({{"Wren NZ", "0    Wren NZ"}}, "2026"), nullptr, true},
      {"a second result", challengeDay({{"Annabel GB", "6  DINNER  Annabel GB"}, {"Wren NZ", "0    Wren NZ"}}, "2026"), day, true},
      {"the letters in the writer's tile order",
       challengeDay({{"Annabel GB", "6  DINNER  Annabel GB"}, {"Wren NZ", "0    Wren NZ"}}, "2026",
                    {"Z", "Y", "X", "R", "E", "N", "N", "I", "D"}),
       day, true},
      {"other letters",
       challengeDay({{"Annabel GB", "6  DINNER  Annabel GB"}, {"Wren NZ", "0    Wren NZ"}}, "2026",
                    {"A", "Y", "X", "R", "E", "N", "N", "I", "D"}),
       day, false},
      {"another player's line changed", challengeDay({{"Annabel GB", "0    Annabel GB"}, {"Wren NZ", "0    Wren NZ"}}, "2026"), day, false},
      {"another player's line dropped", challengeDay({{"Wren NZ", "0    Wren NZ"}}, "2026"), day, false},
      {"a line naming someone else", challengeDay({{"Annabel GB", "6  DINNER  Annabel GB"}, {"Wren NZ", "0    Kit GB"}}, "2026"), day, false},
      {"last year's day replaced", challengeDay({{"Wren NZ", "0    Wren NZ"}}, "2027"), day, false},  // past the latest year
  };
  for (const Case& c : cases) {
    const Outcome o = judge("LettersChallengeNew/100", node(c.value), c.before);
    EXPECT_EQ(!o.refused, c.allowed) << c.what;
  }
  Writer nextYear = player();
  // newYearDays stays at 366, so day 100 may move to 2027 as well as the first day.
  nextYear.latestYear = 2027;
  EXPECT_FALSE(judge("LettersChallengeNew/100", node(challengeDay({{"Wren NZ", "0    Wren NZ"}}, "2027")), day, nullptr, nextYear).refused)
      << "last year's day goes whole for this year's first result";
  // 2025 is below latestYear, so what refuses it is the 2026 in the day the writer saw.
  EXPECT_TRUE(judge("LettersChallengeNew/100", node(challengeDay({{"Wren NZ", "0    Wren NZ"}}, "2025")), day, nullptr, nextYear).refused)
      << "a day never goes back a year";
  EXPECT_TRUE(judge("LettersChallengeNew/100", node(challengeDay({{"Wren NZ", "0    Wren NZ"}}, "2026"))).refused)
      << "a plain write could replace the day";
}

// On the last day of a year the next year was the latest a day could belong to, for every day:
// a stranger moved each day's year marker on to it and replaced each board day of the year whole
// with one entry of her own, and did the same to each daily challenge day. Only the next year's
// first day has begun anywhere then.
TEST(WriteRules, OnTheLastDayOfAYearOnlyTheFirstDayMovesToTheNext) {
  Writer lastDay = player();
  // A day ahead of this time is already in 2027, so latestYear is 2027 while newYearDays drops to
  // 1.
  setWritersClock(lastDay, 1798761600 - 3600);  // 2026-12-31T23:00:00Z
  // ASSERT stops the test here, because with latestYear at 2026 the lastDay rows for 2027 would be
  // refused for another reason and prove nothing about the day bound.
  ASSERT_EQ(lastDay.latestYear, 2027);
  Writer firstDay = player();
  // The year has begun, so 2027 is the latest year again without a day bound, and day 100 may
  // turn.
  setWritersClock(firstDay, 1798761600 + 3600);  // 2027-01-01T01:00:00Z
  Writer midYear = player();
  setWritersClock(midYear, 1776211200);  // 2026-04-15T00:00:00Z
  struct Case {
    const char* what;
    std::string path;
    NodePtr value;
    std::optional<NodePtr> before;
    // A reference, so the writers above must outlive the table.
    const Writer& writer;
    bool allowed;
  };
  const NodePtr day = node(challengeDay({{"Annabel GB", "6  DINNER  Annabel GB"}}, "2026"));
  const auto newYearsDay = [](const std::string& year) {
    return node(challengeDay({{"Wren NZ", "0    Wren NZ"}}, year));
  };
  // For lastDay the bound is 1: day 1 may take 2027 and day 100 may not. It holds back only the
  // move to the next year, so day 365 may still be marked 2026.
  const Case cases[] = {
      {"the next year's first day, ahead in the time zones", "BadgesNewYears/1", text("2027"), std::nullopt, lastDay, true},
      {"a day of the year moved on to the next", "BadgesNewYears/100", text("2027"), std::nullopt, lastDay, false},
      {"the year's last day, this year's", "ComboChallengeNewYears/365", text("2026"), std::nullopt, lastDay, true},
      {"a day of the year on the next year's first day", "PercentageNewYears/100", text("2027"), std::nullopt, firstDay, true},
      {"a day later in the year, this year's", "BadgesNewYears/300", text("2026"), std::nullopt, midYear, true},
      {"a daily challenge day moved on to the next year", "LettersChallengeNew/100", newYearsDay("2027"), day, lastDay, false},
      {"the next year's first daily challenge", "LettersChallengeNew/1", newYearsDay("2027"), day, lastDay, true},
      {"a daily challenge day on the next year's first day", "LettersChallengeNew/100", newYearsDay("2027"), day, firstDay, true},
  };
  for (const Case& c : cases) {
    // The stored 2026 serves the year marker rows, which have no `before`. In the daily challenge
    // rows judge uses `day` instead.
    const Outcome o = judge(c.path, c.value, c.before, text("2026"), c.writer);
    EXPECT_EQ(!o.refused, c.allowed) << c.what;
  }
}

TEST(WriteRules, ChecksAgainstTheStoredValue) {
  // The week's best: only a higher total.
  EXPECT_TRUE(judge("BestLettersChallengeAndroid/15", text("16WrenNZ"), std::nullopt, text("126ChampionFR")).refused);
  // Totals compare as numbers: 127 beats 126. The 16 above loses, though as text "16" would sort
  // after "126".
  EXPECT_FALSE(judge("BestLettersChallengeAndroid/15", text("127WrenNZ"), std::nullopt, text("126ChampionFR")).refused);
  EXPECT_FALSE(judge("BestLettersChallengeAndroid/15", text("16WrenNZ"), std::nullopt, nullptr).refused);
  // A day's year marker moves on, never back, never past the service's year.
  EXPECT_FALSE(judge("BadgesNewYears/100", text("2026"), std::nullopt, text("2025")).refused);
  // Writing the same year again is allowed, so a repeated marker does no harm.
  EXPECT_FALSE(judge("BadgesNewYears/100", text("2026"), std::nullopt, text("2026")).refused);
  EXPECT_TRUE(judge("BadgesNewYears/100", text("2025"), std::nullopt, text("2026")).refused);
  // Nothing is stored, so it is latestYear, 2026, that refuses 2027.
  EXPECT_TRUE(judge("BadgesNewYears/100", text("2027"), std::nullopt, nullptr).refused);
  // The whole board day: only right after the writer moved its marker on, to its own entry.
  const NodePtr own = node(TreeValue().with("WrenNZ", TreeValue::text("00012 ")));
  EXPECT_TRUE(judge("BadgesNew/100", own).refused);
  Writer turned = player();
  // The entry names the board's own path, root and day, and not the marker's path
  // BadgesNewYears/100.
  turned.turnedDays = {"BadgesNew/100"};
  EXPECT_FALSE(judge("BadgesNew/100", own, std::nullopt, nullptr, turned).refused);
  EXPECT_TRUE(judge("BadgesNew/100", node(TreeValue().with("WrenNZ", TreeValue::text("00012 ")).with("KitGB", TreeValue::text("00001 "))),
                    std::nullopt, nullptr, turned)
                  .refused);
  // The first entries of a year posted at once: the turned writer's atomic update keeps the others'
  // entries as it saw them and drops last year's; it may alter or add nobody else's.
  const NodePtr seen = node(TreeValue()
                                .with("OldieGB", TreeValue::text("00099 "))
                                .with("KitGB", TreeValue::text("00001 "))
                                .with("WrenNZ", TreeValue::text("00007 ")));
  // Each row leaves out OldieGB, which a turned writer may do. Against `seen`, KitGB may stay at
  // 00001 or go, but not become 00005, and RowanAU was not there and can't be added. WrenNZ, the
  // writer's own, may go from 00007 to 00012 or stay.
  const struct {
    const char* what;
    TreeValue value;
    bool allowed;
  } dayCases[] = {
      {"the writer's entry beside one kept", TreeValue().with("KitGB", TreeValue::text("00001 ")).with("WrenNZ", TreeValue::text("00012 ")),
       true},
      {"only last year's gone, the writer's as it was", TreeValue().with("WrenNZ", TreeValue::text("00007 ")), true},
      {"another's entry altered", TreeValue().with("KitGB", TreeValue::text("00005 ")).with("WrenNZ", TreeValue::text("00012 ")),
       false},
      {"another's entry added", TreeValue().with("RowanAU", TreeValue::text("00005 ")).with("WrenNZ", TreeValue::text("00012 ")),
       false},
  };
  for (const auto& c : dayCases) {
    EXPECT_EQ(!judge("BadgesNew/100", node(c.value), seen, nullptr, turned).refused, c.allowed) << c.what;
    // The same values without the turned day are all refused, so turnedDays is what opens the
    // whole day.
    EXPECT_TRUE(judge("BadgesNew/100", node(c.value), seen).refused) << c.what << ", by a writer who turned nothing";
  }
  // The waiting place: removed by its owner, the player who paired with it, a queued player.
  EXPECT_FALSE(judge("waitingPlayers/player1", nullptr, std::nullopt, text("WrenNZ")).refused);
  EXPECT_TRUE(judge("waitingPlayers/player1", nullptr, std::nullopt, text("KitGB")).refused);
  Writer finder = player();
  // This has to be the key that waits there now; the finder doesn't own KitGB.
  finder.pairedWith = "KitGB";
  EXPECT_FALSE(judge("waitingPlayers/player1", nullptr, std::nullopt, text("KitGB"), finder).refused);
  Writer queued = player();
  // Having queued is enough, even when the key now waiting is another player's.
  queued.queued = true;
  EXPECT_FALSE(judge("waitingPlayers/player1", nullptr, std::nullopt, text("KitGB"), queued).refused);
  // The pair node: by its players; what is left of a half pair by anyone.
  const NodePtr pair = node(TreeValue().with("player1", TreeValue::text("KitGB")).with("player2", TreeValue::text("WrenNZ")));
  const NodePtr others = node(TreeValue().with("player1", TreeValue::text("KitGB")).with("player2", TreeValue::text("AnnGB")));
  // The stored value is the whole pair node although the path ends in player1, since the check
  // needs both names. WrenNZ is player2 and may remove player1 too.
  EXPECT_FALSE(judge("matchedGame/player1", nullptr, std::nullopt, pair).refused);
  EXPECT_TRUE(judge("matchedGame/player1", nullptr, std::nullopt, others).refused);
  // With player1 gone the pair is only half there, so a writer who isn't AnnGB may clear the rest.
  EXPECT_FALSE(judge("matchedGame/player2", nullptr, std::nullopt, node(TreeValue().with("player2", TreeValue::text("AnnGB")))).refused);
}

// The administrator here is the default writer with one flag set, so the flag alone explains what
// differs from a player.
TEST(WriteRules, TheServicesOwnNodesAreNobodysAndTheAdministratorWritesTheRest) {
  Writer admin = player();
  admin.administrator = true;
  // The plain nodes from before the shards, every shard, and whatever else starts with their names.
  std::vector<std::string> own = {"serviceIdentities/x", "serviceConnections/x", "servicePlayerKeys/WrenNZ",
                                  "serviceMatches/AnnGBKitGB", "serviceMatches_ff", "serviceIdentitiesX/y"};
  for (std::string_view base : {kServiceIdentitiesKey, kServiceConnectionsKey, kServicePlayerKeysKey, kServiceMatchesKey}) {
    own.push_back(serviceEntryPath(base, "WrenNZ"));
    // Steps of 51 take a sample of the shards, beginning with shard 0.
    for (size_t shard = 0; shard < kServiceNodeShards; shard += 51) own.push_back(serviceShardName(base, shard) + "/x");
  }
  for (const std::string& path : own) {
    EXPECT_FALSE(planWrite(at(path), text("x"), std::nullopt, admin).refused.empty()) << path;
    // planWrite and isServiceOwnNode must agree on each path, or a node closed to writes would not
    // count as the service's own.
    EXPECT_TRUE(isServiceOwnNode(at(path))) << path;
  }
  EXPECT_TRUE(planWrite(at("LettersAndroid"), nullptr, std::nullopt, admin).refused.empty());
  // A path outside the table of game nodes, which the administrator may write all the same.
  EXPECT_TRUE(planWrite(at("conformance_x/a/b"), text("x"), std::nullopt, admin).refused.empty());
  // The same removal as the administrator's above, refused for a player.
  EXPECT_FALSE(planWrite(at("LettersAndroid"), nullptr, std::nullopt, player()).refused.empty());
}

}  // namespace
}  // namespace quorvalle::server
