// The statistics resets: the current level's scores of one game type, and every statistic and
// level at once. Each stores all its keys in one preference-store batch, so the profile on disk is
// never half reset; the shared state takes the new values only once the store has them. Coins,
// perfect combo scores, the streak, weekly challenge totals, last-played days, hall-of-fame flags,
// the display name and the settings are never touched. Plain code with no engine dependency.
// Main thread (the preference store's thread).
#pragma once

#include <cstdint>
#include <span>

#include "core/shared_state.h"
#include "vocabulary/game_kinds.h"
#include "platform/preference_store.h"

namespace quorvalle::boards {

// One statistic the full reset clears: its preference key, and the shared-state field with the
// value it gets (an integer field, or a text field that becomes "").
struct StatisticReset {
  const char* key;
  int32_t core::SharedState::*intField = nullptr;
  core::Text core::SharedState::*textField = nullptr;
  int32_t value = 0;
};

// The full reset's keys in the order they are stored.
std::span<const StatisticReset> statisticsResetTable();

// Sets the player's and the device's level score of `game` to 0, stored and in `state`. The level
// and the badges stay. Requires: hasLevels(game). False (logged by the store, `state` unchanged)
// when the store refuses.
bool resetLevelScores(Game game, core::SharedState& state, PreferenceStore& store);

// Clears every statistic of statisticsResetTable() and sets the three levels back to 1. False
// (`state` unchanged) when the store refuses.
bool resetAllStatistics(core::SharedState& state, PreferenceStore& store);

}  // namespace quorvalle::boards
