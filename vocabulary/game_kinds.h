// The game's vocabulary: the five games, the eight daily challenges, which games have a hall of
// fame and posted games, and the percentage boards. Every layer speaks these values — the
// community data, the rounds, online play, the boards and the menu — so none translates another's.
// Plain constexpr values and functions, no dependencies; any thread.
//
// The stored spellings (scene names, node keys, the percentage boards' numbers) are the game's
// and never change: `gameName` is the one place a game's name is spelled.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvalle {

// The five games, numbered as the percentage boards key them (PercentageNew / day / number).
enum class Game : int8_t { letters = 0, numbers = 1, conundrum = 2, wordMix = 3, combo = 4 };
inline constexpr Game kGames[] = {Game::letters, Game::numbers, Game::conundrum, Game::wordMix, Game::combo};

// "letters", "numbers", "conundrum", "wordmix", "combo": the game's scene, its node key in a live
// match's gamePicked and in the halls of fame, its tab on the boards.
constexpr std::string_view gameName(Game game) {
  switch (game) {
    case Game::letters: return "letters";
    case Game::numbers: return "numbers";
    case Game::conundrum: return "conundrum";
    case Game::wordMix: return "wordmix";
    case Game::combo: return "combo";
  }
  return "letters";
}
// The game a name spells (exactly as gameName gives it); none for anything else.
constexpr std::optional<Game> gameNamed(std::string_view name) {
  for (Game game : kGames)
    if (gameName(game) == name) return game;
  return std::nullopt;
}

// The games with a hall of fame (reached past level 5): letters, numbers, conundrum.
constexpr bool hasHallOfFame(Game game) {
  return game == Game::letters || game == Game::numbers || game == Game::conundrum;
}
// The games played in levels 1 to 5 (word mix has none).
constexpr bool hasLevels(Game game) {
  return game == Game::letters || game == Game::numbers || game == Game::conundrum;
}
// The games players post for others to replay, and whose daily challenges have a game per day.
constexpr bool hasPostedGames(Game game) { return game == Game::letters || game == Game::numbers; }

// The eight daily challenges. The first six play a day's letters or numbers game; the two combo
// challenges play a combo match and rank its total.
enum class Challenge : int8_t {
  letters,
  advancedLetters,
  numbers,
  advancedNumbers,
  supremeNumbers,
  advancedSupremeNumbers,
  combo,
  advancedCombo,
};
// The six with a game of the day (letters and numbers).
inline constexpr Challenge kDayGameChallenges[] = {
    Challenge::letters,         Challenge::advancedLetters, Challenge::numbers,
    Challenge::advancedNumbers, Challenge::supremeNumbers,  Challenge::advancedSupremeNumbers};

// The game a challenge is played in.
constexpr Game challengeGame(Challenge challenge) {
  switch (challenge) {
    case Challenge::letters:
    case Challenge::advancedLetters: return Game::letters;
    case Challenge::numbers:
    case Challenge::advancedNumbers:
    case Challenge::supremeNumbers:
    case Challenge::advancedSupremeNumbers: return Game::numbers;
    case Challenge::combo:
    case Challenge::advancedCombo: break;
  }
  return Game::combo;
}
// An advanced challenge has 15 seconds on the clock.
constexpr bool isAdvanced(Challenge challenge) {
  return challenge == Challenge::advancedLetters || challenge == Challenge::advancedNumbers ||
         challenge == Challenge::advancedSupremeNumbers || challenge == Challenge::advancedCombo;
}
constexpr bool hasDayGame(Challenge challenge) { return challengeGame(challenge) != Game::combo; }

// The percentage boards: one per game, today's percentage of the player's points against the
// device's, under the game's number; letters, numbers and conundrum have one board per level.

}  // namespace quorvalle
