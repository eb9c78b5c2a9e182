// PlayMode: what the rounds are played as — against the device, free play, a posted game, one of
// the daily challenges or a live match (with this device's role in it) — and whether they are the
// rounds of a combo match, with the round being played. The menu and the match set-up choose it,
// the rounds read it at their start, the exit paths end it. A plain value, the shared state's
// group of that name; header only, so the plain round logic reads the same value the scenes do.
// Not thread-safe (the main thread's state).
//
// One choice holds at a time: choosing free play, a posted game, a challenge or a live match
// replaces what was chosen before. A choice outlives the round it was made for — a round left by
// its menu button leaves it chosen, and the next round of its game started from the menu plays it
// again — until the step that ends it (the results and posted-games back buttons, the exit-combo
// buttons, the start of a live match, the match's end).
#pragma once

#include <cstdint>
#include <optional>

#include "vocabulary/game_kinds.h"

namespace quorvalle::core {

enum class Play : int8_t {
  againstDevice,   // the 30-second rounds against the device, and nothing chosen yet
  freePlay,        // `freePlay`: 60 s, 180 s or no clock
  postedGame,      // another player's posted game replayed: `postedGame` says letters or numbers
  dailyChallenge,  // one of the eight daily challenges: `challenge`
  liveMatch,       // `playingMultiplayer`: a live match against another player
};

struct PlayMode {
  Play play = Play::againstDevice;
  Game postedGame = Game::letters;           // with Play::postedGame
  Challenge challenge = Challenge::letters;  // with Play::dailyChallenge
  bool playerOne = false;                    // with Play::liveMatch: this device picks the games
  bool comboMatch = false;                   // the rounds are a combo match's
  int32_t comboRound = 0;                    // the combo round being played, 0..10

  // One choice on its own (the tables of cases of the rounds' rules).
  static PlayMode of(Play chosen) {
    PlayMode mode;
    mode.play = chosen;
    return mode;
  }
  static PlayMode of(Challenge chosen) {
    PlayMode mode;
    mode.setDailyChallenge(chosen);
    return mode;
  }
  static PlayMode ofPostedGame(Game game) {
    PlayMode mode;
    mode.setPostedGame(game);
    return mode;
  }

  bool playingMultiplayer() const { return play == Play::liveMatch; }
  bool freePlay() const { return play == Play::freePlay; }
  // The posted game's game (letters, numbers), none outside a posted game.
  std::optional<Game> postedGamePlayed() const {
    return play == Play::postedGame ? std::optional(postedGame) : std::nullopt;
  }
  std::optional<Challenge> dailyChallenge() const {
    return play == Play::dailyChallenge ? std::optional(challenge) : std::nullopt;
  }
  // Either daily combo challenge.
  bool comboChallenge() const { return play == Play::dailyChallenge && !hasDayGame(challenge); }
  // A daily challenge with a game of the day (letters, numbers).
  bool dayGameChallenge() const { return play == Play::dailyChallenge && hasDayGame(challenge); }
  bool postedGameOrDailyChallenge() const { return play == Play::postedGame || play == Play::dailyChallenge; }

  // The mode a round of `game` is played in: a posted game or a daily challenge of another game
  // is played against the device; the combo challenges are every round's (also a round played
  // from the menu after a combo challenge was left by a menu button).
  PlayMode forRound(Game game) const {
    PlayMode round = *this;
    if ((play == Play::postedGame && postedGame != game) || (dayGameChallenge() && challengeGame(challenge) != game))
      round.play = Play::againstDevice;
    return round;
  }

  // ---- the choices ----
  // Free play on; off goes back to the device's rounds (from free play only: a posted game or a
  // challenge chosen stays chosen).
  void setFreePlay(bool on) {
    if (on) play = Play::freePlay;
    else if (play == Play::freePlay) play = Play::againstDevice;
  }
  void setPostedGame(Game game) {
    play = Play::postedGame;
    postedGame = game;
  }
  void setDailyChallenge(Challenge chosen) {
    play = Play::dailyChallenge;
    challenge = chosen;
  }
  // The match set-up starts the live match (its role is set beside it); its end goes back to the
  // device's rounds.
  void setPlayingMultiplayer(bool on) {
    if (on) play = Play::liveMatch;
    else if (play == Play::liveMatch) play = Play::againstDevice;
  }

  // ---- the steps that end a choice ----
  // The results scene's back button after a daily challenge: any daily challenge ends.
  void endDailyChallenge() {
    if (play == Play::dailyChallenge) play = Play::againstDevice;
  }
  // The start-match button, and the menu when player one returns to it during a live match: any
  // posted game or daily challenge ends, and the combo match.
  void endChosenModes() {
    if (play == Play::postedGame || play == Play::dailyChallenge) play = Play::againstDevice;
    comboMatch = false;
  }
  // The exit-combo buttons: the combo match and both combo challenges end, back to round 0.
  void endComboMatch() {
    if (comboChallenge()) play = Play::againstDevice;
    comboMatch = false;
    comboRound = 0;
  }
};

}  // namespace quorvalle::core
