// namePrompt: the display-name prompt every scene carries (its panel `signIn`, the field
// `nameInput` and the instruction text `signInInstructions`). Submitting applies the naming rule,
// then asks the online service whether the name's player key (the name and the region code)
// belongs to another player. An accepted name is stored and the prompt closes; a rejected one
// empties the field, keeps the focus there and shows the scene's message, or kNameTakenMessage
// when the key is another player's. A name is accepted when nobody can be asked (no service, or
// it is away). While the service is asked the prompt keeps the name shown, its submit buttons are
// muted and a further submit does nothing; the opt-out or cancel still close it, and the late
// answer is then dropped. The opt-out stores "notoleaderboards". The settings scene's
// change-name dialog is the same panel, opened with its own message.
// Main thread only; other scripts of the scene reach it with scene().script<NamePrompt>().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/script.h"

namespace quorvalle::core {

class NamePrompt final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;

  // Opens the prompt on top of every other dialog, with the input focused; `instructions`
  // replaces the text when given.
  void show(const std::string* instructions = nullptr);
  void hide();
  bool isShown() const;
  // Opens the settings scene's change-name dialog: message, the current name as placeholder.
  void showChangeName();

  void submitDisplayName();
  void notoleaderboards();
  void cancelChangeDisplayName();

 private:
  // Accepts and stores the name, or keeps the prompt open with the scene's message; an
  // accepted name is first checked with the service.
  void applyNameRule(const std::string& entered);
  void refuse(const std::string& message);
  void accept(const std::string& entered);
  // Ends the wait for the service's answer (whatever it says then is dropped).
  void stopWaiting();

  engine::SceneObject* panel_ = nullptr;
  engine::InputField* input_ = nullptr;
  engine::Text* instructions_ = nullptr;
  std::vector<engine::Button*> submitButtons_;  // the prompt's buttons that submit the name
  uint64_t waitingFor_ = 0;  // the claim whose answer the prompt waits for; 0: none
  uint64_t claims_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>();  // the claims' answers check it
};

}  // namespace quorvalle::core
