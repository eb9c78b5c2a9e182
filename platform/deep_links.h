// DeepLinks: invitation links. Builds the long link an inviter sends, and delivers every link the
// game receives (its command line, or a later start's: link_hand_over.h) to every subscribed
// handler, once per subscription, on the main thread through the MainThreadQueue. subscribe() and
// invitationLink() are main-thread calls; receive() may come from any thread and checks the link.
// LocalDeepLinks is the game's.
//
// A link received while nobody is subscribed waits for the next subscription, so the link that
// started the game reaches the menu's handler once the menu subscribes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/config.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/subscription.h"

namespace quorvalle {

// Longest link the game takes in, in bytes.
inline constexpr size_t kMaxLinkLength = 2048;

// The long invitation link for `playerKey`:
//   <linkDomain>?link=<marker + playerKey, escaped as data>&package=<androidPackage>
//     &bundle=<iosBundle>&store=<appStoreId>&image=<previewImage, escaped as data>
// Parameters whose value is not configured are left out. Empty when the marker or the link domain
// is not configured (invitations by link are off).
std::optional<std::string> buildInvitationLink(const Config::Invitation& settings, std::string_view playerKey);

// A received link as the game's handlers see it: a long link of the configured link domain is
// unwrapped to the link it carries (marker + inviter's key); any other link is kept as it is.
// Empty when the link is too long, is not UTF-8, holds control characters (also once unescaped)
// or is a long link without a readable "link" parameter.
std::optional<std::string> acceptReceivedLink(const Config::Invitation& settings, std::string_view link);

// The URL after "--open-link" on a command line ("--open-link URL" or "--open-link=URL").
std::optional<std::string> openLinkArgument(int argc, const char* const* argv);

using LinkHandler = std::function<void(const std::string& link)>;

class DeepLinks {
 public:
  virtual ~DeepLinks() = default;
  // Main thread. See buildInvitationLink().
  virtual std::optional<std::string> invitationLink(std::string_view playerKey) const = 0;
  // Main thread. `handler` gets every link received from now on (and those waiting for a first
  // subscriber), on the main thread, until the handle is destroyed. Subscribing twice delivers
  // each link twice.
  virtual Subscription subscribe(LinkHandler handler) = 0;
  // Any thread. Takes a link from outside; false when it was refused.
  virtual bool receive(std::string_view link) = 0;
};

// Who is subscribed, and delivery to them on the main thread. Shared by the implementations.
class LinkDelivery {
 public:
  explicit LinkDelivery(MainThreadQueue& queue);
  Subscription subscribe(LinkHandler handler);
  // Any thread: posts the delivery of `link` (already checked).
  void deliver(std::string link);

 private:
  struct State;
  MainThreadQueue& queue_;
  std::shared_ptr<State> state_;  // main thread only; weakly held by posted deliveries and handles
};

class LocalDeepLinks final : public DeepLinks {
 public:
  // `queue` and `log` must outlive this object.
  LocalDeepLinks(MainThreadQueue& queue, Log& log, Config::Invitation settings);

  std::optional<std::string> invitationLink(std::string_view playerKey) const override;
  Subscription subscribe(LinkHandler handler) override { return delivery_.subscribe(std::move(handler)); }
  bool receive(std::string_view link) override;

 private:
  Log& log_;
  Config::Invitation settings_;
  LinkDelivery delivery_;
};

}  // namespace quorvalle
