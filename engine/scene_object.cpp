/*
 * Implements the object tree and the behaviour of its components. Each object owns its children
 * and components, and reaches the device through its scene for focus, sound and show stamps. List
 * layout is lazy: adding, clearing, showing or hiding rows only marks it stale, and the next
 * question about size, visible rows or position works it out. Rows are made by cloning templates
 * and leave through the scene's retire(), not by direct destruction.
 */
#include "engine/scene_object.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "engine/audio.h"
#include "engine/device.h"
#include "engine/scene.h"

namespace quorvalle::engine {

std::string_view objectKindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::kPanel: return "panel";
    case ObjectKind::kText: return "text";
    case ObjectKind::kButton: return "button";
    case ObjectKind::kImage: return "image";
    case ObjectKind::kInput: return "input";
    case ObjectKind::kList: return "list";
    case ObjectKind::kRow: return "row";
  }
  // Reached only by a value outside the enum; leaving out a default case lets compilers warn when
  // a new kind is not handled.
  return "?";
}

// ---- Button ----

bool Button::tappable() const { return object().activeInHierarchy() && enabled && interactable; }

void Button::click() {
  // A handler may load a scene or clear the list this button sits in; the scene keeps the object
  // alive until the frame ends, and the handlers are copied so none is lost mid-run.
  auto run = handlers;
  for (auto& h : run) h(*this);
}

// ---- InputField ----

namespace {
// Counts the bytes that do not continue a character (continuation bytes are 10xxxxxx): "é" is C3
// A9 and counts as 1.
size_t utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

void InputField::focus() { object().scene().device().setFocus(this); }

// Takes one UTF-8 character at a time, its length read from the lead byte, and checks the limit
// before each. With a limit of 3 and "ab" in the field, typing "cd" adds "c" and stops.
void InputField::typeText(std::string_view typed) {
  size_t i = 0;
  while (i < typed.size()) {
    size_t len = 1;
    const unsigned char c = typed[i];
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    if (c < 0x20 || c == 0x7F) {  // control characters never enter a field
      ++i;
      continue;
    }
    if (characterLimit > 0 && int(utf8Length(text)) >= characterLimit) break;
    text.append(typed.substr(i, len));
    i += len;
  }
}

void InputField::backspace() {
  if (text.empty()) return;
  // Steps back from the last byte to the lead byte of its character. For "aé" (61 C3 A9) cut goes
  // from 2 to 1, and "a" is left.
  size_t cut = text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.erase(cut);
}

void InputField::submit() {
  // Copied so that a handler may change submitHandlers without upsetting the loop.
  auto run = submitHandlers;
  for (auto& h : run) h();
}

// ---- ListContainer ----

ListContainer::ListContainer(SceneObject& owner) : Component(owner) { owner.scene().track(this); }

// Undoes the constructor's track(), so the scene must still exist when its lists are destroyed.
ListContainer::~ListContainer() { object().scene().untrack(this); }

bool ListContainer::hasTemplate(std::string_view name) const {
  return std::any_of(templates.begin(), templates.end(), [&](auto& t) { return t->name() == name; });
}

SceneObject& ListContainer::instantiate(std::string_view templateName) {
  for (auto& t : templates) {
    if (t->name() != templateName) continue;
    auto copy = t->clone();
    // The copy has no parent yet, so this does not mark the list's layout stale; addChild() does.
    copy->setActive(true);
    return object().addChild(std::move(copy));
  }
  assert(false && "instantiate: this list has no row template of that name");
  // Ends the program even where asserts are compiled out, as there is no row to return a reference
  // to.
  std::abort();
}

// Rows are handed to the scene instead of being destroyed here, since the call may come from a
// handler of a button inside one of them. Focus is dropped first if a field in a row holds it.
void ListContainer::destroyChildren() {
  auto& kids = object().children_;
  Device& device = object().scene().device();
  for (auto& child : kids) {
    forEachObject(*child, [&](SceneObject& o) {
      if (o.get<InputField>() && device.focusedField() == o.get<InputField>()) device.setFocus(nullptr);
    });
    // A retired row must not climb to this list any more: its index would refer to a layout that
    // is gone.
    child->parent_ = nullptr;
    object().scene().retire(std::move(child));
  }
  kids.clear();
  scroll = 0;
  laidOut_ = false;
}

// Fills tops_, bottoms_ and each child's indexInParent_, which worldRect() relies on. With spacing
// 5 and rows of height 10, 20 (hidden) and 30, the tops are 0, 10, 15, the bottoms 10, 10, 45, and
// the content height is 45.
void ListContainer::layOut() const {
  if (laidOut_) return;
  const auto& kids = object().children();
  tops_.resize(kids.size());
  bottoms_.resize(kids.size());
  // Rows stack from the container's top in order; hidden rows take no room.
  float y = 0;
  // Spacing goes only between shown rows, so hidden rows at the start leave no gap.
  bool first = true;
  for (size_t i = 0; i < kids.size(); ++i) {
    SceneObject& c = *kids[i];
    c.indexInParent_ = i;
    if (c.activeSelf()) {
      if (!first) y += spacing;
      first = false;
    }
    tops_[i] = y;
    if (c.activeSelf()) y += c.rect.h;
    bottoms_[i] = y;
  }
  contentHeight_ = y;
  laidOut_ = true;
}

float ListContainer::contentHeight() const {
  layOut();
  return contentHeight_;
}

ListContainer::RowRange ListContainer::visibleRows() const {
  layOut();
  const float from = scroll, to = scroll + object().rect.h;
  // Tops and bottoms only grow down the list, so both ends are found by bisection.
  const auto first = std::upper_bound(bottoms_.begin(), bottoms_.end(), from);
  // Rows that merely touch an edge are left out. With tops 0, 10, 15, bottoms 10, 10, 45, scroll
  // 10 and a list 20 high, the range is [2, 3).
  const auto last = std::lower_bound(tops_.begin(), tops_.end(), to);
  RowRange r;
  r.first = size_t(first - bottoms_.begin());
  // Keeps the range from inverting: a list of height 0 scrolled to 10 over those rows finds first
  // 2 and last 1, and this makes it empty.
  r.last = std::max(r.first, size_t(last - tops_.begin()));
  return r;
}

void ListContainer::scrollBy(float delta) {
  // Content shorter than the list gives 0, which pins scroll at the top and keeps the clamp's
  // bounds in order. Content of 45 in a list 20 high allows scrolling up to 25.
  const float maxScroll = std::max(0.f, contentHeight() - object().rect.h);
  scroll = std::clamp(scroll + delta, 0.f, maxScroll);
}

// ---- Animator ----

Animator::Animator(SceneObject& owner) : Component(owner) { owner.scene().track(this); }

Animator::~Animator() { object().scene().untrack(this); }

void Animator::play(std::string_view state) {
  auto it = states.find(state);
  assert(it != states.end() && "Animator::play: unknown state");
  // Where asserts are compiled out, an unknown state leaves the current one running.
  if (it == states.end()) return;
  current_ = it->first;
  time_ = 0;
  playing_ = true;
}

bool Animator::isActiveAndEnabled() const { return enabled_ && object().activeInHierarchy(); }

void Animator::setEnabled(bool on) {
  // Enabling an animator that is already enabled must not restart its state.
  if (on == enabled_) return;
  enabled_ = on;
  if (!on && !keepStateOnDisable) rebind();
  if (on && !keepStateOnDisable && !defaultState.empty()) play(defaultState);
}

// Playback is off afterwards, even for a looping default state, until play() is called.
void Animator::rebind() {
  current_ = defaultState;
  time_ = 0;
  playing_ = false;
}

// A state that has run out leaves playing_ set, so the end is recognised by time_ having reached
// the length.
bool Animator::isPlaying() const {
  if (!playing_ || current_.empty()) return false;
  auto it = states.find(current_);
  return it != states.end() && (it->second.loop || time_ < it->second.length);
}

void Animator::advance(float dt) {
  if (!playing_ || !isActiveAndEnabled()) return;
  auto it = states.find(current_);
  if (it == states.end()) return;
  time_ += dt;
  const auto& s = it->second;
  // The length check keeps fmod from dividing by zero, which would turn time_ into NaN. With
  // length 0.25, a time of 0.8 wraps to 0.05.
  if (s.loop && s.length > 0) {
    // One remainder, whatever the ratio of the frame to the loop's length.
    if (time_ >= s.length) time_ = std::fmod(time_, s.length);
  } else if (time_ >= s.length) {
    // Held at the end, so pose() keeps showing the final values.
    time_ = s.length;
  }
}

AnimationPose Animator::pose() const {
  AnimationPose p;
  auto it = states.find(current_);
  if (it == states.end()) return p;
  const auto& s = it->second;
  // A state without length shows its end values at once. Otherwise 0.5 s into a 2 s state gives t
  // = 0.25, and a fade from 0 to 1 stands at 0.25.
  const float t = s.length > 0 ? std::clamp(time_ / s.length, 0.f, 1.f) : 1.f;
  auto lerp = [t](float a, float b) { return a + (b - a) * t; };
  p.offset = {lerp(s.moveFrom.x, s.moveTo.x), lerp(s.moveFrom.y, s.moveTo.y)};
  p.scale = lerp(s.scaleFrom, s.scaleTo);
  p.alpha = lerp(s.alphaFrom, s.alphaTo);
  return p;
}

// ---- AudioSource ----

AudioSink* AudioSource::sink() const { return &object().scene().device().audio(); }

void AudioSource::play() {
  playing_ = true;
  paused_ = false;
  sink()->play(*this);
}

// Leaves playing_ and paused_ alone, so isPlaying() does not tell of one-shots. The scale
// multiplies the source's own volume: 0.5 at scale 0.5 is sent as 0.25.
void AudioSource::playOneShot(std::string_view clipName, float volumeScale) {
  sink()->oneShot(*this, clipName, volume * volumeScale);
}

void AudioSource::stop() {
  playing_ = false;
  // Clearing this makes an unPause() after stop() do nothing.
  paused_ = false;
  sink()->stop(*this);
}

void AudioSource::pause() {
  if (!playing_) return;
  // playing_ stays set, so unPause() alone is enough for isPlaying() to be true again.
  paused_ = true;
  sink()->pause(*this);
}

void AudioSource::unPause() {
  if (!paused_) return;
  paused_ = false;
  sink()->unPause(*this);
}

void AudioSource::setVolume(float v) {
  volume = std::clamp(v, 0.f, 1.f);
  sink()->volumeChanged(*this);
}

// ---- SceneObject ----

SceneObject::SceneObject(Scene& scene, ObjectKind kind, std::string name)
    : scene_(&scene), kind_(kind), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // The sink is told while the source still exists, as audio_ is destroyed only after this body.
  if (audio_) scene_->device().audio().forget(*audio_);
}

// A mask of 5 has bits 0 and 2 set and shows the object in the first and third phases.
bool SceneObject::inPhase() const { return phaseMask_ == 0 || (phaseMask_ & scene_->phaseBit()) != 0; }

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf()) return false;
  return true;
}

void SceneObject::setActive(bool on) {
  // Shown outside its phase, it is stamped when its phase comes (Scene::setPhase).
  if (on && !active_ && inPhase()) shown_ = scene_->device().nextShowStamp();
  // Both this test and the stamp above compare with the old active_, so they must come before it
  // is assigned.
  if (on != active_ && parent_ && parent_->list_) parent_->list_->relayout();  // a row shown or hidden
  active_ = on;
  if (!on) {
    Device& device = scene_->device();
    // The focused field may be this object's or lie anywhere below it. The test reads active_
    // through the hierarchy, so it works only after the assignment above.
    InputField* f = device.focusedField();
    if (f && !f->object().activeInHierarchy()) device.setFocus(nullptr);
  }
}

void SceneObject::bringToFront() {
  setActive(true);
  // Stamped unconditionally, since setActive() skips the stamp for an object already active or
  // outside its phase.
  shown_ = scene_->device().nextShowStamp();
}

SceneObject& SceneObject::addChild(std::unique_ptr<SceneObject> child) {
  // Without this, worldRect() could index tops_ with a layout that has no entry for the new child.
  if (list_) list_->relayout();
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

// The first match wins. Rows keep their template's name unless renamed, so that name finds the
// topmost row; templates are not children and are not searched.
SceneObject* SceneObject::findInChildren(std::string_view name) {
  if (name_ == name) return this;
  for (auto& c : children_)
    if (auto* f = c->findInChildren(name)) return f;
  return nullptr;
}

Rect SceneObject::worldRect() const {
  if (!parent_) return rect;
  const Rect p = parent_->worldRect();
  Rect r{p.x + rect.x, p.y + rect.y, rect.w, rect.h};
  if (const ListContainer* list = parent_->list_.get()) {
    // Must come before indexInParent_ is read, because the layout sets it. A row's own rect.y is
    // ignored: with the list at y 100, a top of 15 and scroll 10, the row is at 105.
    list->layOut();
    r.y = p.y + list->tops_[indexInParent_] - list->scroll;
  }
  return r;
}

std::unique_ptr<SceneObject> SceneObject::clone() const {
  auto copy = std::make_unique<SceneObject>(*scene_, kind_, name_);
  copy->tag = tag;
  copy->rect = rect;
  copy->style = style;
  copy->dialog = dialog;
  copy->active_ = active_;
  copy->phaseMask_ = phaseMask_;
  // add() builds the component for the new object, so cloned lists and animators register
  // themselves with the scene.
  auto copyComponent = [&]<class T>(const std::unique_ptr<T>& from, auto&& assign) {
    if (from) assign(*from, copy->add<T>());
  };
  copyComponent(text_, [](const Text& a, Text& b) {
    b.string = a.string;
    b.colour = a.colour;
    b.size = a.size;
    b.align = a.align;
    b.wrap = a.wrap;
  });
  copyComponent(image_, [](const Image& a, Image& b) {
    b.picture = a.picture;
    b.colour = a.colour;
    b.enabled = a.enabled;
  });
  copyComponent(button_, [](const Button& a, Button& b) {
    b.enabled = a.enabled;
    b.interactable = a.interactable;
    b.handlerNames = a.handlerNames;
    b.handlers = a.handlers;
    b.keys = a.keys;
  });
  // Focus is not copied, so a clone never claims to hold it alongside the original.
  copyComponent(input_, [](const InputField& a, InputField& b) {
    b.text = a.text;
    b.placeholder = a.placeholder;
    b.characterLimit = a.characterLimit;
    b.submitHandlerNames = a.submitHandlerNames;
    b.submitHandlers = a.submitHandlers;
  });
  // Scroll is not copied; the new list starts at its top.
  copyComponent(list_, [](const ListContainer& a, ListContainer& b) {
    b.spacing = a.spacing;
    for (auto& t : a.templates) b.templates.push_back(t->clone());
  });
  // The copy starts its default state afresh, wherever the original was. States are copied before
  // play(), which looks the name up in them.
  copyComponent(animator_, [](const Animator& a, Animator& b) {
    b.keepStateOnDisable = a.keepStateOnDisable;
    b.defaultState = a.defaultState;
    b.states = a.states;
    b.rebind();
    if (!b.defaultState.empty()) b.play(b.defaultState);
  });
  // The copy starts out silent even if the original is playing.
  copyComponent(audio_, [](const AudioSource& a, AudioSource& b) {
    b.clip = a.clip;
    b.volume = a.volume;
    b.loop = a.loop;
  });
  for (auto& c : children_) copy->addChild(c->clone());
  return copy;
}

// Visitors must not add or remove children of an object whose children are being walked, as that
// would invalidate the loop. List templates are not visited.
void forEachObject(SceneObject& root, const std::function<void(SceneObject&)>& visit) {
  visit(root);
  for (auto& c : root.children()) forEachObject(*c, visit);
}

}  // namespace quorvalle::engine
