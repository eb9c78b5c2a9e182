#include "engine/look.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/scene_manager.h"

namespace quorvalle::engine {

namespace {

// FNV-1a over what is drawn, eight bytes at a step (a board of thousands of rows is walked every
// frame). Each step is one-to-one in the hash and in the word, so a single changed value always
// changes the result.
class Hash {
 public:
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; n >= 8; p += 8, n -= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      step(w);
    }
    if (n > 0) {
      uint64_t w = 0;
      std::memcpy(&w, p, n);
      step(w ^ uint64_t(n) << 56);
    }
  }
  template <class T> void value(const T& v) { bytes(&v, sizeof v); }
  void text(std::string_view s) {
    value(s.size());
    bytes(s.data(), s.size());
  }
  void colour(const Colour& c) {
    const uint8_t v[4] = {c.r, c.g, c.b, c.a};
    bytes(v, 4);
  }
  void rect(const Rect& r) {
    const float v[4] = {r.x, r.y, r.w, r.h};
    bytes(v, sizeof v);
  }
  uint64_t done() const { return h_; }

 private:
  void step(uint64_t w) { h_ = (h_ ^ w) * 1099511628211ull; }
  uint64_t h_ = 14695981039346656037ull;
};

void look(const SceneObject& o, Hash& h) {
  h.value(&o);
  h.value(o.activeSelf());
  if (!o.activeSelf()) return;  // nothing under a hidden object is drawn
  h.rect(o.rect);
  h.value(o.dialog);
  h.value(o.shownStamp());
  if (auto* t = o.get<Text>()) {
    h.text(t->string);
    h.colour(t->colour);
    h.value(t->size);
    h.value(t->align);
    h.value(t->wrap);
  }
  if (auto* i = o.get<Image>()) {
    h.text(i->picture);
    h.colour(i->colour);
    h.value(i->enabled);
  }
  if (auto* b = o.get<Button>()) {
    h.value(b->enabled);
    h.value(b->interactable);
  }
  if (auto* f = o.get<InputField>()) {
    h.text(f->text);
    h.text(f->placeholder);
    h.value(f->focused);
  }
  if (auto* l = o.get<ListContainer>()) {
    h.value(l->scroll);
    h.value(l->spacing);
  }
  if (auto* a = o.get<Animator>()) {
    // In steps the eye can see: a slow fade changes the picture a few times a second, not at
    // every frame (an alpha step of 1/255, half a canvas unit, a scale step of 1/2048).
    const auto p = a->pose();
    const int64_t v[4] = {std::llround(p.offset.x * 2), std::llround(p.offset.y * 2), std::llround(p.scale * 2048),
                          std::llround(std::clamp(p.alpha, 0.f, 1.f) * 255)};
    h.bytes(v, sizeof v);
  }
  h.value(o.children().size());
  if (auto* l = o.get<ListContainer>()) {
    // Only the rows in the list's box are drawn: a row out of view changes the picture only by
    // moving the rows in view, and their places are part of the look.
    const auto rows = l->visibleRows();
    h.value(rows.first);
    h.value(rows.last);
    for (size_t i = rows.first; i < rows.last; ++i) {
      const SceneObject& row = *o.children()[i];
      h.rect(row.worldRect());
      look(row, h);
    }
    return;
  }
  for (auto& c : o.children()) look(*c, h);
}

}  // namespace

uint64_t lookOf(const SceneManager& scenes) {
  Hash h;
  h.value(scenes.scenes().size());
  for (auto& s : scenes.scenes()) {
    h.value(s.get());
    h.value(s->shownStamp());
    for (auto& r : s->roots()) look(*r, h);
  }
  return h.done();
}

}  // namespace quorvalle::engine
