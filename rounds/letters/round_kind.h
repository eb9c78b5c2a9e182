// Which kind of letters round is being played, as the game-mode flags of the shared state say it.
// The scene derives it once when a round's letters are chosen. Pure functions; any thread.
#pragma once

namespace quorvalle::letters {

enum class LettersRoundKind {
  againstDevice,             // the 30-second game, and the rounds of a combo match
  freePlay,                  // `freePlay`: 60 s, 180 s or no clock
  postedGame,                // `playingPostedLetterGames`
  lettersChallenge,          // `playingChallengeLetterGames`
  advancedLettersChallenge,  // `playingAdvancedChallengeLetterGames`
  comboChallenge,            // `playingChallengeComboGames`
  advancedComboChallenge,    // `playingAdvancedChallengeComboGames`
  liveMatch,                 // `playingMultiplayer`: no device, scores go to the opponent
};

// One of the two letters daily challenges (their win pays 2 coins at once).
inline bool lettersDailyChallenge(LettersRoundKind kind) {
  return kind == LettersRoundKind::lettersChallenge ||
         kind == LettersRoundKind::advancedLettersChallenge;
}

// One of the four daily modes (fixed letters, no hint, no post button).
inline bool dailyMode(LettersRoundKind kind) {
  return lettersDailyChallenge(kind) || kind == LettersRoundKind::comboChallenge ||
         kind == LettersRoundKind::advancedComboChallenge;
}

inline bool postedGameOrDaily(LettersRoundKind kind) {
  return kind == LettersRoundKind::postedGame || dailyMode(kind);
}

}  // namespace quorvalle::letters
