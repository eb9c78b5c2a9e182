// FakeDeepLinks: delivers whatever a test hands it, unchecked, records the player keys links were
// built for and can refuse to build them. Test code only.
#pragma once

#include "platform/deep_links.h"

namespace quorvalle {

class FakeDeepLinks final : public DeepLinks {
 public:
  FakeDeepLinks(MainThreadQueue& queue, Config::Invitation settings = {})
      : settings_(std::move(settings)), delivery_(queue) {}

  std::optional<std::string> invitationLink(std::string_view playerKey) const override;
  Subscription subscribe(LinkHandler handler) override {
    ++subscriptions_;
    return delivery_.subscribe(std::move(handler));
  }
  // Delivers the link as given, unchecked: a test may send anything.
  bool receive(std::string_view link) override {
    delivery_.deliver(std::string(link));
    return true;
  }

  // While refusing, invitationLink() is empty, as without configuration.
  void refuseToBuild(bool refuse) { refuse_ = refuse; }
  const std::vector<std::string>& builtFor() const { return builtFor_; }  // player keys asked for
  int subscriptions() const { return subscriptions_; }

 private:
  Config::Invitation settings_;
  LinkDelivery delivery_;
  bool refuse_ = false;
  mutable std::vector<std::string> builtFor_;
  int subscriptions_ = 0;
};

}  // namespace quorvalle
