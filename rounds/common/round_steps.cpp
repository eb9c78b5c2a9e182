#include "rounds/common/round_steps.h"

#include <algorithm>

#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "engine/device.h"
#include "platform/online_services.h"
#include "rounds/common/round_clock.h"
#include "rounds/common/round_hand_off.h"

namespace quorvalle::rounds {

bool startRoundClock(const core::SharedState& s, engine::Text& timer, engine::Animator& clock,
                     engine::AudioSource& tick) {
  const auto animation = clockAnimation(s.freePlay, s.noTimeLimits, s.timerText.value_or(""));
  if (!animation) {
    timer.string = "Practice";
    return false;
  }
  if (s.freePlay) timer.string = s.timerText.value_or("");
  clock.play(*animation);
  if (!core::isOn(s.clockMuted)) tick.play();
  return true;
}

void stopRoundClock(engine::Animator& clock, engine::AudioSource& tick, engine::SceneObject& clockObject) {
  clock.stopPlayback();
  clock.keepStateOnDisable = false;
  clock.rebind();
  tick.stop();
  clockObject.setActive(false);
}

bool hallOfFameRepairDue(const core::SharedState& s, const core::Text& reached,
                         const core::TextList& hallOfFame) {
  const std::string name = s.displayname.value_or(core::kNoName);
  if (!core::isOn(reached) || name == core::kOptedOut || name == core::kNoName) return false;
  const std::string key = name + s.localeVal.value_or("");
  return std::find(hallOfFame.begin(), hallOfFame.end(), key) == hallOfFame.end();
}

void postBadges(engine::Device& device) {
  const auto& s = device.get<core::SharedState>();
  device.get<RoundHandOff>().postBadges({.totalBadges = s.totalBadges, .dayOfYear = s.dayOfYear});
}

void leaveForMenu(engine::Device& device, core::NamePrompt* namePrompt) {
  const std::string name = device.get<core::SharedState>().displayname.value_or(core::kNoName);
  if (name == core::kNoName) {
    if (namePrompt) namePrompt->show();
    return;
  }
  if (name != core::kOptedOut && device.get<Reachability>().isReachable()) postBadges(device);
  device.scenes().load("menu");
}

void endComboMatch(core::SharedState& s) {
  s.playingAdvancedChallengeComboGames = false;
  s.playingChallengeComboGames = false;
  s.comboMatch = false;
  s.comboRound = 0;
}

}  // namespace quorvalle::rounds
