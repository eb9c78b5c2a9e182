/*
 * Passes addresses to an external program and turns those it could not open, whether found at once
 * or by a check each frame, into one shared notice shown over the game.
 */
#include "app/desktop_url_opener.h"

#include "core/address_notice.h"
#include "engine/scene_manager.h"

namespace quorvalle::app {

namespace {
constexpr const char* kNoticeScene = "addressNotice";
}  // namespace

DesktopUrlOpener::DesktopUrlOpener(engine::Device& device, Clipboard clipboard, std::string program)
    : device_(device), clipboard_(std::move(clipboard)), opener_(device.log(), std::move(program)) {
  device_.provide(std::make_unique<core::AddressNotice>());
  device_.addFrameHook([this](double) {
    for (const std::string& url : opener_.takeFailed()) showNotice(url);
  });
}

bool DesktopUrlOpener::open(std::string_view url) {
  if (!isOpenableUrl(url)) return opener_.open(url);  // refused, and logged
  if (!opener_.open(url)) showNotice(url);           // no xdg-open at all
  // True even when just the notice was shown: the address counts as dealt with.
  return true;
}

void DesktopUrlOpener::showNotice(std::string_view url) {
  auto& notice = device_.get<core::AddressNotice>();
  notice.message = addressAsMessage(url);
  notice.copied = clipboard_ && clipboard_(notice.message);
  ++notice.shown;
  // A further failure while the notice is up updates its fields without loading the scene twice.
  if (!device_.scenes().isLoaded(kNoticeScene)) device_.scenes().load(kNoticeScene, engine::LoadMode::kAdditive);
}

}  // namespace quorvalle::app
