// The phases of a round's screen, by the names the rounds' scene files give them (their `scene`
// line's `phases=`, and `phases=` on the objects that show only in some). A round script moves its
// scene from phase to phase (Scene::setPhase); the objects of a phase come and go with it, and
// only what changes inside a phase (a tile used, a hint bought) is still shown or hidden by hand.
// Each round's scene file names the phases it has, in its own order, the first its start.
// Still shown and hidden by hand, as no phase alone decides them: the clock (it goes at a round's
// end and comes back when the next round's tiles are drawn, not when its choice begins), the
// result buttons (which of them show depends on the match: a combo, a live round, a posted game)
// and the live match's controls (they follow the match's steps: an answer given, the chat off).
#pragma once

namespace quorvalle::rounds::phase {

inline constexpr const char* kWaiting = "waiting";      // player two waits for player one's word
inline constexpr const char* kChoosing = "choosing";    // the letters or numbers are chosen
inline constexpr const char* kRevealing = "revealing";  // the tiles come one by one
inline constexpr const char* kRunning = "running";      // the round is played
inline constexpr const char* kPicking = "picking";      // the round is over: a logged word is picked
inline constexpr const char* kResults = "results";      // the round is scored
inline constexpr const char* kReviewing = "reviewing";  // the tiles again, with the device's best

}  // namespace quorvalle::rounds::phase
