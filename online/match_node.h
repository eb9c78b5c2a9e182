// The match node's format: the children a live match is played through, what each game writes and
// watches there, and how a device reads what the other device wrote. Both devices speak it, so
// nothing here may change shape. Plain code over tree snapshots (no engine); any thread.
//
//   <player one's key><player two's key>/
//     player1, player2                     the two players' keys (written once)
//     gamePicked                           "none" or the game's name; game = "none" between games
//     exitGame                             "No", "yes" when a player left
//     letterSelection/letters              "none" or the nine letters in tile order
//     selectedNumbers/numbers/0..6         the six tiles then the target ("none" between rounds)
//     randomNumberSelection/conundrum      "none" or the word's index (conundrum and word mix)
//     wordSubmitted/playerOneWord, playerTwoWord   letters: the word or "No Word";
//                                                  conundrum, word mix: the round's score
//     calcSubmitted/playerOneCalc, playerTwoCalc   numbers: the result line or "No Calculation"
//     playAgain/playAgain, nextRound/nextRound, menuPicked/menu   "No", "yes" when raised
//     chat/player1, chat/player2           each player's last chat line
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/treedb/tree_snapshot.h"
#include "rounds/common/live_link.h"

namespace quorvalle::online {

// The values that mean "nothing yet": a game or selection not chosen, a signal not raised, an
// answer not given. None of them ever reaches a round.
inline constexpr std::string_view kNone = "none";
inline constexpr std::string_view kNo = "No";
inline constexpr std::string_view kYes = "yes";
inline constexpr std::string_view kWaitingForOpponent = "waiting for opponent...";
bool isNeutral(std::string_view value);

// A player's key as the game makes it: a display name the naming rule accepts followed by the
// device's two-letter region code, and a key the database takes. What another device wrote in
// the waiting place or an invitation is paired with only when it is one.
bool isPlayerKey(std::string_view key);

// What one game does on the match node. The four games differ only in these.
struct LiveGame {
  Game game;  // its scene and its name at gamePicked are gameName(game)
  // Player one's selection. Player two's newly loaded scene hears it as it is stored when the
  // scene listens, then every change: so player one sets it to "none" before every signal that
  // brings player two into a new round of this game, and what player two finds stored is "none"
  // or this round's selection.
  std::string_view selectionPath;
  // What player one sets to "none" before the game pick.
  std::string_view selectionReset;
  // Player one chooses this game's selection after the signal (with a button), so the play again
  // and next round signals into this game are preceded by "none" too. (The numbers scene resets
  // its own when it goes; the anagram rounds write their new index in the play-again step itself.)
  bool resetBeforePlayAgain;
  bool resetBeforeNextRound;
  // The answer children: "<group>/<playerOne>" and "<group>/<playerTwo>".
  std::string_view answerGroup, playerOneAnswer, playerTwoAnswer;
  bool integerAnswer;         // the round's score as an integer (conundrum, word mix), else a text
  bool playerOneIgnoresZero;  // player one's letters listener also takes "0" for no answer
  bool startResetsNextRound;  // player one's round start also sets nextRound to "No"
  bool watchesNextRound;      // player two follows next round (the conundrum ends a combo)
  // Play again resets the player's own answer child; the conundrum resets the opponent's.
  bool playAgainResetsOwnAnswer;
  // Player one's menu step: gamePicked/game = "none" (a node), or gamePicked = "none".
  bool menuWritesGameChild;
};

const LiveGame& liveGame(Game game);
// The game named by a gamePicked value or a scene name; null for anything else ("combo" too).
const LiveGame* liveGameNamed(std::string_view name);

// The answer child a player writes, and the one the other player listens to.
std::string answerPath(const LiveGame& game, bool playerOne);

// The answer child reset by a next-round step that leaves `game` for the round in `nextScene`:
// player one's and player two's. Empty when the step resets none (a letters round followed by
// letters again).
std::string nextRoundAnswerReset(const LiveGame& game, std::string_view nextScene, bool playerOne);

// What player two's selection listener got, read as the round needs it; empty when it is not a
// selection (a neutral value, a text where a list belongs, a list of the wrong keys, an index that
// is not a whole number). The round checks the rest (nine letters, a whole-number target, an
// index inside its list). Letters come one character per tile.
std::optional<rounds::LiveSelection> readSelection(const LiveGame& game,
                                                   const TreeSnapshot& snapshot);

// An opponent's answer as the round gets it; empty for a neutral value, a missing child or a node.
std::optional<std::string> readAnswer(const LiveGame& game, bool playerOne,
                                      const TreeSnapshot& snapshot);

// UTF-8 text split into its characters.
std::vector<std::string> characters(std::string_view text);

}  // namespace quorvalle::online
