/*
 * The hub of the boards: it shows a champion for each label and opens the other board scenes. When
 * online, start sets off the community reads and fills the labels from what the caches already
 * hold; each kCachesFilled event then runs refreshPlaceholders for labels still waiting. The
 * choice of board passes to the next scene through SharedState, written before that scene is
 * loaded.
 */
#include "boards/leaderboards_scene.h"

#include "boards/board_rows.h"
#include "community/community.h"
#include "core/links.h"
#include "core/shared_state.h"
#include "engine/device.h"
#include "platform/analytics.h"
#include "platform/config.h"
#include "platform/online_services.h"
#include "platform/preference_store.h"

namespace quorvalle::boards {

namespace {
// bind fills labels_ from this list, so a champion in kChampionRefreshOrder has to be here too, or
// refreshPlaceholders would follow a null text pointer.
constexpr Champion kChampions[] = {kBadgesChampion,           Challenge::combo,
                                   Challenge::advancedCombo,  Challenge::letters,
                                   Challenge::numbers,        Challenge::supremeNumbers,
                                   Challenge::advancedLetters, Challenge::advancedNumbers,
                                   Challenge::advancedSupremeNumbers};
}  // namespace

core::SharedState& LeaderboardsScene::state() const { return device().get<core::SharedState>(); }

void LeaderboardsScene::bind(engine::Binder& b) {
  for (Champion c : kChampions) {
    const ChampionInfo& info = championInfo(c);
    // The label is a panel whose child text shows the champion.
    b.object(info.label);
    // The text object's name is derived from the panel's by adding "Text", so the two must be
    // renamed together in the scene.
    labels_[championIndex(c)] = {&b.text(std::string(info.label) + "Text"), &b.image(info.flag)};
  }
  b.handler("viewResultsClicked", [this](engine::Button& pressed) { viewResultsClicked(pressed); });
  b.handler("hallOfFameClicked", [this] { hallOfFameClicked(); });
  b.handler("goToBestPlayersNumbers", [this] { goToBestPlayersNumbers(); });
  b.handler("goToBestPlayersLetters", [this] { goToBestPlayersLetters(); });
  b.handler("back", [this] { back(); });
  b.event(std::string(community::kCachesFilled), [this] {
    refreshPlaceholders();
    return true;
  });
}

void LeaderboardsScene::start() {
  engine::Device& d = device();
  // Offline no read is started and nothing is logged.
  if (!d.get<Reachability>().isReachable()) {
    refreshPlaceholders();  // what earlier reads left in the caches
    return;
  }
  auto& s = state();
  auto& prefs = d.get<PreferenceStore>();
  prefs.setString("onlineServicesReady", "true");
  // The state takes what the store gives back, not the literal just written.
  s.onlineServicesReady = prefs.getString("onlineServicesReady", "false");
  d.get<Analytics>().logSelectContent("leaderboards");

  auto& community = d.get<community::Community>();
  community.getPercentage();
  community.getCurrentBadges();
  community.getCurrentComboChallengeGames();
  community.getCurrentLetterChallengeGames();
  community.getCurrentNumberChallengeGames();
  community.getCurrentSupremeNumberChallengeGames();
  community.getCurrentAdvancedComboChallengeGames();
  community.getCurrentAdvancedLetterChallengeGames();
  community.getCurrentAdvancedNumberChallengeGames();
  community.getCurrentAdvancedSupremeNumberChallengeGames();
  community.readWeeklyBest(Challenge::advancedLetters);

  // What the caches hold now; the reads just started land later and their event follows.
  for (Champion c : kChampions) setupChampion(c);
}

void LeaderboardsScene::refreshPlaceholders() {
  // Only a label that still shows its placeholder is set up, so a champion already on show stays
  // as it is when further events arrive.
  for (Champion c : kChampionRefreshOrder)
    if (labels_[championIndex(c)].text->string == championPlaceholder(c)) setupChampion(c);
}

// ---- Champions ----

void LeaderboardsScene::setupChampion(Champion champion) {
  const auto line = championLine(champion, device().get<community::Caches>());
  // With no line to show, the label keeps its text; if that is the placeholder, the next
  // kCachesFilled event tries this champion again.
  if (!line) return;
  Label& label = labels_[championIndex(champion)];
  label.text->string = line->text;
  showFlag(*label.flag, line->region);
}

// ---- Boards ----

void LeaderboardsScene::viewResultsClicked(engine::Button& pressed) {
  // The results scene passes this tag to boardForTag, so the tags in the scene file decide which
  // board opens.
  state().leaderboardToView = pressed.object().tag;
  // The board is titled as the button that opened it.
  const auto* label = pressed.object().get<engine::Text>();
  // A button without a Text gives an empty title, and the results scene then keeps the title it
  // was loaded with.
  state().boardTitle = label ? label->string : "";
  device().scenes().load("leaderboardResults");
}

void LeaderboardsScene::hallOfFameClicked() {
  auto& community = device().get<community::Community>();
  // The reads start before the scene is loaded, because the hall lists what the caches hold when a
  // tab is built; entries that land later show once a tab is pressed again.
  community.readHallOfFame(Game::letters);
  community.readHallOfFame(Game::numbers);
  community.readHallOfFame(Game::conundrum);
  // Replaces any board tag left from an earlier press; viewResultsClicked writes a new one before
  // it opens a board.
  state().leaderboardToView = "default";
  device().scenes().load("hallOfFame", engine::LoadMode::kAdditive);
}

void LeaderboardsScene::goToBestPlayersNumbers() {
  core::openPage(device(), &Config::Pages::bestNumbersPlayers);
}
void LeaderboardsScene::goToBestPlayersLetters() {
  core::openPage(device(), &Config::Pages::bestLettersPlayers);
}

void LeaderboardsScene::back() { device().scenes().load("menu"); }

}  // namespace quorvalle::boards
