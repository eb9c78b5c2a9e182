/*
 * Turns an address message into text fit to draw and keeps the notice scene in step with the
 * device's AddressNotice. bind has to come before start, because show writes through the pointers
 * bind stores. From then on update compares counters and redraws only when they differ.
 */
#include "core/address_notice.h"

#include "engine/device.h"
#include "engine/rich_text.h"

namespace quorvalle::core {

namespace {
bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }
}  // namespace

std::string shownAddressMessage(std::string_view message) {
  std::string shown;
  size_t characters = 0, word = 0;
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if (startsCharacter(c)) {
      // Checked before the 601st character is added, so a message of exactly 600 gets no ellipsis.
      if (characters == kShownMessageLimit) return engine::escapeRichText(shown) + "…";
      ++characters;
      word = c == ' ' || c == '\n' ? 0 : word + 1;
      // A word's 41st character goes after the break and counts as 1 of the next run.
      if (word > kLongestShownWord) {
        shown += '\n';
        word = 1;
      }
    }
    shown += c;
  }
  return engine::escapeRichText(shown);
}

void AddressNoticeScene::bind(engine::Binder& b) {
  message_ = &b.text("addressText");
  copied_ = &b.object("copiedText");
  b.handler("closeAddressNotice", [this] { device().scenes().unload(scene().name()); });
}

void AddressNoticeScene::start() { show(); }

void AddressNoticeScene::update(float) {
  // Another address failed while the notice is up: it shows the newest.
  const auto* notice = device().find<AddressNotice>();
  if (notice && notice->shown != shown_) show();
}

void AddressNoticeScene::show() {
  const auto* notice = device().find<AddressNotice>();
  message_->string = notice ? shownAddressMessage(notice->message) : "";
  copied_->setActive(notice && notice->copied);
  shown_ = notice ? notice->shown : 0;
}

}  // namespace quorvalle::core
