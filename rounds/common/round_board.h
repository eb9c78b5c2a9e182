// The looks every round scene gives its tiles and answer slots, and the small object switches the
// round scripts use. Header only; main thread (scene objects).
#pragma once

#include <charconv>
#include <optional>
#include <string>

#include "engine/scene_object.h"

namespace quorvalle::rounds::board {

// `bluePlace` (a tile that can be pressed, a filled answer slot) and `whitePlace` (a tile in use,
// an empty slot) are pictures; the letter on them is white on blue and slate on pale grey.
inline constexpr engine::Colour kBluePlaceLetter{255, 255, 255, 255};
inline constexpr engine::Colour kWhitePlaceLetter{52, 73, 94, 255};

// A tile's index from its tag ("0" .. count - 1); nullopt for anything else.
inline std::optional<int> tagIndex(const engine::SceneObject& o, int count) {
  int i = -1;
  const std::string& t = o.tag;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), i);
  if (ec != std::errc() || p != t.data() + t.size() || i < 0 || i >= count) return std::nullopt;
  return i;
}

inline void show(engine::SceneObject* o, bool on) { o->setActive(on); }
inline void show(engine::Text* t, bool on) { t->object().setActive(on); }

inline void setPressable(engine::SceneObject* o, bool on) {
  if (auto* b = o->get<engine::Button>()) b->interactable = on;
}

inline void setEnabled(engine::SceneObject* o, bool on) {
  if (auto* b = o->get<engine::Button>()) b->enabled = on;
}

inline void setLabel(engine::SceneObject* o, std::string text) {
  if (auto* t = o->get<engine::Text>()) t->string = std::move(text);
}

inline std::string label(const engine::SceneObject* o) {
  if (auto* t = o->get<engine::Text>()) return t->string;
  return {};
}

// An animator back to its start and off, forgetting the state it kept.
inline void resetAnimator(engine::Animator& a) {
  a.stopPlayback();
  a.keepStateOnDisable = false;
  a.rebind();
  a.setEnabled(false);
}

// The picture is switched rather than tinted: a tint would darken the drawn tile.
inline void setLook(engine::SceneObject& o, bool blue) {
  if (auto* img = o.get<engine::Image>()) {
    img->picture = blue ? "bluePlace" : "whitePlace";
    img->colour = {255, 255, 255, 255};
  }
  if (auto* t = o.get<engine::Text>()) t->colour = blue ? kBluePlaceLetter : kWhitePlaceLetter;
}

}  // namespace quorvalle::rounds::board
