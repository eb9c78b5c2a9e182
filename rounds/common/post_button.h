// PostButton: the post button of the letters and numbers rounds. A round against the device that
// may post its game (its own rule decides when) offers it here: the game goes to the round posts
// and the button shows. A press runs the handler `postGame`: the first press on a profile shows
// the round's notice about posted games (its flag stored in the profile), the button hides, and
// the posts take the offered game. A posted round's game is not offered again (looking back at
// the tiles and returning offers the post once more); the next round starts without the button.
// Scene objects (assets/scenes/common/post_button): postButton, postGameNotice with
// postGameNoticeText and its OK button. Handlers it declares: postGame, closePostGameNotice.
// A scene owns it and binds it from its bind(); it lives as long as the scene. Main thread only.
#pragma once

#include "community/round_posts.h"
#include "core/shared_state.h"
#include "engine/script.h"

namespace quorvalle::rounds {

struct PostButtonSettings {
  const char* noticeText = "";  // the first-time notice
  core::Text core::SharedState::*noticeShown = nullptr;  // its flag in the profile
};

// The settings of the letters and numbers rounds (`game` one of those two).
PostButtonSettings postButtonSettings(Game game);

class PostButton {
 public:
  void bind(engine::Script& owner, engine::Binder& b, community::RoundPosts& posts, PostButtonSettings settings);

  // The round offers its game: kept by the round posts, and the button shows; nothing once this
  // round's game is posted.
  void offer(const community::GamePost& post);
  // The button's press.
  void postGame();
  void closeNotice();
  // While the player looks back at the round's tiles.
  void hide();
  // A new round: the button hides and the round may post again (an unposted offer is replaced by
  // the next round's).
  void newRound();

  engine::SceneObject& button() const { return *button_; }

 private:
  engine::Script* owner_ = nullptr;
  community::RoundPosts* posts_ = nullptr;
  PostButtonSettings settings_;
  bool posted_ = false;  // this round's game
  engine::SceneObject* button_ = nullptr;
  engine::SceneObject* notice_ = nullptr;
  engine::Text* noticeText_ = nullptr;
};

}  // namespace quorvalle::rounds
