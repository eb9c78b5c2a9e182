// The dictionary challenge played through the letters scene, with the online dictionary answered
// by the fake HTTP client and the words to add landing in the embedded database.
#include "rounds/letters/dictionary_challenge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "rounds/testing/letters_play.h"
#include "rounds/testing/round_test_device.h"
#include "platform/http_client.h"
#include "platform/testing/test_http_server.h"
#include "platform/treedb/tree_database.h"
#include "words/word_lists.h"

namespace quorvalle::letters {
namespace {

using rounds::testing::RoundTestDevice;
using core::testing::TestDeviceOptions;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kKey = "key-that-must-stay-secret";
constexpr const char* kService = "https://dictionary.test";

TestDeviceOptions withDictionary() {
  TestDeviceOptions o;
  o.config.dictionary = {.address = kService, .appId = "quorvalle-id", .appKey = kKey};
  return o;
}

std::string knownWord(const std::string& definition, const std::string& wordType = "noun") {
  std::string sense = definition.empty() ? "{}" : R"({"definitions":[")" + definition + R"("]})";
  return R"({"results":[{"lexicalEntries":[{"entries":[{"grammaticalFeatures":[{"id":")" +
         wordType + R"("}],"senses":[)" + sense + "]}]}]}]}";
}

// A game on the letters scene, reached from the menu, whose round is about to be challenged.
struct Round {
  explicit Round(TestDeviceOptions o = withDictionary()) : g(o) {}

  // A letters round whose word is the first `length` tiles in order, which the player dictionary
  // does not hold; the round is scored and the challenge offered.
  void playUnknownWord(size_t length, int coins = 50) {
    g.prefs->setString("displayname", "Quinn Harper");
    g.prefs->setInt("totalCoins", coins);
    ASSERT_TRUE(g.boot());
    g.press("okLevelButton");
    g.press("lettersButton");
    g.driver().frames(2);
    g.press("fourfive");
    g.driver().advance(4.1);
    word = rounds::testing::selectedLetters(g).substr(0, length);
    ASSERT_FALSE(g.state().wordLists->dict().contains(word))
        << word << " is a word: pick another seed";
    rounds::testing::typeOnTiles(g, word);
    g.press("submit");
    g.driver().advance(2);  // any coins still counting have been counted
    coinsBefore = g.state().totalCoins;
  }

  void answerWith(HttpResponse reply) {
    g.http->answer(std::string(kService) + "/api/v2/entries/", reply);
  }

  // The words the round handed on for the word lists (the community pushes them under wordsToAdd).
  std::vector<std::string> wordsToAdd() {
    std::vector<std::string> words;
    const std::string call = "addWordToDictionary ";
    for (const auto& line : g.posts->calls)
      if (line.starts_with(call)) words.push_back(line.substr(call.size()));
    return words;
  }

  bool logged(const std::string& fragment) {
    for (const auto& line : g.log->lines())
      if (line.text.find(fragment) != std::string::npos) return true;
    return false;
  }

  RoundTestDevice g;
  std::string word;
  int coinsBefore = 0;
};

class Challenge : public ::testing::Test, public Round {};

TEST_F(Challenge, NineCoinsOpenTheCoinShortageDialogAndNoRequestIsSent) {
  playUnknownWord(5, /*coins=*/9);
  ASSERT_EQ(coinsBefore, 9);
  g.press("challengeWord");
  EXPECT_TRUE(g.visible("buyCoinsAlert"));
  EXPECT_THAT(g.http->requests(), IsEmpty());
  EXPECT_EQ(g.state().totalCoins, 9);
  EXPECT_TRUE(g.visible("challengeWord"));  // still on offer once the player has the coins
}

struct ChallengeCase {
  const char* what;
  size_t length;
  HttpResponse reply;
  bool notice;            // the definition notice opens
  std::string noticeHas;  // a fragment of it
  bool definitionLine;
  int coinsTaken;
  int score;  // the round's score after the challenge
};

// One game per case: the verdict on the screen, the coins taken and stored, the score and label,
// and the words to add in the database.
TEST(ChallengeVerdicts, EachReplyShowsItsNoticeAndSettlesCoinsScoreAndTheWordsToAdd) {
  const ChallengeCase cases[] = {
      {"a proper noun",
       5,
       {.status = 200, .body = knownWord("a town", "proper"), .error = {}},
       true,
       "Quorvalle does not allow proper nouns or abbreviations!",
       false,
       10,
       0},
      {"a nine-letter word",
       9,
       {.status = 200, .body = knownWord("a long thing"), .error = {}},
       true,
       "Challenge Successful",
       true,
       0,
       18},
      {"an eight-letter word",
       8,
       {.status = 200, .body = knownWord("a shorter thing"), .error = {}},
       true,
       "Challenge Successful",
       true,
       0,
       8},
      {"a known word without definitions",
       6,
       {.status = 200, .body = knownWord(""), .error = {}},
       true,
       "Thank you for your contribution!",
       false,
       0,
       6},
      {"an HTTP error",
       5,
       {.status = 404, .body = "{}", .error = {}},
       true,
       "Challenge unsuccessful, your word was not found in the online dictionary",
       false,
       10,
       0},
      {"no connection",
       5,
       {.status = 0, .body = {}, .error = "connection refused"},
       true,
       "Challenge unsuccessful",
       false,
       10,
       0},
      {"a reply that is not JSON",
       5,
       {.status = 200, .body = "<html>", .error = {}},
       false,
       "",
       false,
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Round t;
    t.answerWith(c.reply);
    t.playUnknownWord(c.length);
    auto& g = t.g;
    ASSERT_TRUE(g.visible("challengeWord"));
    g.press("challengeWord");
    g.driver().frames(2);

    EXPECT_FALSE(g.visible("challengeWord"));
    EXPECT_FALSE(g.visible("challengeWaiting"));
    ASSERT_EQ(g.http->requests().size(), 1u);
    EXPECT_EQ(g.visible("definitionAlert"), c.notice);
    if (c.notice) {
      EXPECT_THAT(g.text("definitionText"), HasSubstr(c.noticeHas));
      EXPECT_EQ(g.text("definitionText").find("Definition : ") != std::string::npos,
                c.definitionLine);
    }
    EXPECT_EQ(g.state().totalCoins, t.coinsBefore - c.coinsTaken);
    EXPECT_EQ(g.prefs->getInt("totalCoins", -1), t.coinsBefore - c.coinsTaken);
    EXPECT_EQ(g.state().yourScore, c.score);
    if (c.score > 0) {
      EXPECT_EQ(g.text("playerWord"), t.word + " : " + std::to_string(c.score));
      EXPECT_THAT(t.wordsToAdd(), ElementsAre(t.word));  // as on the tiles, not lower-cased
    } else {
      EXPECT_EQ(g.text("playerWord"), t.word + " : 0");
      EXPECT_THAT(t.wordsToAdd(), IsEmpty());
    }
    EXPECT_FALSE(t.logged(kKey));
  }
}

TEST_F(Challenge, OnlyTheScoreAndLabelChangeOnSuccessNotTheTotalsAlreadyRecorded) {
  answerWith({.status = 200, .body = knownWord("a thing"), .error = {}});
  playUnknownWord(7);
  const int letterScore = g.state().yourLetterScore, total = g.state().yourTotalScore;
  g.press("challengeWord");
  g.driver().frames(2);
  EXPECT_EQ(g.state().yourScore, 7);
  EXPECT_EQ(g.state().yourLetterScore, letterScore);
  EXPECT_EQ(g.state().yourTotalScore, total);
  EXPECT_TRUE(logged("wordTypenoun"));
}

// The request runs off the main thread; until it is answered the round waits behind a notice
// that takes every press, so nothing can move the round on under the reply.
TEST_F(Challenge, TheRoundWaitsBehindANoticeUntilTheReplyArrives) {
  g.http->holdAnswers(true);
  answerWith({.status = 404, .body = {}, .error = {}});
  playUnknownWord(5);
  g.press("challengeWord");
  g.driver().frames(5);
  EXPECT_TRUE(g.visible("challengeWaiting"));
  EXPECT_FALSE(g.visible("definitionAlert"));
  EXPECT_NE(g.driver().press("playAgain"), "");
  EXPECT_EQ(g.state().totalCoins, coinsBefore);
  g.http->releaseAnswers();
  g.driver().frames(2);
  EXPECT_FALSE(g.visible("challengeWaiting"));
  EXPECT_TRUE(g.visible("definitionAlert"));
  EXPECT_EQ(g.state().totalCoins, coinsBefore - 10);
  g.press("exitDefinitionButton");
  g.press("playAgain");
  EXPECT_FALSE(g.visible("challengeWord"));
}

TEST_F(Challenge, AReplyThatArrivesAfterTheSceneIsGoneChangesNothing) {
  g.http->holdAnswers(true);
  answerWith({.status = 404, .body = {}, .error = {}});
  playUnknownWord(5);
  g.press("challengeWord");
  g.device().scenes().load("menu");
  g.driver().frames(2);
  g.http->releaseAnswers();
  g.driver().frames(2);
  EXPECT_EQ(g.state().totalCoins, coinsBefore);
}

// Over real HTTP to a stand-in of the service on this machine: the question arrives with the
// credentials in its headers, the answer comes back to the main thread, and the key is never
// written to the log.
TEST(ChallengeOverHttp, TheStandInGetsTheCredentialsInHeadersAndTheKeyStaysOutOfTheLog) {
  quorvalle::testing::TestHttpServer server;
  server.reply(200, knownWord("a stand-in meaning"));
  TestDeviceOptions o = withDictionary();
  o.config.dictionary.address = server.url("");
  o.realHttp = true;
  Round r(o);
  r.playUnknownWord(6);
  r.g.press("challengeWord");
  for (int i = 0; i < 500 && !r.g.visible("definitionAlert"); ++i) {
    r.g.driver().frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(r.g.visible("definitionAlert"));
  EXPECT_THAT(r.g.text("definitionText"), HasSubstr("Definition : a stand-in meaning"));
  EXPECT_EQ(r.g.state().yourScore, 6);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  std::string lower = r.word;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(requests[0].target, "/api/v2/entries/en-gb/" + lower);
  EXPECT_EQ(requests[0].headers.at("app_id"), "quorvalle-id");
  EXPECT_EQ(requests[0].headers.at("app_key"), kKey);
  EXPECT_EQ(requests[0].headers.at("accept"), "application/json");
  EXPECT_FALSE(r.logged(kKey));
}

class ChallengeWithoutService : public ::testing::Test, public Round {
 protected:
  ChallengeWithoutService() : Round(TestDeviceOptions{}) {}
};

TEST_F(ChallengeWithoutService, IsNeverOfferedWhenTheGameHasNoDictionaryService) {
  playUnknownWord(5);
  EXPECT_FALSE(g.visible("challengeWord"));
  EXPECT_TRUE(g.visible("playAgain"));
}

}  // namespace
}  // namespace quorvalle::letters
