/*
 * Connects a round scene's shared buttons to the player's flags, the clock's tick, outside pages
 * and the leaderboards scene. bind() has to run first, because it fills the pointers the other
 * methods follow. Flags are read from the shared state at each use and not kept here; changes go
 * through core::setFlag with the preference store, except in notRightNow(), which writes the
 * shared state alone.
 */
#include "rounds/common/round_controls.h"

#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_skeleton.h"
#include "rounds/common/round_steps.h"

namespace quorvalle::rounds {

namespace {
constexpr const char* kNoConnectionForBoards = "please connect to internet to view leaderboards";
}  // namespace

core::SharedState& RoundControls::state() const {
  return owner_->device().get<core::SharedState>();
}

void RoundControls::bind(engine::Script& owner, engine::Binder& b, RoundNotices& notices,
                         ClockView& clock, RoundControlSettings settings) {
  owner_ = &owner;
  notices_ = &notices;
  clock_ = &clock;
  soundsSwitch_ = &b.image("muteSoundsButtonImage");
  clockSwitch_ = &b.image("muteclockButtonImage");
  // The handlers capture this, so the object must keep its address and stay alive for as long as
  // they can be called.
  b.handler("muteSounds", [this] { muteSounds(); });
  b.handler("muteClock", [this] { muteClock(); });
  b.handler("leaderboardsClicked", [this] { leaderboardsClicked(); });
  // Without the prompt rateAlert_ stays null, which offerRating() and hideRatingPrompt() test for,
  // so such a scene needs no rateAlert object.
  if (settings.ratingPrompt) {
    rateAlert_ = &b.object("rateAlert");
    b.handler("rateApp", [this] { rateApp(); });
    b.handler("sendEmail", [this] { sendEmail(); });
    b.handler("notRightNow", [this] { notRightNow(); });
  }
  core::bindPageLinks(owner, b, settings.links);
}

void RoundControls::showSwitches() {
  const auto& s = state();
  // The picture names what a press will do, not the present state: muted sounds show
  // unmuteSoundsImage.
  soundsSwitch_->picture = core::isOn(s.soundsMuted) ? "unmuteSoundsImage" : "muteSoundsImage";
  clockSwitch_->picture = core::isOn(s.clockMuted) ? "unmuteMusicImage" : "muteMusicImage";
}

// ---- The rating prompt ----

bool RoundControls::offerRating() {
  if (!rateAlert_ || core::isOn(state().apphasbeenrated)) return false;
  rateAlert_->setActive(true);
  return true;
}

void RoundControls::hideRatingPrompt() {
  if (rateAlert_) rateAlert_->setActive(false);
}

void RoundControls::rateApp() {
  core::setFlag(state(), owner_->device().get<PreferenceStore>(),
                &core::SharedState::apphasbeenrated, true);
  hideRatingPrompt();
  core::openPage(owner_->device(), &Config::Pages::gameStore);
}

void RoundControls::sendEmail() {
  auto& device = owner_->device();
  // The flag is set before the network is checked, so an offline press also ends the offers
  // although no e-mail opens.
  core::setFlag(state(), device.get<PreferenceStore>(), &core::SharedState::apphasbeenrated, true);
  hideRatingPrompt();
  if (device.get<Reachability>().isReachable()) core::sendFeedbackEmail(device);
}

void RoundControls::notRightNow() {
  state().apphasbeenrated = core::flagText(true);  // the menu's next profile read forgets it
  hideRatingPrompt();
}

// ---- The switches ----

void RoundControls::muteSounds() {
  auto& s = state();
  const bool nowMuted = !core::isOn(s.soundsMuted);
  core::setFlag(s, owner_->device().get<PreferenceStore>(), &core::SharedState::soundsMuted,
                nowMuted);
  soundsSwitch_->picture = nowMuted ? "unmuteSoundsImage" : "muteSoundsImage";
}

void RoundControls::muteClock() {
  auto& s = state();
  engine::AudioSource& tick = clock_->tick();
  if (core::isOff(s.clockMuted)) {
    core::setFlag(s, owner_->device().get<PreferenceStore>(), &core::SharedState::clockMuted, true);
    clockSwitch_->picture = "unmuteMusicImage";
    // Only the volume changes here; the source is not stopped.
    tick.setVolume(0);
    return;
  }
  core::setFlag(s, owner_->device().get<PreferenceStore>(), &core::SharedState::clockMuted, false);
  clockSwitch_->picture = "muteMusicImage";
  // The tick comes back with a running clock; a clock that is not on the board stays silent.
  if (clock_->running()) tick.play();
  // The volume is restored even when no clock runs, since the 0 set by muting would otherwise stay
  // on the source.
  tick.setVolume(1);
}

// ---- The boards ----

void RoundControls::leaderboardsClicked() {
  auto& device = owner_->device();
  const auto& s = state();
  // A profile with no name counts as kNoName, and that case returns before the network check, so
  // the name prompt also appears offline.
  const std::string name = s.displayname.value_or(core::kNoName);
  if (name == core::kNoName) {
    if (auto* prompt = owner_->scene().script<core::NamePrompt>()) prompt->show();
    return;
  }
  // One reading serves both decisions below, so badges are never posted on a press that then shows
  // the no-connection notice. An opted-out player skips the post but still gets the boards.
  const bool reachable = device.get<Reachability>().isReachable();
  if (name != core::kOptedOut && reachable && core::isOn(s.onlineServicesReady)) postBadges(device);
  if (reachable)
    device.scenes().load("leaderboards");
  else
    notices_->showBadge(kNoConnectionForBoards);
}

}  // namespace quorvalle::rounds
