// A game's progress between the profile and a round: what the round reads of the shared state
// before it is scored (its scoring's LettersProgress, NumbersProgress, ConundrumProgress or
// WordMixProgress) and what it stores back through the profile's key table after, so no stored
// key changes its spelling or type. Each game has one record: an entry per member of its
// progress with the shared-state member it lives in (a daily challenge's day named by its
// challenge) and when a round stores it; the "true"/"false" flags are real bools in the progress.
// Main thread only (the shared state's).
#pragma once

#include <string>
#include <vector>

#include "core/profile.h"
#include "core/shared_state.h"
#include "platform/preference_store.h"
#include "vocabulary/game_kinds.h"

namespace quorvalle::letters {
struct LettersProgress;
}
namespace quorvalle::numbers {
struct NumbersProgress;
}
namespace quorvalle::anagrams {
struct ConundrumProgress;
struct WordMixProgress;
}  // namespace quorvalle::anagrams

namespace quorvalle::rounds {

// When a round stores an entry once it is scored.
enum class StorePolicy {
  whenChanged,                          // set, and stored when it differs from before the round
  everyRound,                           // set and stored after every round, changed or not
  everyRoundOutsideFreePlay,            // set and stored after every round but a free-play one
  whenChangedInFreePlayElseEveryRound,  // stored after every round, in free play when it changed
  whenTurnedOn,                         // a flag: set and stored when the round turned it on
  intoStateOnly,                        // set, not stored (a total the round's end stores)
  readOnly,                             // read for the scoring; another step sets and stores it
};

template <class Progress>
struct ProgressEntry {
  // One of the three: a number, a text or a flag of the progress, with its shared-state member.
  int Progress::*number = nullptr;
  int32_t core::SharedState::*numberMember = nullptr;
  std::string Progress::*text = nullptr;
  bool Progress::*flag = nullptr;
  core::Text core::SharedState::*textMember = nullptr;
  StorePolicy policy = StorePolicy::whenChanged;
};

template <class Progress> using ProgressRecord = std::vector<ProgressEntry<Progress>>;

template <class Progress>
ProgressEntry<Progress> entry(int Progress::*own, int32_t core::SharedState::*member, StorePolicy policy) {
  return {.number = own, .numberMember = member, .policy = policy};
}
template <class Progress>
ProgressEntry<Progress> entry(std::string Progress::*own, core::Text core::SharedState::*member, StorePolicy policy) {
  return {.text = own, .textMember = member, .policy = policy};
}
template <class Progress>
ProgressEntry<Progress> entry(bool Progress::*own, core::Text core::SharedState::*flag, StorePolicy policy) {
  return {.flag = own, .textMember = flag, .policy = policy};
}
// The UTC day a daily challenge was last finished, stored when it changed.
template <class Progress> ProgressEntry<Progress> lastPlayed(Challenge challenge, int Progress::*own) {
  return entry(own, core::challengeMembers(challenge).lastPlayed, StorePolicy::whenChanged);
}

// Each game's record (game_progress.cpp).
template <class Progress> const ProgressRecord<Progress>& progressRecord();
template <> const ProgressRecord<letters::LettersProgress>& progressRecord();
template <> const ProgressRecord<numbers::NumbersProgress>& progressRecord();
template <> const ProgressRecord<anagrams::ConundrumProgress>& progressRecord();
template <> const ProgressRecord<anagrams::WordMixProgress>& progressRecord();

// The game's progress as the shared state holds it; `own` carries what the round keeps itself
// (the scene's last percentage), and every other member is read.
template <class Progress> Progress readProgress(const core::SharedState& s, Progress own = {}) {
  for (const auto& e : progressRecord<Progress>()) {
    if (e.number) own.*e.number = s.*e.numberMember;
    if (e.text) own.*e.text = (s.*e.textMember).value_or("");
    if (e.flag) own.*e.flag = core::isOn(s.*e.textMember);
  }
  return own;
}

// Everything the round changed, into the shared state and the profile, each entry by its policy,
// stored at once (the notices that follow only show). `freePlay`: the round was a free-play one.
template <class Progress>
void storeProgress(core::SharedState& s, PreferenceStore& prefs, const Progress& before, const Progress& after,
                   bool freePlay) {
  for (const auto& e : progressRecord<Progress>()) {
    bool changed = false, store = false;
    if (e.number) changed = after.*e.number != before.*e.number;
    if (e.text) changed = after.*e.text != before.*e.text;
    if (e.flag) changed = after.*e.flag && !(before.*e.flag);
    switch (e.policy) {
      case StorePolicy::whenChanged:
        store = changed;
        break;
      case StorePolicy::everyRound:
        store = true;
        break;
      case StorePolicy::everyRoundOutsideFreePlay:
        if (freePlay) continue;
        store = true;
        break;
      case StorePolicy::whenChangedInFreePlayElseEveryRound:
        store = !freePlay || changed;
        break;
      case StorePolicy::whenTurnedOn:
        if (!changed) continue;
        store = true;
        break;
      case StorePolicy::intoStateOnly:
        break;
      case StorePolicy::readOnly:
        continue;
    }
    // A text or flag is set only when it is stored; a number is always set.
    if (e.number) {
      s.*e.numberMember = after.*e.number;
      if (store) core::store(s, prefs, e.numberMember);
    } else if (store && e.text) {
      core::set(s, prefs, e.textMember, after.*e.text);
    } else if (store && e.flag) {
      core::setFlag(s, prefs, e.textMember, after.*e.flag);
    }
  }
}

}  // namespace quorvalle::rounds
