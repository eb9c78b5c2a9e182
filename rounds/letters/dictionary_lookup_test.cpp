/*
 * Checks the request built for a challenged word and the outcome read from a reply, by calling
 * dictionaryRequest() and challengeOutcome() directly with no scene or network. Replies are made
 * by hand: entry() writes the JSON body and ok() wraps it in a successful response. The verdict
 * table covers notice, cost and score, while a separate test pins the log lines and their order.
 */
#include "rounds/letters/dictionary_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quorvalle::letters {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// The address ends in a slash on purpose: the expected URL has a single slash before "api", which
// holds only if dictionaryRequest() strips this one.
const DictionaryService kService{"https://dictionary.test/", "the-id", "the-secret-key"};

HttpResponse ok(std::string body) {
  return {.status = 200, .body = std::move(body), .error = {}};
}

// An entry as the service sends it, with the three values the game reads ("" leaves one out).
std::string entry(const std::string& wordType, const std::string& crossReference,
                  const std::string& definition) {
  std::string sense = "{";
  // With an empty `crossReference` the key is left out altogether, so the test covers a missing
  // path and not an empty value.
  if (!crossReference.empty())
    sense += R"("crossReferences":[{"id":"x","type":")" + crossReference + R"("}])";
  // The comma is needed only when a cross-reference was written before it; a stray one would make
  // the body invalid JSON and turn the verdict into noAnswer.
  if (!definition.empty())
    sense += std::string(crossReference.empty() ? "" : ",") + R"("definitions":[")" + definition +
             R"("])";
  sense += "}";
  std::string e = R"({"senses":[)" + sense + "]";
  // The feature belongs to the entry, beside "senses" and not inside a sense. Its "type" is
  // "Proper" whatever the id, so a "noun" that is still credited shows that the id decides.
  if (!wordType.empty())
    e += R"(,"grammaticalFeatures":[{"id":")" + wordType + R"(","type":"Proper"}])";
  e += "}";
  // Each list holds one element because challengeOutcome() reads index 0 at every level.
  return R"({"id":"w","results":[{"lexicalEntries":[{"entries":[)" + e + R"(]}]}]})";
}

TEST(DictionaryRequest, AsksForTheLowerCaseWordInBritishEnglishWithTheCredentialsInHeaders) {
  const auto request = dictionaryRequest(kService, "QUARTZ");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->url, "https://dictionary.test/api/v2/entries/en-gb/quartz");
  // ElementsAre also fixes the order of the headers, so reordering them in dictionaryRequest()
  // fails here.
  EXPECT_THAT(request->headers,
              ElementsAre(Pair("app_id", "the-id"), Pair("app_key", "the-secret-key"),
                          Pair("Accept", "application/json")));
  EXPECT_EQ(request->url.find("the-secret-key"),
            std::string::npos);  // the key never goes in the address
}

// Only letters become a path segment: anything that could reach elsewhere on the service, or
// into its query, is not sent at all.
TEST(DictionaryRequest, AWordThatIsNotLettersOnlyIsNotSent) {
  // The list covers the empty word, path and query characters, an escape sequence, a space, a
  // letter outside A to Z and a trailing line break.
  for (const char* word : {"", "..", "A/B", "CAT?x=1", "CAT%2F", "CA T", "CAFÉ", "CAT\n"})
    EXPECT_FALSE(dictionaryRequest(kService, word)) << word;
}

// One row of the verdict table; `what` only names the row in a failure message.
struct ReplyCase {
  const char* what;
  HttpResponse reply;
  const char* word;
  ChallengeVerdict verdict;
  std::string notice;
  int coinsTaken;
  int creditedScore;
};

TEST(ChallengeOutcome, EachReplyGivesItsVerdictNoticeCostAndScore) {
  const std::string credited = kChallengeCredited;
  // The 404 row has a valid JSON body and is still notFound, because the status is judged before
  // the body is parsed. Valid JSON with none of the three values credits the word, whereas JSON
  // that breaks off is noAnswer and costs nothing. Nine letters are expected to score 18, but
  // eight score 8 and four score 4.
  const ReplyCase cases[] = {
      {"an unknown word (404)",
       {.status = 404, .body = R"({"error":"No entry found"})", .error = {}},
       "ZORBLE",
       ChallengeVerdict::notFound,
       kChallengeNotFound,
       10,
       0},
      {"a server error",
       {.status = 500, .body = "oops", .error = {}},
       "ZORBLE",
       ChallengeVerdict::notFound,
       kChallengeNotFound,
       10,
       0},
      {"no connection",
       {.status = 0, .body = {}, .error = "connection refused"},
       "ZORBLE",
       ChallengeVerdict::notFound,
       kChallengeNotFound,
       10,
       0},
      {"a proper noun", ok(entry("proper", "", "a city")), "PARIS", ChallengeVerdict::refused,
       kChallengeRefused, 10, 0},
      {"an abbreviation", ok(entry("", "abbreviation of", "")), "ASAP", ChallengeVerdict::refused,
       kChallengeRefused, 10, 0},
      {"a nine-letter word", ok(entry("noun", "", "a thing of note")), "NOTEWORTH",
       ChallengeVerdict::credited, credited + " \n Definition : a thing of note", 0, 18},
      {"an eight-letter word", ok(entry("verb", "", "to do")), "DOINGSUP",
       ChallengeVerdict::credited, credited + " \n Definition : to do", 0, 8},
      {"a known word without definitions", ok(entry("noun", "", "")), "TARN",
       ChallengeVerdict::credited, credited, 0, 4},
      {"another kind of cross-reference", ok(entry("noun", "see also", "a lake")), "TARN",
       ChallengeVerdict::credited, credited + " \n Definition : a lake", 0, 4},
      {"an entry with none of the three values", ok(R"({"results":[]})"), "TARN",
       ChallengeVerdict::credited, credited, 0, 4},
      {"values of the wrong kind", ok(R"({"results":[{"lexicalEntries":{"entries":7}}]})"), "TARN",
       ChallengeVerdict::credited, credited, 0, 4},
      {"a reply that is not JSON", ok("<html>busy</html>"), "TARN", ChallengeVerdict::noAnswer, "",
       0, 0},
      {"a reply cut short", ok(R"({"results":[{"lexical)"), "TARN", ChallengeVerdict::noAnswer, "",
       0, 0},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure.
  for (const auto& c : cases) {
    const ChallengeOutcome out = challengeOutcome(c.reply, c.word);
    EXPECT_EQ(out.verdict, c.verdict) << c.what;
    EXPECT_EQ(out.notice, c.notice) << c.what;
    EXPECT_EQ(out.coinsTaken, c.coinsTaken) << c.what;
    EXPECT_EQ(out.creditedScore, c.creditedScore) << c.what;
  }
}

TEST(ChallengeOutcome, WritesTheReplyAndWhatItFoundToTheLog) {
  EXPECT_THAT(challengeOutcome({.status = 404, .body = "nope", .error = {}}, "ZORBLE").logLines,
              ElementsAre("no word found"));
  // Both grounds for refusal are present, and both findings are logged, because the lines are
  // written before the verdict is chosen.
  const std::string body = entry("proper", "abbreviation of", "");
  EXPECT_THAT(challengeOutcome(ok(body), "NATO").logLines,
              ElementsAre(body, "abbreviation abbreviation of", "wordTypeproper"));
  // Without a cross-reference its line is still written, with nothing after the space; a missing
  // word type adds a line of its own before "wordType".
  const std::string plain = entry("", "", "a lake");
  EXPECT_THAT(challengeOutcome(ok(plain), "TARN").logLines,
              ElementsAre(plain, "abbreviation ", "no grammaticalFeatures found", "wordType"));
  // A long reply is logged cut short.
  const std::string huge = ok(std::string(100000, 'x')).body;
  // The body is not JSON, so the outcome returns before any finding is logged and one line
  // remains: 8192 bytes plus the 16 of the cut-short mark, 8208 in all.
  const auto lines = challengeOutcome(ok(huge), "TARN").logLines;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LT(lines[0].size(), 10000u);
}

}  // namespace
}  // namespace quorvalle::letters
