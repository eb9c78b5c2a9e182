// The end of a combo match: the combo badges of the match total, the combo score dialog with the
// lifetime combo percentage, closing the dialog, and the hand-over between rounds (next round,
// exit combo); the daily combo challenge's board entry is the community's (RoundPosts). Values in, values out: the conundrum and word
// mix scenes pass the shared state's values and store, show and write what comes back.
// Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/play_mode.h"

namespace quorvalle::anagrams {

// ---- Combo badges (the combo end step after the match's conundrum is scored) ----

inline constexpr int kPerfectComboScore = 140;
inline constexpr int kComboBadgesAbove = 70;

enum class ComboBadges {
  none,     // 70 or less
  over70,   // 71 or more other than exactly 140 (above 140 included): 3 badges
  perfect,  // exactly 140: 5 badges and one more perfect score
};

ComboBadges comboBadgesFor(int yourComboScore);
int comboBadgeCount(ComboBadges badges);            // 0, 3 or 5
std::string_view comboBadgeNotice(ComboBadges badges);  // the notice's text; "" for none

// ---- The combo score dialog (`displayComboScore`) ----

struct ComboDialogInputs {
  // How the match was played: free play shows no percentage; a live match scores against the
  // opponent and adds the conundrum's points only now; anything else is against the device.
  core::Play play = core::Play::againstDevice;
  int yourComboScore = 0, deviceComboScore = 0;  // the match totals (the opponent's when live)
  int yourTotalComboScore = 0, deviceTotalComboScore = 0;  // lifetime sums of finished matches
  int yourScore = 0, opponentScore = 0;  // a live match's last round, added to the totals here
};

struct ComboDialog {
  std::string text;            // the dialog's text
  std::string percentageLine;  // the level text's line; "" in free play and live matches
  double dpercentage = 0;      // the lifetime combo percentage (unchanged in free play)
  int yourComboScore = 0, deviceComboScore = 0;  // the match totals after the dialog: store them
};

// The lifetime combo percentage: your sum × 100 / the device's, or 100 when either sum is 0.
double comboPercentage(int yourTotalComboScore, int deviceTotalComboScore);

// Requires (live match): called once per match, when the opponent's conundrum answer arrives.
ComboDialog comboScoreDialog(const ComboDialogInputs& in);

// ---- Closing the dialog (`closeComboScore`) and the hand-over between rounds ----

inline constexpr int kTimeLimitAfterComboChallenge = 30;

struct ComboClose {
  core::PlayMode mode;           // the match has ended: comboMatch false, comboRound 0
  bool levelPanelShown = false;  // outside free play
  // After a daily combo challenge: the results scene opens, the clock goes back to 30 s and
  // `deviceComboScore` to 0. The challenge stays chosen for the results scene to end.
  bool toResults = false;
  std::optional<int> timeLimit;
  bool deviceComboScoreReset = false;
  // The lifetime combo percentage is posted (the scene applies the name and network rules).
  bool postComboPercentage = true;
};

ComboClose closeComboScore(const core::PlayMode& mode);

// `nextRoundClicked` in a word mix of a combo match: the next round (always letters) follows.
struct NextRound {
  int comboRound = 0;
  int yourComboScore = 0, deviceComboScore = 0;
};
// A live combo adds the round's points to the match totals here (`yourScore` to yours,
// `opponentScore` to the opponent's); against the device they were added when it was scored.
NextRound nextComboRound(int comboRound, int yourComboScore, int deviceComboScore, bool liveMatch,
                         int yourScore, int opponentScore);

}  // namespace quorvalle::anagrams
