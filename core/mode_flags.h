// ModeFlags: which kind of round is being played — a live match, a posted game, one of the daily
// challenges, free play, a combo match. The menu (and the match set-up) sets them in the shared
// state; each round derives its kind from the whole group. Header only, no dependencies, so the
// plain round logic reads the same group the scenes do. Not thread-safe (main thread's state).
#pragma once

#include <cstdint>

namespace quorvalle::core {

struct ModeFlags {
  bool playingMultiplayer = false;
  bool playingPostedLetterGames = false, playingPostedNumberGames = false;
  bool playingChallengeLetterGames = false, playingAdvancedChallengeLetterGames = false;
  bool playingChallengeNumberGames = false, playingAdvancedChallengeNumberGames = false;
  bool playingSupremeNumberChallenge = false, playingAdvancedSupremeNumberChallenge = false;
  bool playingChallengeComboGames = false, playingAdvancedChallengeComboGames = false;
  bool freePlay = false;
  bool comboMatch = false;
  int32_t comboRound = 0;

  // The results scene's back button after a daily challenge: the eight challenge flags.
  void clearChallengeFlags() {
    playingChallengeLetterGames = playingAdvancedChallengeLetterGames = false;
    playingChallengeNumberGames = playingAdvancedChallengeNumberGames = false;
    playingSupremeNumberChallenge = playingAdvancedSupremeNumberChallenge = false;
    playingChallengeComboGames = playingAdvancedChallengeComboGames = false;
  }
  // Clears the ten challenge and posted-game flags and comboMatch (the start-match button, and the
  // menu when player one returns to it during a live match).
  void clearModeFlags() {
    clearChallengeFlags();
    playingPostedLetterGames = playingPostedNumberGames = false;
    comboMatch = false;
  }
};

}  // namespace quorvalle::core
