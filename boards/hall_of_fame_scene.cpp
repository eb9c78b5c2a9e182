/*
 * Shows one hall at a time, with leaderboardToView in the shared state as the record of which tab
 * is open. Opening the scene and pressing a tab both write that string first and then call
 * populate(), which reads it back, clears the list and builds rows from the matching cache. The
 * music switch is separate and touches neither the list nor the shared state.
 */
#include "boards/hall_of_fame_scene.h"

#include "boards/board_lines.h"
#include "boards/board_rows.h"
#include "community/caches.h"
#include "core/shared_state.h"
#include "engine/device.h"

namespace quorvalle::boards {

namespace {
using community::HallOfFame;

constexpr engine::Colour kChosen{0x2e, 0x86, 0xde, 255};
constexpr engine::Colour kOther{0x57, 0x65, 0x74, 255};
constexpr engine::Colour kBlack{0, 0, 0, 255};
// Indexed by the HallOfFame value, as tabs_ is, so this order, the order of the buttons in bind()
// and the enum must agree. tabOf() turns each name back into its value.
constexpr const char* kTabNames[] = {"letters", "numbers", "conundrum"};

// The tab `leaderboardToView` names; "default" (and anything else) is the letters tab.
HallOfFame tabOf(const std::string& view) {
  if (view == "numbers") return HallOfFame::kNumbers;
  if (view == "conundrum") return HallOfFame::kConundrum;
  return HallOfFame::kLetters;
}
}  // namespace

core::SharedState& HallOfFameScene::state() const { return device().get<core::SharedState>(); }

void HallOfFameScene::bind(engine::Binder& b) {
  content_ = &b.list("Content");
  tabs_[0] = &b.image("lettersButton");
  tabs_[1] = &b.image("numbersButton");
  tabs_[2] = &b.image("conundrumButton");
  muteSoundsButtonImage_ = &b.image("muteSoundsButtonImage");
  music_ = &b.audio("hallOfFamePanel");  // the panel carries the music
  b.handler("lettersClicked", [this] { lettersClicked(); });
  b.handler("numbersClicked", [this] { numbersClicked(); });
  b.handler("conundrumClicked", [this] { conundrumClicked(); });
  b.handler("muteMusicNow", [this] { muteMusicNow(); });
  b.handler("returnToScene", [this] { returnToScene(); });
}

void HallOfFameScene::start() {
  musicMuted = "false";
  music_->setVolume(1);
  // "default" is how the hub opens it: the letters tab.
  const HallOfFame tab = tabOf(state().leaderboardToView);
  for (int i = 0; i < 3; ++i) tabs_[i]->colour = i == int(tab) ? kChosen : kOther;
  // Writes a real tab name over "default", so from here on the string matches the highlighted
  // button.
  state().leaderboardToView = kTabNames[int(tab)];
  populate();
}

void HallOfFameScene::populate() {
  content_->destroyChildren();
  const HallOfFame tab = tabOf(state().leaderboardToView);
  const auto& caches = device().get<community::Caches>();
  const community::TextList& keys = tab == HallOfFame::kLetters   ? caches.hallOfFameLetters
                                    : tab == HallOfFame::kNumbers ? caches.hallOfFameNumbers
                                                                  : caches.hallOfFameConundrum;
  for (const BoardRow& r : hallOfFameRows(keys, tab)) {
    engine::SceneObject& row = addBoardRow(*content_, "fameRow", r, "fameName", "fameFlag");
    // The lookup is dereferenced directly, so the fameRow template must hold a fameName object
    // with a Text.
    row.findInChildren("fameName")->get<engine::Text>()->colour = kBlack;
  }
}

void HallOfFameScene::choose(HallOfFame tab) {
  for (int i = 0; i < 3; ++i) tabs_[i]->colour = i == int(tab) ? kChosen : kOther;
  state().leaderboardToView = kTabNames[int(tab)];
  populate();
}

void HallOfFameScene::lettersClicked() { choose(HallOfFame::kLetters); }
void HallOfFameScene::numbersClicked() { choose(HallOfFame::kNumbers); }
void HallOfFameScene::conundrumClicked() { choose(HallOfFame::kConundrum); }

void HallOfFameScene::muteMusicNow() {
  // The first press finds "false", so it stores "true", sets volume 0 and shows unmuteSoundsImage;
  // the next press reverses all three. Playback itself is not stopped.
  const bool mute = musicMuted == "false";
  musicMuted = mute ? "true" : "false";
  music_->setVolume(mute ? 0 : 1);
  muteSoundsButtonImage_->picture = mute ? "unmuteSoundsImage" : "muteSoundsImage";
}

void HallOfFameScene::returnToScene() { device().scenes().unload("hallOfFame"); }

}  // namespace quorvalle::boards
