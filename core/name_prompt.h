// namePrompt: the display-name prompt every scene carries (its panel `signIn`, the field
// `nameInput` and the instruction text `signInInstructions`). Submitting applies the naming rule;
// an accepted name is stored at once and the prompt closes; a rejected one empties the field,
// keeps the focus there and shows the scene's message. The opt-out stores "notoleaderboards".
// The settings scene's change-name dialog is the same panel, opened with its own message.
// Main thread only; other scripts of the scene reach it with scene().script<NamePrompt>().
#pragma once

#include <functional>
#include <string>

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
  // Accepts and stores the name, or keeps the prompt open with the scene's message.
  void applyNameRule(const std::string& entered);

  engine::SceneObject* panel_ = nullptr;
  engine::InputField* input_ = nullptr;
  engine::Text* instructions_ = nullptr;
};

}  // namespace quorvalle::core
