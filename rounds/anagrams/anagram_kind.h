// Which kind of conundrum or word mix round is being played, as the game-mode flags of the shared
// state say it. The scene derives it once per round; `comboMatch` is carried beside it because a
// combo can be played against the device, in free play, as a daily challenge or live.
// Pure functions; any thread.
#pragma once

#include "core/play_mode.h"

namespace quorvalle::anagrams {

enum class AnagramRoundKind {
  againstDevice,           // the single round from the menu and the rounds of a combo match
  freePlay,                // `freePlay`: 60 s, 180 s or no clock
  comboChallenge,          // `playingChallengeComboGames`
  advancedComboChallenge,  // `playingAdvancedChallengeComboGames`
  liveMatch,               // `playingMultiplayer`: no device, the score goes to the opponent
};

// The kind of round the play mode makes: a posted game or a daily challenge of letters or
// numbers is played against the device.
inline AnagramRoundKind anagramRoundKind(const core::PlayMode& m) {
  if (m.playingMultiplayer()) return AnagramRoundKind::liveMatch;
  if (m.dailyChallenge() == Challenge::advancedCombo) return AnagramRoundKind::advancedComboChallenge;
  if (m.dailyChallenge() == Challenge::combo) return AnagramRoundKind::comboChallenge;
  if (m.freePlay()) return AnagramRoundKind::freePlay;
  return AnagramRoundKind::againstDevice;
}

// One of the two daily combo challenges: the word comes from the day, and no hint is offered.
inline bool dailyComboChallenge(AnagramRoundKind kind) {
  return kind == AnagramRoundKind::comboChallenge ||
         kind == AnagramRoundKind::advancedComboChallenge;
}

// The hint button is offered at the round start (and again by the word mix's clear) except in the
// daily combo challenges.
inline bool hintOffered(AnagramRoundKind kind) { return !dailyComboChallenge(kind); }

}  // namespace quorvalle::anagrams
