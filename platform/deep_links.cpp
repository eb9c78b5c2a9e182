/*
 * Builds invitation links, unwraps received ones and hands them to subscribers. A received link is
 * checked and unwrapped on the caller's thread, then posted to the main thread queue, where the
 * handlers are looked up and called. Subscribers and waiting links sit in one shared state that
 * posted tasks and subscription handles hold only weakly, so either may outlive the delivery
 * object and then do nothing.
 */
#include "platform/deep_links.h"

#include <utility>

#include "platform/url_opener.h"

namespace quorvalle {

std::optional<std::string> buildInvitationLink(const Config::Invitation& s, std::string_view playerKey) {
  if (!s.marker || !s.linkDomain) return std::nullopt;
  // acceptReceivedLink cuts the query at '#' and '&', so a raw one inside a value would end it
  // early; hence the escaping.
  std::string link = *s.linkDomain + "?link=" + escapeDataString(*s.marker + std::string(playerKey));
  if (s.androidPackage) link += "&package=" + escapeDataString(*s.androidPackage);
  if (s.iosBundle) link += "&bundle=" + escapeDataString(*s.iosBundle);
  if (s.appStoreId) link += "&store=" + escapeDataString(*s.appStoreId);
  if (s.previewImage) link += "&image=" + escapeDataString(*s.previewImage);
  return link;
}

std::optional<std::string> acceptReceivedLink(const Config::Invitation& s, std::string_view link) {
  if (link.empty() || link.size() > kMaxLinkLength || !isPrintableUtf8(link)) return std::nullopt;
  // The comparison includes the "?", so a longer host that merely begins with the link domain does
  // not count as ours. substr shortens itself for a link shorter than the prefix.
  if (!s.linkDomain || link.substr(0, s.linkDomain->size() + 1) != *s.linkDomain + "?")
    return std::string(link);
  // A long link of ours: the link it carries is its "link" parameter.
  std::string_view query = link.substr(s.linkDomain->size() + 1);
  query = query.substr(0, query.find('#'));
  // Parameters may come in any order, and the first "link=" decides. For "package=p&link=abc#x"
  // the fragment is already gone, "package=p" is skipped and "abc" is returned.
  while (!query.empty()) {
    const size_t end = query.find('&');
    const std::string_view parameter = query.substr(0, end);
    if (parameter.substr(0, 5) == "link=") {
      auto inner = unescapeDataString(parameter.substr(5));
      // Checked again after unescaping: "%0A" is printable as received but turns into a line
      // break.
      if (!inner || inner->empty() || !isPrintableUtf8(*inner)) return std::nullopt;
      return inner;
    }
    // Must come before the step below: npos + 1 wraps to 0, which would remove nothing and loop
    // forever.
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<std::string> openLinkArgument(int argc, const char* const* argv) {
  constexpr std::string_view kOption = "--open-link";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The next argument is taken as it is, even if it looks like an option. As the last argument,
    // "--open-link" alone gives no link.
    if (arg == kOption && i + 1 < argc) return std::string(argv[i + 1]);
    if (arg.substr(0, kOption.size() + 1) == "--open-link=") return std::string(arg.substr(kOption.size() + 1));
  }
  return std::nullopt;
}

// ---- delivery ----

struct LinkDelivery::State {
  std::map<int, std::shared_ptr<LinkHandler>> handlers;  // by subscription number, in order
  // Counts up and is not reused, so map order is subscription order and an old handle cannot
  // remove a later handler.
  int nextId = 0;
  std::vector<std::string> waiting;  // received before anyone subscribed
};

LinkDelivery::LinkDelivery(MainThreadQueue& queue) : queue_(queue), state_(std::make_shared<State>()) {}

Subscription LinkDelivery::subscribe(LinkHandler handler) {
  const int id = state_->nextId++;
  auto shared = std::make_shared<LinkHandler>(std::move(handler));
  state_->handlers.emplace(id, shared);
  if (!state_->waiting.empty()) {
    // Delivered like any other link: from the queue, never inside subscribe().
    std::weak_ptr<State> weak = state_;
    // The exchange empties the waiting list at once, so the backlog goes to this subscriber alone.
    // State and handler are looked up anew for each link, because the handler may unsubscribe
    // after any of them.
    queue_.post([weak, id, links = std::exchange(state_->waiting, {})] {
      for (const auto& link : links) {
        auto state = weak.lock();
        if (!state) return;
        auto it = state->handlers.find(id);
        if (it == state->handlers.end()) return;
        auto handler = it->second;  // keeps it alive if it unsubscribes itself
        (*handler)(link);
      }
    });
  }
  std::weak_ptr<State> weak = state_;
  return Subscription([weak, id] {
    if (auto state = weak.lock()) state->handlers.erase(id);
  });
}

void LinkDelivery::deliver(std::string link) {
  // Taking this weak pointer is all that happens to the state on the calling thread; the handlers
  // and the waiting list are touched only inside the posted task.
  std::weak_ptr<State> weak = state_;
  queue_.post([weak, link = std::move(link)] {
    auto state = weak.lock();
    if (!state) return;
    if (state->handlers.empty()) {
      state->waiting.push_back(link);
      return;
    }
    // Everyone subscribed now, in subscription order; a handler may unsubscribe any of them.
    std::vector<int> ids;
    // The numbers are copied first because a handler that unsubscribes erases from the map being
    // walked. With 0, 1 and 2 subscribed, if 0 removes 1, then 1 is skipped and 2 still gets the
    // link. Someone who subscribes during the round does not get this link.
    for (const auto& [id, handler] : state->handlers) ids.push_back(id);
    for (int id : ids) {
      auto it = state->handlers.find(id);
      if (it == state->handlers.end()) continue;
      auto handler = it->second;
      (*handler)(link);
    }
  });
}

// ---- the game's ----

LocalDeepLinks::LocalDeepLinks(MainThreadQueue& queue, Log& log, Config::Invitation settings)
    : log_(log), settings_(std::move(settings)), delivery_(queue) {
  if (!settings_.marker || !settings_.linkDomain)
    log_.info("deep links: no invitation marker or link domain configured; invitation links are off");
}

std::optional<std::string> LocalDeepLinks::invitationLink(std::string_view playerKey) const {
  return buildInvitationLink(settings_, playerKey);
}

bool LocalDeepLinks::receive(std::string_view link) {
  auto accepted = acceptReceivedLink(settings_, link);
  if (!accepted) {
    log_.warning("deep links: refused a received link (" + std::to_string(link.size()) +
                 " bytes): too long, unprintable or malformed");
    return false;
  }
  // Not logged here: the handler that takes the link logs what it does with it, once.
  delivery_.deliver(std::move(*accepted));
  // True means accepted and queued; no handler need have seen the link yet.
  return true;
}

}  // namespace quorvalle
