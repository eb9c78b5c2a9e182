/*
 * Runs the life of one round's post button: an offer hands the game to the round posts and shows
 * the button, and a press posts it. The flag posted_ ties the steps together: postGame() sets it,
 * offer() then does nothing, and newRound() clears it. bind() must come first, since the other
 * methods use the pointers it stores.
 */
#include "rounds/common/post_button.h"

#include "core/profile.h"
#include "engine/device.h"
#include "platform/preference_store.h"
#include "rounds/common/round_board.h"

namespace quorvalle::rounds {

using board::show;

namespace {

constexpr const char* kLettersNotice =
    "You can post games to be played by others, any games can be posted but try to make the games with "
    "interesting letters or games where you have found a great word, or no word that you can challenge others "
    "to find. Posted games are found on main menu. Game results can be viewed by selecting the played game";
constexpr const char* kNumbersNotice =
    "You can post games to be played by others, any games can be posted but try to make the games with "
    "intersting numbers or games where you have found a great calculation, or no calculation that you can "
    "challenge others to find. Posted games are found on main menu. Game results can be viewed by clicking on "
    "played games.";

}  // namespace

// A game other than numbers gets the letters settings.
PostButtonSettings postButtonSettings(Game game) {
  if (game == Game::numbers) return {kNumbersNotice, &core::SharedState::postNumberGameAlertShown};
  return {kLettersNotice, &core::SharedState::postLetterGameAlertShown};
}

void PostButton::bind(engine::Script& owner, engine::Binder& b, community::RoundPosts& posts, PostButtonSettings settings) {
  owner_ = &owner;
  posts_ = &posts;
  settings_ = settings;
  button_ = &b.object("postButton");
  notice_ = &b.object("postGameNotice");
  noticeText_ = &b.text("postGameNoticeText");
  b.handler("postGame", [this] { postGame(); });
  b.handler("closePostGameNotice", [this] { closeNotice(); });
}

void PostButton::offer(const community::GamePost& post) {
  if (posted_) return;
  posts_->offerPostButton(post);
  show(button_, true);
}

void PostButton::postGame() {
  auto& device = owner_->device();
  auto& s = device.get<core::SharedState>();
  // noticeShown is a member pointer, so one code path reads and sets either round's flag; it must
  // not be null here. The notice does not hold up the post, which goes on below in the same press.
  if (core::isOff(s.*settings_.noticeShown)) {
    noticeText_->string = settings_.noticeText;
    show(notice_, true);
    core::setFlag(s, device.get<PreferenceStore>(), settings_.noticeShown, true);
  }
  show(button_, false);
  posted_ = true;
  posts_->postGame();
}

void PostButton::closeNotice() { show(notice_, false); }

void PostButton::hide() { show(button_, false); }

// Also closes a notice the player left open.
void PostButton::newRound() {
  show(button_, false);
  show(notice_, false);
  posted_ = false;
}

}  // namespace quorvalle::rounds
