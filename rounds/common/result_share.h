// ResultShare: the share offer of the letters and numbers rounds after a fine win. The offer
// (`sharealert`) has three buttons: share (`shareit`), not now (`notoshare`) and never ask again
// (`dontasktoshare`, stored in the profile as `asktoshare` "false"). Sharing lays "Posted By " and
// the player's name (`greatJobLabel`) with the flag (`greatJobLabelImage`) over the result,
// reveals the device's best answer, captures the drawn screen as a PNG (the engine's screen
// capture, after 0.8 s and the end of a drawn frame) and uploads it to the game's storage as
// "<folder><day of year><display name>.png", replacing that day's picture. Every way out ends in
// the round's badge step (`then`), which pays the win's coins.
//
//   offer --(no storage bucket configured)--> then, at once
//   offer --> offered --notoshare / dontasktoshare--> then
//   offered --shareit, no chosen name--> name prompt (still offered)
//   offered --shareit--> capturing (0.8 s, end of frame) --captured: upload started--> then
//
// Written once, configured per round by resultShareSettings(). The screen's orientation does not
// change on the desktop, so the capture leaves it alone. Owned by the round scene and bound from
// its bind(); main thread only. The upload's completion runs on the main thread and only logs a
// failure.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/coroutine.h"
#include "engine/script.h"
#include "vocabulary/game_kinds.h"
#include "rounds/common/round_notices.h"
#include "rounds/common/round_skeleton.h"

namespace quorvalle::rounds {

struct ResultShareSettings {
  Game game = Game::letters;
  const char* folder = "";    // "letterGameImages/", "numberGameImages/"
  bool needsNetwork = false;  // letters: share does nothing while the network is unreachable
  // Numbers: the day of a combo challenge stays the challenge's day in the picture's name.
  bool keepComboChallengeDay = false;
  // Letters: not now (and never ask) shows the round's result buttons again.
  bool notNowShowsResultButtons = false;
  std::function<void()> revealBest;  // the device's best answer, shown for the picture
  std::function<void()> hideBest;
};

// The settings of the letters and numbers rounds (`game` one of those two), with the round's own
// reveal and hide of its best answer.
ResultShareSettings resultShareSettings(Game game, std::function<void()> revealBest,
                                        std::function<void()> hideBest);

// The picture's name in the storage: folder + day + name + ".png". Empty for a name that the
// naming rule refuses (one stored before the rule, or edited by hand), so that no name can reach
// outside the folder or into another player's name.
std::optional<std::string> sharedPictureName(const ResultShareSettings& settings, int dayOfYear,
                                             std::string_view displayname);

class ResultShare {
 public:
  ResultShare() = default;
  ResultShare(const ResultShare&) = delete;
  ResultShare& operator=(const ResultShare&) = delete;

  // The parts it hides during the capture and shows again: the badge notice and the level panel.
  void bind(engine::Script& owner, engine::Binder& b, RoundNotices& notices, LevelPanel& levels,
            ResultButtons& results, ResultShareSettings settings);

  // A fine win: the offer opens, and `then` runs when the player leaves it.
  void offer(std::function<void()> then);
  void shareit();
  void notoshare();
  void dontasktoshare();
  // The capture sequence shareit starts.
  engine::Task takeScreenshot();

 private:
  void leave();

  engine::Script* owner_ = nullptr;
  RoundNotices* notices_ = nullptr;
  LevelPanel* levels_ = nullptr;
  ResultButtons* results_ = nullptr;
  ResultShareSettings settings_;
  std::function<void()> then_;
  bool capturing_ = false;
  engine::CoroutineHandle capture_;
  engine::SceneObject* alert_ = nullptr;
  engine::Text* label_ = nullptr;
  engine::Image* flag_ = nullptr;
};

}  // namespace quorvalle::rounds
