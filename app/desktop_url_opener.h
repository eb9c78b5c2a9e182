// The desktop's opener: hands each address to xdg-open (platform/url_opener.h XdgUrlOpener), and
// where nothing takes it — xdg-open missing, or ending with a failure because the desktop has no
// browser, mail or text-message program for it — shows the player in the game what it could not
// open (core/address_notice.h: a web address as it is, a message as its text, the invitation's
// link readable in it) and puts that text on the clipboard. Refused addresses stay refused and
// show nothing. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/device.h"
#include "platform/url_opener.h"

namespace quorvalle::app {

class DesktopUrlOpener final : public UrlOpener {
 public:
  // Puts a text on the clipboard; false when it could not.
  using Clipboard = std::function<bool(const std::string& text)>;

  // Provides the device's AddressNotice and looks, every frame, for an address its program could
  // not open. `device` must outlive this; `program` as for XdgUrlOpener.
  DesktopUrlOpener(engine::Device& device, Clipboard clipboard, std::string program = "xdg-open");

  bool open(std::string_view url) override;

 private:
  void showNotice(std::string_view url);

  engine::Device& device_;
  Clipboard clipboard_;
  XdgUrlOpener opener_;
};

}  // namespace quorvalle::app
