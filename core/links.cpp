/*
 * Builds outgoing addresses from the configuration and hands them to the device's UrlOpener. Page
 * buttons, feedback and invitation share one helper, which logs instead of opening when the
 * address is unset or empty.
 */
#include "core/links.h"

#include "engine/device.h"
#include "engine/script.h"
#include "platform/url_opener.h"

namespace quorvalle::core {

std::string feedbackEmailUrl(std::string_view address) {
  return "mailto:" + std::string(address) + "?subject=" + escapeUriString(kFeedbackSubject);
}

std::string inviteOthersUrl(std::string_view shareLink) {
  std::string body(kInviteOthersText);
  body += shareLink;
  // The recipient stays empty, so the composer opens without one.
  return "sms:?body=" + escapeDataString(body);
}

namespace {
// The url arrives already built, even for a missing address; the check on address is what keeps a
// bare "mailto:?subject=..." from opening.
void open(engine::Device& device, const std::optional<std::string>& address, std::string url) {
  if (!address || address->empty()) {
    device.log().info("this button's address is not configured; nothing opens");
    return;
  }
  device.get<UrlOpener>().open(url);
}
}  // namespace

void openPage(engine::Device& device, Page page) {
  // Page is a pointer to member, so .* picks the field at run time.
  const auto& address = device.get<Config>().pages.*page;
  open(device, address, address.value_or(""));
}

void bindPageLinks(engine::Script& owner, engine::Binder& b, const std::vector<PageLink>& links) {
  // The page is copied into the handler, which can then outlive links; owner is held by reference
  // and must outlive the handler.
  for (const PageLink& link : links)
    b.handler(std::string(link.handler),
              [&owner, page = link.page] { openPage(owner.device(), page); });
}

void sendFeedbackEmail(engine::Device& device) {
  const auto& address = device.get<Config>().pages.feedbackEmail;
  open(device, address, feedbackEmailUrl(address.value_or("")));
}

void inviteOthers(engine::Device& device) {
  const auto& link = device.get<Config>().pages.shareLink;
  open(device, link, inviteOthersUrl(link.value_or("")));
}

}  // namespace quorvalle::core
