#include "core/name_prompt.h"

#include "core/match_lobby.h"

#include "core/display_name.h"
#include "core/shared_state.h"
#include "core/profile.h"
#include "engine/device.h"
#include "platform/preference_store.h"

namespace quorvalle::core {

void NamePrompt::bind(engine::Binder& b) {
  panel_ = &b.object("signIn");
  input_ = &b.input("nameInput");
  instructions_ = &b.text("signInInstructions");
  b.handler("submitDisplayName", [this] { submitDisplayName(); });
  b.handler("notoleaderboards", [this] { notoleaderboards(); });
  b.handler("cancelChangeDisplayName", [this] { cancelChangeDisplayName(); });
  b.handler("okToCloseChangeDisplayName", [this] {
    device().log().debug(input_->text);
    applyNameRule(input_->text);
  });
}

void NamePrompt::show(const std::string* instructions) {
  if (instructions) instructions_->string = *instructions;
  // Whatever else is open (the share offer, a notice), the prompt asked for now lies on top.
  panel_->bringToFront();
  input_->focus();
}

void NamePrompt::hide() {
  input_->blur();
  panel_->setActive(false);
}

bool NamePrompt::isShown() const { return panel_->activeInHierarchy(); }

void NamePrompt::showChangeName() {
  const std::string message = kNameMessageSettings;
  input_->placeholder = device().get<SharedState>().displayname.value_or("");
  show(&message);
}

void NamePrompt::submitDisplayName() {
  const std::string entered = input_->text;
  if (scene().name() == "settings") device().log().debug("display name" + entered);
  applyNameRule(entered);
}

void NamePrompt::applyNameRule(const std::string& entered) {
  if (!displayNameAccepted(entered)) {
    instructions_->string = scene().name() == "menu" ? kNameMessageMenu : kNameMessageOtherScenes;
    input_->text.clear();
    input_->focus();
    return;
  }
  auto& state = device().get<SharedState>();
  set(state, device().get<PreferenceStore>(), &SharedState::displayname, entered);
  hide();
  // A player who opened an invitation without a name joins it now.
  if (state.inviteeName) device().get<MatchLobby>().nameAccepted();
}

void NamePrompt::notoleaderboards() {
  set(device().get<SharedState>(), device().get<PreferenceStore>(), &SharedState::displayname, kOptedOut);
  hide();
}

void NamePrompt::cancelChangeDisplayName() {
  input_->text.clear();
  hide();
}

}  // namespace quorvalle::core
