// The address notice: where nothing on this computer opens an address a button gave (no browser,
// mail or text-message program), the game shows what it would have opened — a web address as it
// is, a text message or e-mail as its message, so an invitation's link can be read and sent by
// hand — and says whether it is on the clipboard. The desktop's opener fills `AddressNotice` (a
// device service) and loads the scene "addressNotice" over whatever scene is on screen; its
// script `addressNotice` shows the message and closes on OK. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/script.h"

namespace quorvalle::core {

// What the notice shows; the opener writes it, the scene reads it.
struct AddressNotice {
  std::string message;  // as the player reads it (platform/url_opener.h addressAsMessage)
  bool copied = false;  // the message is on the clipboard
  uint64_t shown = 0;   // raised each time a message is given, so a notice on screen follows it
};

// The message as the notice draws it: at most kShownMessageLimit characters (then "…"), a word
// longer than kLongestShownWord characters (a link) broken onto the next line after each run of
// that many, its colour mark-up shown as typed. The clipboard keeps the message whole.
inline constexpr size_t kShownMessageLimit = 600;
inline constexpr size_t kLongestShownWord = 40;
std::string shownAddressMessage(std::string_view message);

class AddressNoticeScene final : public engine::Script {
 public:
  void bind(engine::Binder& b) override;
  void start() override;
  void update(float dt) override;

 private:
  void show();

  engine::Text* message_ = nullptr;
  engine::SceneObject* copied_ = nullptr;
  uint64_t shown_ = 0;
};

}  // namespace quorvalle::core
