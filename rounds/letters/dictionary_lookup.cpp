#include "rounds/letters/dictionary_lookup.h"

#include "platform/json_reader.h"
#include "platform/url_opener.h"
#include "rounds/letters/letters_scoring.h"

namespace quorvalle::letters {

namespace {

constexpr size_t kLoggedReplyBytes = 8192;

bool lettersOnly(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

std::string lowerCase(std::string_view word) {
  std::string lower(word);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower;
}

ChallengeOutcome costly(ChallengeVerdict verdict, const char* notice,
                        std::vector<std::string> log) {
  return {.verdict = verdict,
          .notice = notice,
          .logLines = std::move(log),
          .coinsTaken = kChallengeCost,
          .creditedScore = 0};
}

}  // namespace

std::optional<HttpRequest> dictionaryRequest(const DictionaryService& service,
                                             std::string_view word) {
  if (!lettersOnly(word)) return std::nullopt;
  std::string base = service.address;
  while (!base.empty() && base.back() == '/') base.pop_back();
  HttpRequest request;
  request.method = "GET";
  // Letters need no escaping; the segment is escaped all the same so that the word can never
  // reach past its own place in the address.
  request.url = base + "/api/v2/entries/" + std::string(kDictionaryLanguage) + "/" +
                escapeDataString(lowerCase(word));
  request.headers = {
      {"app_id", service.appId}, {"app_key", service.appKey}, {"Accept", "application/json"}};
  return request;
}

ChallengeOutcome challengeOutcome(const HttpResponse& reply, std::string_view word) {
  if (!reply.succeeded())
    return costly(ChallengeVerdict::notFound, kChallengeNotFound, {"no word found"});

  // The reply goes to the debug log as it came (the log escapes its line breaks), cut short when
  // it is long: a reply is at most a few kilobytes, and the log is no place for more.
  std::vector<std::string> log{reply.body.size() <= kLoggedReplyBytes
                                   ? reply.body
                                   : reply.body.substr(0, kLoggedReplyBytes) + " ... (cut short)"};
  const std::optional<JsonDocument> doc = JsonDocument::parse(reply.body);
  if (!doc)
    return {.verdict = ChallengeVerdict::noAnswer,
            .notice = {},
            .logLines = std::move(log),
            .coinsTaken = 0,
            .creditedScore = 0};

  const std::string crossReference = doc->text(
      {"results", 0, "lexicalEntries", 0, "entries", 0, "senses", 0, "crossReferences", 0, "type"});
  log.push_back("abbreviation " + crossReference);
  const std::string wordType =
      doc->text({"results", 0, "lexicalEntries", 0, "entries", 0, "grammaticalFeatures", 0, "id"});
  if (wordType.empty()) log.emplace_back("no grammaticalFeatures found");
  log.push_back("wordType" + wordType);

  if (wordType == "proper" || crossReference == "abbreviation of")
    return costly(ChallengeVerdict::refused, kChallengeRefused, std::move(log));

  const std::string definition =
      doc->text({"results", 0, "lexicalEntries", 0, "entries", 0, "senses", 0, "definitions", 0});
  std::string notice = kChallengeCredited;
  if (!definition.empty()) notice += " \n Definition : " + definition;
  return {.verdict = ChallengeVerdict::credited,
          .notice = std::move(notice),
          .logLines = std::move(log),
          .coinsTaken = 0,
          .creditedScore = letterScore(word, /*inPlayerDictionary=*/true)};
}

}  // namespace quorvalle::letters
