// Links: the buttons that leave the game for a web page, a store page, the e-mail composer or the
// text-message composer. Every scene that offers one (the menu, the settings, the rounds, the
// boards) opens it here, through the device's UrlOpener; the addresses are the configuration's
// pages (platform/config.h), never written into the game. Main thread only. What the desktop does
// with an address is not observed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/config.h"

namespace quorvalle::engine {
class Binder;
class Device;
class Script;
}  // namespace quorvalle::engine

namespace quorvalle::core {

// The subject of the feedback e-mail, as the composer shows it.
inline constexpr std::string_view kFeedbackSubject = "Quorvalle Android Feedback";
// The invitation message's words before the game's share link.
inline constexpr std::string_view kInviteOthersText = "Check out this app ";

// A page of the configuration's [pages] table.
using Page = std::optional<std::string> Config::Pages::*;

// "mailto:" + address + "?subject=" + the subject escaped as a URI string.
std::string feedbackEmailUrl(std::string_view address);
// A text message with no recipient: "sms:?body=" + the invitation text and share link escaped as
// URI data (every reserved character percent-encoded).
std::string inviteOthersUrl(std::string_view shareLink);

// Opens the configured page; an unset page opens nothing and says so in the log.
void openPage(engine::Device& device, Page page);

// A button that opens one of the configured pages: its handler name and the page.
struct PageLink {
  std::string_view handler;
  Page page;
};
// Binds each link's handler to open its page on `owner`'s device. The menu, the settings and the
// rounds each name their own buttons' pages this way.
void bindPageLinks(engine::Script& owner, engine::Binder& b, const std::vector<PageLink>& links);
// Opens the feedback e-mail to the configured address (nothing when none is set). Whether the
// network is needed first is the caller's rule.
void sendFeedbackEmail(engine::Device& device);
// Opens the text-message composer with the invitation to the game (nothing without a share link).
void inviteOthers(engine::Device& device);

}  // namespace quorvalle::core
