/*
 * Connects the settings buttons to work done elsewhere, namely the page links, the feedback e-mail
 * and the name prompt, and fills in the version label itself. bind has to run before start, which
 * writes through the label pointer.
 */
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
  // Each row pairs a handler name with a member of Config::Pages, so the addresses stay in the
  // configuration.
  bindPageLinks(*this, b,
                {{"gotToPrivacy", &Config::Pages::privacyPolicy},
                 {"gotToEULA", &Config::Pages::licenceAgreement},
                 {"goToVocabularyGame", &Config::Pages::vocabularyAppStore},
                 {"goToAlgebraGame", &Config::Pages::algebraGameStore},
                 {"goToTips", &Config::Pages::playingTips},
                 {"goToBestLetterPlayers", &Config::Pages::bestLettersPlayers},
                 {"goToBestNumberPlayers", &Config::Pages::bestNumbersPlayers},
                 {"rateApp", &Config::Pages::gameStore}});
  b.handler("sendEmail", [this] { sendEmail(); });
  b.handler("updateUserDisplayName", [this] { updateUserDisplayName(); });
}

void Settings::start() {
  // Without a configured version the label shows its heading alone.
  versionText_->string = "App Version \n " + device().get<Config>().game.version.value_or("");
}

void Settings::sendEmail() {
  if (device().get<Reachability>().isReachable()) sendFeedbackEmail(device());
}

void Settings::updateUserDisplayName() {
  // In a scene without a name prompt the lookup gives null and the button does nothing.
  if (auto* prompt = scene().script<NamePrompt>()) prompt->showChangeName();
}

}  // namespace quorvalle::core
