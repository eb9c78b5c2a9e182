#include "core/settings_scene.h"

#include "core/links.h"
#include "core/name_prompt.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/config.h"
#include "platform/online_services.h"

namespace quorvalle::core {

void Settings::bind(engine::Binder& b) {
  versionText_ = &b.text("versionText");
  b.handler("gotToPrivacy", [this] { gotToPrivacy(); });
  b.handler("gotToEULA", [this] { gotToEULA(); });
  b.handler("goToVocabularyGame", [this] { goToVocabularyGame(); });
  b.handler("goToAlgebraGame", [this] { goToAlgebraGame(); });
  b.handler("goToTips", [this] { goToTips(); });
  b.handler("goToBestLetterPlayers", [this] { goToBestLetterPlayers(); });
  b.handler("goToBestNumberPlayers", [this] { goToBestNumberPlayers(); });
  b.handler("sendEmail", [this] { sendEmail(); });
  b.handler("rateApp", [this] { rateApp(); });
  b.handler("updateUserDisplayName", [this] { updateUserDisplayName(); });
}

void Settings::start() {
  // FIXME(online play): the lobby overlay belongs on this scene too, once it is built.
  versionText_->string = "App Version \n " + device().get<Config>().game.version.value_or("");
}

void Settings::gotToPrivacy() {
  openPage(device(), &Config::Pages::privacyPolicy);
}
void Settings::gotToEULA() {
  openPage(device(), &Config::Pages::licenceAgreement);
}
void Settings::goToVocabularyGame() {
  openPage(device(), &Config::Pages::vocabularyAppStore);
}
void Settings::goToAlgebraGame() {
  openPage(device(), &Config::Pages::algebraGameStore);
}
void Settings::goToTips() {
  openPage(device(), &Config::Pages::playingTips);
}
void Settings::goToBestLetterPlayers() {
  openPage(device(), &Config::Pages::bestLettersPlayers);
}
void Settings::goToBestNumberPlayers() {
  openPage(device(), &Config::Pages::bestNumbersPlayers);
}

void Settings::sendEmail() {
  if (device().get<Reachability>().isReachable()) sendFeedbackEmail(device());
}

void Settings::rateApp() {
  openPage(device(), &Config::Pages::gameStore);
}

void Settings::updateUserDisplayName() {
  if (auto* prompt = scene().script<NamePrompt>()) prompt->showChangeName();
}

}  // namespace quorvalle::core
