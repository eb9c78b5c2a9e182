/*
 * Looks the panel's buttons up once by name, keeps pointers to them, and then switches them
 * between offering the presets and offering the two picks. The other methods use those pointers
 * unchecked, so bind() has to run first.
 */
#include "rounds/common/choice_panel.h"

#include "engine/scene_object.h"
#include "rounds/common/match_exchange.h"
#include "rounds/common/round_skeleton.h"

namespace quorvalle::rounds {

// Appends to the preset list without clearing it, so a second call on the same panel would hold
// presets twice.
void ChoicePanel::bind(engine::Binder& b, const std::vector<std::string_view>& presets, std::string_view pickA,
                       std::string_view pickB) {
  for (std::string_view name : presets) presets_.push_back(&b.object(name));
  pickMyOwn_ = &b.object("pickMyOwnButton");
  pickA_ = &b.object(pickA);
  pickB_ = &b.object(pickB);
}

void ChoicePanel::showChoice(bool ownOffered) {
  for (auto* o : presets_) o->setActive(true);
  pickMyOwn_->setActive(ownOffered);
  // Hides pick buttons that an earlier round's own picking left on.
  showPicks(false, false);
}

void ChoicePanel::startPicking() {
  showPicks(true, true);
  for (auto* o : presets_) o->setActive(false);
  pickMyOwn_->setActive(false);
}

void ChoicePanel::showPicks(bool a, bool b) {
  pickA_->setActive(a);
  pickB_->setActive(b);
}

// Does not stop at the first match: if two presets share a matching tag, both are clicked.
void ChoicePanel::pressPreset(const std::function<bool(const std::string& tag)>& matches) {
  for (auto* o : presets_)
    if (matches(o->tag)) o->get<engine::Button>()->click();
}

engine::Button& ChoicePanel::pickMyOwnButton() const { return *pickMyOwn_->get<engine::Button>(); }

void openLiveRound(ChoicePanel& choice, ResultButtons& results, MatchExchange& exchange) {
  choice.pickMyOwn()->setActive(false);
  results.playAgain->setActive(false);
  results.menu->setActive(false);
  exchange.open();
}

}  // namespace quorvalle::rounds
