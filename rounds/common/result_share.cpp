/*
 * Offers to share a round's result as a picture, then lets the round go on. offer() keeps the
 * round's continuation while the alert is open; shareit() dresses the result with name and flag
 * and starts a coroutine that captures and uploads it, while the refusals skip that. Both ways end
 * in leave(), which runs the continuation once.
 */
#include "rounds/common/result_share.h"

#include "core/display_name.h"
#include "core/name_prompt.h"
#include "core/profile.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "engine/scene.h"
#include "platform/cloud_storage.h"
#include "platform/config.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"

namespace quorvalle::rounds {

namespace {

// How long the name and flag stay on the result before the picture is taken.
constexpr double kCaptureDelaySeconds = 0.8;

}  // namespace

// The numbers round may share without a network check and can keep the day of a combo challenge;
// the other settings need the network and bring the result buttons back on a refusal.
ResultShareSettings resultShareSettings(Game game, std::function<void()> revealBest,
                                        std::function<void()> hideBest) {
  if (game == Game::numbers)
    return {.game = game,
            .folder = "numberGameImages/",
            .needsNetwork = false,
            .keepComboChallengeDay = true,
            .notNowShowsResultButtons = false,
            .revealBest = std::move(revealBest),
            .hideBest = std::move(hideBest)};
  return {.game = Game::letters,
          .folder = "letterGameImages/",
          .needsNetwork = true,
          .keepComboChallengeDay = false,
          .notNowShowsResultButtons = true,
          .revealBest = std::move(revealBest),
          .hideBest = std::move(hideBest)};
}

// Day 45 and the name "Kit" in the numbers round give "numberGameImages/45Kit.png". Nothing is
// returned when the name or the finished path is refused, and the caller then skips the upload.
std::optional<std::string> sharedPictureName(const ResultShareSettings& settings, int dayOfYear,
                                             std::string_view displayname) {
  // The rule keeps out "/" and ".", so the name is one plain part of one file name.
  if (!core::displayNameAccepted(displayname)) return std::nullopt;
  // The unsigned type matters: bytes of 0x80 and above would be negative in a signed char and fall
  // under 0x20, refusing accented names.
  for (unsigned char c : displayname)
    if (c < 0x20 || c == 0x7f || c == '\\') return std::nullopt;
  std::string name =
      std::string(settings.folder) + std::to_string(dayOfYear) + std::string(displayname) + ".png";
  if (!isSafeStoragePath(name)) return std::nullopt;
  return name;
}

// Keeps plain pointers to the owner, notices, levels and results, so these must outlive this
// object.
void ResultShare::bind(engine::Script& owner, engine::Binder& b, RoundNotices& notices,
                       LevelPanel& levels, ResultButtons& results, ResultShareSettings settings) {
  owner_ = &owner;
  notices_ = &notices;
  levels_ = &levels;
  results_ = &results;
  settings_ = std::move(settings);
  alert_ = &b.object("sharealert");
  label_ = &b.text("greatJobLabel");
  flag_ = &b.image("greatJobLabelImage");
  b.service<CloudStorage>("the cloud storage");
  b.handler("shareit", [this] { shareit(); });
  b.handler("notoshare", [this] { notoshare(); });
  b.handler("dontasktoshare", [this] { dontasktoshare(); });
}

void ResultShare::offer(std::function<void()> then) {
  const Config* config = owner_->device().find<Config>();
  if (!config || !config->storage.bucket || config->storage.bucket->empty()) {
    // No storage to share to: the round goes straight on.
    if (then) then();
    return;
  }
  // From here the round waits: the continuation runs only through leave().
  then_ = std::move(then);
  alert_->setActive(true);
}

void ResultShare::shareit() {
  // A second press during the capture would start another coroutine over the same label and flag.
  // This return and the next two leave the alert open, so the player can press again once online
  // or named.
  if (capturing_) return;
  engine::Device& device = owner_->device();
  if (settings_.needsNetwork && !device.get<Reachability>().isReachable()) return;
  const auto& s = device.get<core::SharedState>();
  if (!core::hasChosenName(s.displayname.value_or(""))) {
    if (auto* prompt = owner_->scene().script<core::NamePrompt>()) prompt->show();
    return;
  }
  // Closed before the capture so that the alert is not in the picture.
  alert_->setActive(false);
  const std::string region = s.localeVal.value_or("");
  flag_->picture = region.empty() ? std::string() : "flag:" + region;
  label_->string = "Posted By " + s.displayname.value_or("");
  label_->object().setActive(true);
  flag_->object().setActive(true);
  capturing_ = true;
  capture_ = owner_->scene().coroutines().start(takeScreenshot());
  // The best answer is revealed while the coroutine still has its delay ahead, so it is on screen
  // when the picture is taken.
  if (settings_.revealBest) settings_.revealBest();
}

engine::Task ResultShare::takeScreenshot() {
  engine::Device& device = owner_->device();
  // A phone held in landscape would be turned to portrait for the picture and given back its
  // rotation afterwards; the desktop window never turns, so there is nothing to turn.
  // The notices would cover the result in the picture; they come back as they were.
  engine::SceneObject* badge = notices_->badgeNotice();
  engine::SceneObject* level = &levels_->panel();
  // The own active states are saved because either notice may already be hidden; putting back a
  // plain true would open it.
  const bool badgeShown = badge->ownActive(), levelShown = level->ownActive();
  badge->setActive(false);
  level->setActive(false);
  co_await engine::WaitSeconds{kCaptureDelaySeconds};
  // The capture waits for the frame to be finished, so it holds the label, the flag and the hidden
  // notices as drawn.
  co_await engine::WaitEndOfFrame{};

  auto& s = device.get<core::SharedState>();
  const bool comboChallenge = s.comboChallenge();
  // Only a combo challenge under settings that keep its day leaves dayOfYear alone; otherwise it
  // becomes today's UTC day, before the picture's name is built from it.
  if (!(settings_.keepComboChallengeDay && comboChallenge))
    s.dayOfYear = utcDate(device.clock().now()).dayOfYear;
  const std::vector<uint8_t> png = device.screen().capturePng();
  badge->setActive(badgeShown);
  level->setActive(levelShown);
  if (const auto name = sharedPictureName(settings_, s.dayOfYear, s.displayname.value_or(""))) {
    Log& log = device.log();
    // The callback holds only the device's log, not this object, as the upload may end after the
    // round has moved on. The round does not wait for the result; a failure is just logged.
    device.get<CloudStorage>().upload(
        *name, std::string(png.begin(), png.end()), [&log](const UploadResult& r) {
          if (!r.ok) log.error("the result picture was not uploaded: " + r.error);
        });
  } else {
    device.log().error(
        "the result picture was not uploaded: the display name cannot name a picture");
  }
  if (settings_.hideBest) settings_.hideBest();
  label_->object().setActive(false);
  flag_->object().setActive(false);
  // Cleared before leave(), whose continuation may lead on to another round.
  capturing_ = false;
  leave();
}

void ResultShare::notoshare() {
  alert_->setActive(false);
  label_->object().setActive(false);
  if (settings_.notNowShowsResultButtons)
    results_->showAfterRound(owner_->device().get<core::SharedState>().comboMatch);
  leave();
}

// Stores the choice in the profile, then goes on exactly as a plain refusal.
void ResultShare::dontasktoshare() {
  auto& device = owner_->device();
  core::setFlag(device.get<core::SharedState>(), device.get<PreferenceStore>(),
                &core::SharedState::asktoshare, false);
  notoshare();
}

void ResultShare::leave() {
  // Moved out and cleared before the call, so a continuation that calls offer() again can store a
  // new one without it being wiped, and a second leave() finds nothing to run.
  auto then = std::move(then_);
  then_ = nullptr;
  if (then) then();
}

}  // namespace quorvalle::rounds
