/*
 * Records each player key before the refusal check, so builtFor() lists refused requests too.
 */
#include "platform/testing/fake_deep_links.h"

namespace quorvalle {

std::optional<std::string> FakeDeepLinks::invitationLink(std::string_view playerKey) const {
  builtFor_.emplace_back(playerKey);
  if (refuse_) return std::nullopt;
  return buildInvitationLink(settings_, playerKey);
}

}  // namespace quorvalle
