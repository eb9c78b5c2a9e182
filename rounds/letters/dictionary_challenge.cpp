/*
 * Runs one paid word challenge from button press to settled score. bind must come first, since the
 * other methods use the pointers it fills. offer stores the word, GetData checks the balance and
 * sends the request, and answered turns the reply into a notice and then either a charge or a new
 * score. The word is kept in word_ and read again when the reply comes, so it must not change
 * while a request is waiting.
 */
#include "rounds/letters/dictionary_challenge.h"

#include "core/profile.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "platform/config.h"
#include "platform/http_client.h"
#include "platform/preference_store.h"
#include "rounds/letters/letters_scoring.h"

namespace quorvalle::letters {

namespace {

std::optional<DictionaryService> configuredService(const Config& config) {
  const auto& d = config.dictionary;
  if (!d.address || !d.appId || !d.appKey || d.address->empty() || d.appId->empty() ||
      d.appKey->empty())
    return std::nullopt;
  return DictionaryService{*d.address, *d.appId, *d.appKey};
}

}  // namespace

DictionaryChallenge::~DictionaryChallenge() = default;

void DictionaryChallenge::bind(engine::Script& owner, engine::Binder& b,
                               community::RoundPosts& posts, DictionaryChallengeParts parts) {
  owner_ = &owner;
  posts_ = &posts;
  // The parts struct holds references, which cannot be reassigned, so it is built in place here.
  parts_.emplace(parts);
  button_ = &b.object("challengeWord");
  waitingNotice_ = &b.object("challengeWaiting");
  http_ = b.service<HttpClient>("the HTTP client");
  if (const Config* config = b.service<Config>("the configuration"))
    service_ = configuredService(*config);
  // This object holds the only lasting owner of the token, so destroying it makes every pending
  // reply's weak pointer expire.
  self_ = std::make_shared<DictionaryChallenge*>(this);
  b.handler("GetData", [this] { GetData(); });
}

void DictionaryChallenge::offer(const std::string& word) {
  word_ = word;
  button_->setActive(service_.has_value());
}

void DictionaryChallenge::GetData() {
  if (waiting_ || !service_) return;
  auto& s = owner_->device().get<core::SharedState>();
  // Checking before asking keeps a later charge from going below zero: 10 coins can fall to 0,
  // while 9 stop here.
  if (s.totalCoins < kChallengeCost) {
    parts_->rewards.buyCoins();
    return;
  }
  button_->setActive(false);
  parts_->definitions.close();
  parts_->definitions.showYours(false);
  const std::optional<HttpRequest> request = dictionaryRequest(*service_, word_);
  if (!request) {
    // No tile carries anything but a letter; a word that is not letters is unknown to the service.
    answered(HttpResponse{.status = 0, .body = {}, .error = "not a word of letters"});
    return;
  }
  // Set before sending, so that a reply, however early, is what clears it.
  waiting_ = true;
  waitingNotice_->setActive(true);
  std::weak_ptr<DictionaryChallenge*> back = self_;
  http_->performAsync(*request, [back](HttpResponse reply) {
    if (auto self = back.lock()) (*self)->answered(reply);
  });
}

void DictionaryChallenge::answered(const HttpResponse& reply) {
  waiting_ = false;
  waitingNotice_->setActive(false);
  engine::Device& device = owner_->device();
  const ChallengeOutcome out = challengeOutcome(reply, word_);
  for (const auto& line : out.logLines) device.log().debug(line);
  if (out.verdict == ChallengeVerdict::noAnswer) return;

  parts_->definitions.showNotice(out.notice);
  auto& s = device.get<core::SharedState>();
  if (out.coinsTaken > 0) {
    // The counter counts down with the coin sound, and the balance is stored at once.
    parts_->rewards.pay(s.totalCoins - out.coinsTaken, "coin", /*countDown=*/true);
    return;
  }
  // Only the round's score changes; a credited seven-letter word sets it to 7 and takes no coins.
  s.yourScore = out.creditedScore;
  parts_->scores.yourAnswer().string = wordLabel(word_, out.creditedScore);
  posts_->addWordToDictionary(word_);
}

void DictionaryChallenge::newRound() {
  button_->setActive(false);
  word_.clear();
}

}  // namespace quorvalle::letters
