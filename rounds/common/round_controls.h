// RoundControls: the small controls every round scene shares, written once and configured per
// round — the rating prompt that follows a level-up, the sound and clock switches, the boards
// button and the round's buttons to the maker's pages. Owned by the scene, bound from its bind();
// main thread only.
//
// Scene objects (fragments common/round_header and common/rating_prompt): `muteSoundsButtonImage`
// and `muteclockButtonImage` (their pictures muteSoundsImage / unmuteSoundsImage and
// muteMusicImage / unmuteMusicImage), `rateAlert` where the round offers the prompt, and the
// round clock's audio source (`videoPlay`). Handlers it declares: muteSounds, muteClock,
// leaderboardsClicked; with the prompt rateApp, sendEmail, notRightNow; one per link.
//
// The three flags live in the profile: a switch holds for the rest of the game and after a
// restart; notRightNow only until the menu reads the profile again.
#pragma once

#include <string_view>
#include <vector>

#include "core/links.h"
#include "engine/script.h"

namespace quorvalle::core {
struct SharedState;
}

namespace quorvalle::rounds {

class ClockView;
class RoundNotices;

struct RoundControlSettings {
  bool ratingPrompt = true;  // the word mix has no levels and no prompt
  std::vector<core::PageLink> links = {};
};

class RoundControls {
 public:
  // `notices` shows the boards button's no-connection notice; `clock` is the round clock whose
  // tick the clock switch silences. Both must outlive this.
  void bind(engine::Script& owner, engine::Binder& b, RoundNotices& notices, ClockView& clock,
            RoundControlSettings settings);

  // The level-up notice's OK: opens the rating prompt over the notice unless the game has been
  // rated (or the player said not now since the last menu visit). True when it opened; the
  // notice then stays until its OK is pressed again.
  bool offerRating();
  // The scene's start: the switches show what the profile holds.
  void showSwitches();

  // ---- The rating prompt ----
  // Rated: stored, the prompt hides, the game's store page opens.
  void rateApp();
  // Rated: stored, the prompt hides, the feedback e-mail opens when the network is reachable.
  void sendEmail();
  // Not offered again until the menu reads the profile (not stored); the prompt hides.
  void notRightNow();
  // ---- The switches ----
  void muteSounds();
  void muteClock();
  // ---- The boards ----
  // "Anon" gets the name prompt and stays; otherwise the badges go to today's board (online, with
  // a name on the boards) and the boards open, or without a network a notice says why not.
  void leaderboardsClicked();

 private:
  core::SharedState& state() const;
  void hideRatingPrompt();

  engine::Script* owner_ = nullptr;
  RoundNotices* notices_ = nullptr;
  ClockView* clock_ = nullptr;
  engine::Image* soundsSwitch_ = nullptr;
  engine::Image* clockSwitch_ = nullptr;
  engine::SceneObject* rateAlert_ = nullptr;  // null where the round offers no prompt
};

}  // namespace quorvalle::rounds
