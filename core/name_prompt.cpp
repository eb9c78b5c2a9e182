#include "core/name_prompt.h"

#include "core/match_lobby.h"

#include "core/display_name.h"
#include "core/shared_state.h"
#include "core/profile.h"
#include "engine/device.h"
#include "engine/scene_object.h"
#include "platform/preference_store.h"
#include "platform/treedb/tree_database.h"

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
  engine::forEachObject(*panel_, [this](engine::SceneObject& o) {
    auto* button = o.get<engine::Button>();
    if (!button) return;
    for (const auto& name : button->handlerNames)
      if (name == "submitDisplayName" || name == "okToCloseChangeDisplayName") {
        submitButtons_.push_back(button);
        return;
      }
  });
}

void NamePrompt::show(const std::string* instructions) {
  stopWaiting();
  if (instructions) instructions_->string = *instructions;
  // Whatever else is open (the share offer, a notice), the prompt asked for now lies on top.
  panel_->bringToFront();
  input_->focus();
}

void NamePrompt::hide() {
  stopWaiting();
  input_->blur();
  panel_->setActive(false);
}

bool NamePrompt::isShown() const { return panel_->activeInHierarchy(); }

void NamePrompt::showChangeName() {
  const std::string message = kNameMessageSettings;
  // The current name is only a hint here: confirming without typing submits the field's text, not
  // this placeholder.
  input_->placeholder = device().get<SharedState>().displayname.value_or("");
  show(&message);
}

void NamePrompt::submitDisplayName() {
  const std::string entered = input_->text;
  if (scene().name() == "settings") device().log().debug("display name" + entered);
  applyNameRule(entered);
}

void NamePrompt::applyNameRule(const std::string& entered) {
  if (waitingFor_) return;  // the name submitted before is being checked
  if (!displayNameAccepted(entered)) return refuse(scene().name() == "menu" ? kNameMessageMenu : kNameMessageOtherScenes);
  auto* db = device().find<TreeDatabase>();
  if (!db) return accept(entered);
  // The name goes out under its player key: its region's key must not be another player's.
  // Until the service answers, the name stays in the field and cannot be sent twice.
  const uint64_t claim = ++claims_;
  waitingFor_ = claim;
  input_->blur();
  for (auto* button : submitButtons_) button->interactable = false;
  const std::string key = entered + device().get<SharedState>().localeVal.value_or("");
  db->claimPlayerKey(key, [this, alive = std::weak_ptr<char>(alive_), claim, entered](KeyClaim answer) {
    if (alive.expired() || waitingFor_ != claim) return;  // the prompt was closed or left meanwhile
    stopWaiting();
    if (answer == KeyClaim::kTaken) return refuse(kNameTakenMessage);
    accept(entered);
  });
}

void NamePrompt::stopWaiting() {
  if (!waitingFor_) return;
  waitingFor_ = 0;
  for (auto* button : submitButtons_) button->interactable = true;
}

void NamePrompt::refuse(const std::string& message) {
  instructions_->string = message;
  input_->text.clear();
  input_->focus();
}

void NamePrompt::accept(const std::string& entered) {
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
