// The online dictionary's side of a challenged word: the request that asks the service about the
// word, and what its reply means for the round — the notice the player reads, the lines the game
// writes to its debug log, the coins the challenge costs and the score a credited word earns.
// Plain code with no engine and no network: the scene's DictionaryChallenge sends the request and
// applies the outcome. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_client.h"

namespace quorvalle::letters {

// What a challenge costs when the word is refused or not found; also the balance it needs.
inline constexpr int kChallengeCost = 10;

// The service's address and credentials, from the configuration. `appKey` is a secret: it goes
// in a header and nowhere else (never into a log line or the address).
struct DictionaryService {
  std::string address;  // base address, without "/api/..."
  std::string appId;
  std::string appKey;
};

// The service's entry of a word is asked in British English.
inline constexpr std::string_view kDictionaryLanguage = "en-gb";

// GET address + "/api/v2/entries/en-gb/" + the word in lower case, with the headers "app_id",
// "app_key" and "Accept: application/json". The word becomes one escaped path segment. Empty for
// a word that is not made of the letters A to Z only (no tile carries anything else).
std::optional<HttpRequest> dictionaryRequest(const DictionaryService& service,
                                             std::string_view word);

enum class ChallengeVerdict {
  notFound,  // the service failed or does not know the word: 10 coins
  refused,   // a proper noun or an abbreviation: 10 coins
  credited,  // the word counts for this round and joins the words to add
  noAnswer,  // the reply was not JSON: the challenge ends with no notice and costs nothing
};

struct ChallengeOutcome {
  ChallengeVerdict verdict = ChallengeVerdict::noAnswer;
  std::string notice;                 // the definition notice's text; "" for noAnswer
  std::vector<std::string> logLines;  // debug-log lines, in the order the game writes them
  int coinsTaken = 0;                 // 10 for notFound and refused
  int creditedScore = 0;              // the word's score by the letters rule, for credited
};

// The notices, as the player reads them.
inline constexpr const char* kChallengeNotFound =
    "Challenge unsuccessful, your word was not found in the online dictionary";
inline constexpr const char* kChallengeRefused =
    "Quorvalle does not allow proper nouns or abbreviations!";
inline constexpr const char* kChallengeCredited =
    "Challenge Successful, your word was found in the online dictionary and will be added to the "
    "Quorvalle "
    "dictionary in the next update. Your score has been adjusted. Thank you for your contribution!";

// What the service's reply to the question about `word` (as the player entered it) means. A
// transport failure or a non-2xx status is notFound. Otherwise the reply is read as JSON; in the
// first result's first lexical entry's first entry, the first sense's first cross-reference type,
// the first grammatical feature's id (the word type) and the first sense's first definition are
// read, each "" when its path is missing. Word type "proper" or cross-reference type
// "abbreviation of" refuse the word; anything else credits it.
ChallengeOutcome challengeOutcome(const HttpResponse& reply, std::string_view word);

}  // namespace quorvalle::letters
