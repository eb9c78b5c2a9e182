// SceneObject and its components: the retained-mode objects a scene is made of.
// A scene owns its objects (a tree); scripts keep plain pointers to them, valid while the scene is
// loaded. Objects created at run time under a list container are owned by that container's object
// and stay valid until destroyChildren() plus the end of that frame. Main thread only.
//
// Components (at most one of each per object): Text, Button, Image, InputField, ListContainer,
// Animator, AudioSource. The object's kind says what it was declared as in the scene file; a button
// carries Button + Image (its picture) + Text (its label).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace quorvalle::engine {

class Scene;
class SceneObject;
class Button;
struct Style;

enum class ObjectKind { kPanel, kText, kButton, kImage, kInput, kList, kRow };
std::string_view objectKindName(ObjectKind kind);

enum class Align { kLeft, kCentre, kRight };

// Every component knows its object.
class Component {
 public:
  explicit Component(SceneObject& owner) : owner_(&owner) {}
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  SceneObject& object() const { return *owner_; }

 private:
  friend class SceneObject;
  SceneObject* owner_;
};

// A text line or block. `string` may hold colour mark-up: <color=#rrggbb>...</color>.
class Text final : public Component {
 public:
  using Component::Component;
  std::string string;
  Colour colour{255, 255, 255, 255};
  float size = 40;  // glyph height in canvas units
  Align align = Align::kLeft;
  bool wrap = true;
};

// A picture (a name under assets/pictures/, or "flag:XX") tinted by `colour`; with no picture it
// is a filled rectangle of `colour`. A disabled image is not drawn.
class Image final : public Component {
 public:
  using Component::Component;
  std::string picture;
  Colour colour{255, 255, 255, 255};
  bool enabled = true;
};

using ButtonHandler = std::function<void(Button& pressed)>;

// A pressable control. A tap reaches it only when its object is active in the hierarchy, and the
// button is enabled and interactable; click() (a press from code) runs the handlers regardless,
// exactly in the order the scene file lists them.
class Button final : public Component {
 public:
  using Component::Component;
  bool enabled = true;
  bool interactable = true;

  bool tappable() const;
  void click();

  // Names as the scene file gives them, resolved to callables when the scene loads.
  std::vector<std::string> handlerNames;
  std::vector<ButtonHandler> handlers;

  // The keyboard keys that press this button as a tap would (see engine/keyboard.h): key names
  // ("Return", "Escape", "Backspace"), single characters ("+", "("), or "label" for the keys that
  // spell the button's label.
  std::vector<std::string> keys;
};

// A one-line text entry. Typing stops at characterLimit (0 = no limit). Focus is per device; see
// InputField::focus.
class InputField final : public Component {
 public:
  using Component::Component;
  std::string text;
  std::string placeholder;
  int characterLimit = 0;
  bool focused = false;

  void focus();  // takes the focus from any other field of the device
  void blur() { focused = false; }
  void typeText(std::string_view typed);  // appends up to the limit (counted in characters)
  void backspace();                       // removes the last UTF-8 character
  void submit();                          // runs the onsubmit handlers (enter key)

  std::vector<std::string> submitHandlerNames;
  std::vector<std::function<void()>> submitHandlers;
};

// A vertical list. Its row templates (declared as `row` under it) are never shown; instantiate()
// copies one under the container, destroyChildren() clears the list. Rows are laid out top to
// bottom with `spacing` between them, shifted up by `scroll` (canvas units, >= 0).
//
// The layout (each row's top) is worked out once and kept, so a long board costs the same per
// frame as a short one: it is redone after rows are added, cleared, shown or hidden, and at the
// start of every frame (a row whose height a script changes moves its followers from then on).
class ListContainer final : public Component {
 public:
  explicit ListContainer(SceneObject& owner);
  ~ListContainer() override;
  float spacing = 0;
  float scroll = 0;

  // Requires: a template of that name exists (asserts otherwise). The copy is active and takes the
  // template's name; rename it to carry what it opens.
  SceneObject& instantiate(std::string_view templateName);
  void destroyChildren();
  bool hasTemplate(std::string_view name) const;
  float contentHeight() const;
  void scrollBy(float delta);  // clamped to the content

  // The rows (indices into the object's children, [first, last)) whose box overlaps the list's
  // box at the current scroll: the only ones a front-end needs to draw. Hidden rows inside the
  // range are included (they draw nothing).
  struct RowRange {
    size_t first = 0, last = 0;
  };
  RowRange visibleRows() const;
  // Forgets the layout; the next question about the rows works it out again.
  void relayout() { laidOut_ = false; }

  std::vector<std::unique_ptr<SceneObject>> templates;

 private:
  friend class SceneObject;
  friend class Scene;
  void layOut() const;

  size_t tracked_ = 0;  // its place in the scene's lists
  mutable bool laidOut_ = false;
  mutable std::vector<float> tops_, bottoms_;  // per child, from the list's top, before scrolling
  mutable float contentHeight_ = 0;
};

// What an animator state does to its object over its length: moves it by an offset, scales it
// and fades it, each linearly from the first to the second value.
struct AnimationState {
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  Point moveFrom, moveTo;
  float scaleFrom = 1, scaleTo = 1;
  float alphaFrom = 1, alphaTo = 1;
};

struct AnimationPose {
  Point offset;
  float scale = 1;
  float alpha = 1;
};

// Plays named states on its object. It advances only while active and enabled (the object active
// in the hierarchy). Disabling it keeps its state when keepStateOnDisable is set; otherwise it
// returns to its default state from the start. The round clock of the game runs only while its
// animator is active and enabled.
class Animator final : public Component {
 public:
  explicit Animator(SceneObject& owner);
  ~Animator() override;

  void play(std::string_view state);  // from its start; asserts on an unknown state
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  bool isActiveAndEnabled() const;
  void rebind();  // back to the default state at its start, not playing unless it loops
  void stopPlayback() { playing_ = false; }
  bool isPlaying() const;
  const std::string& currentState() const { return current_; }
  float stateTime() const { return time_; }
  AnimationPose pose() const;
  void advance(float dt);

  bool keepStateOnDisable = false;
  std::string defaultState;
  std::map<std::string, AnimationState, std::less<>> states;

 private:
  friend class Scene;
  bool enabled_ = true;
  bool playing_ = false;
  std::string current_;
  float time_ = 0;
  size_t tracked_ = 0;  // its place in the scene's animators
};

class AudioSink;

// A sound player on an object. The device's AudioSink hears every command (the desktop front-end
// plays the WAV; tests record).
class AudioSource final : public Component {
 public:
  using Component::Component;
  std::string clip;
  float volume = 1;
  bool loop = false;

  void play();
  void playOneShot(std::string_view clipName, float volumeScale = 1);
  void stop();
  void pause();
  void unPause();
  void setVolume(float v);
  bool isPlaying() const { return playing_ && !paused_; }
  bool paused() const { return paused_; }

 private:
  AudioSink* sink() const;
  bool playing_ = false;
  bool paused_ = false;
};

class SceneObject {
 public:
  SceneObject(Scene& scene, ObjectKind kind, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  ObjectKind kind() const { return kind_; }
  Scene& scene() const { return *scene_; }

  std::string tag;
  Rect rect;  // relative to the parent's top-left corner (rows: to their slot in the list)
  // The style the scene file names (`style=NAME`), kept by the scene manager's style sheet; null
  // when it names none. The front-end draws its shapes.
  const Style* style = nullptr;

  // A dialog is modal while shown: it is drawn above everything that is not a dialog, the one
  // shown last on top, and taps outside the top one reach nothing (see engine/hit_test.h).
  bool dialog = false;
  // When the object last became shown: a stamp of the device's show counter, raised each time
  // setActive(true) shows an object that was hidden (0: active since it was built).
  uint64_t shownStamp() const { return shown_; }

  // Shown as far as the object itself decides: its own active state, and its scene's phase when
  // the object names the phases it shows in. An object outside the current phase is hidden
  // whatever its own state; inside it, its own state decides, so a script may still show or hide
  // it there, and that state is kept for the next time the phase comes round.
  bool activeSelf() const { return active_ && inPhase(); }
  bool activeInHierarchy() const;
  // Its own state only (the scene file's `active`, then setActive), whatever the phase.
  bool ownActive() const { return active_; }
  void setActive(bool on);
  // The phases of its scene the object shows in: one bit per phase, in the order the scene line
  // lists them (Scene::phases()); 0 shows it in every phase.
  uint32_t phaseMask() const { return phaseMask_; }
  void setPhaseMask(uint32_t mask) { phaseMask_ = mask; }
  bool inPhase() const;
  // Shows the object and stamps it as shown now, also when it was shown already: a dialog asked
  // for again comes above every other dialog on screen.
  void bringToFront();

  SceneObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  SceneObject& addChild(std::unique_ptr<SceneObject> child);
  // Depth-first search of this object's subtree (itself included), rows included.
  SceneObject* findInChildren(std::string_view name);

  // Where the object is on the canvas, list layout and scrolling included (no animation).
  Rect worldRect() const;

  template <class T> T* get() const;
  template <class T> T& add();

  // A deep copy (components, children) under no parent. Handlers are shared, not re-resolved.
  std::unique_ptr<SceneObject> clone() const;

 private:
  friend class ListContainer;
  friend class Scene;
  Scene* scene_;
  ObjectKind kind_;
  std::string name_;
  bool active_ = true;
  uint32_t phaseMask_ = 0;
  uint64_t shown_ = 0;
  SceneObject* parent_ = nullptr;
  size_t indexInParent_ = 0;  // set by the parent list's layout
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::unique_ptr<Text> text_;
  std::unique_ptr<Image> image_;
  std::unique_ptr<Button> button_;
  std::unique_ptr<InputField> input_;
  std::unique_ptr<ListContainer> list_;
  std::unique_ptr<Animator> animator_;
  std::unique_ptr<AudioSource> audio_;

  template <class T> std::unique_ptr<T>& slot();
  template <class T> const std::unique_ptr<T>& slot() const {
    return const_cast<SceneObject*>(this)->slot<T>();
  }
};

template <> inline std::unique_ptr<Text>& SceneObject::slot<Text>() { return text_; }
template <> inline std::unique_ptr<Image>& SceneObject::slot<Image>() { return image_; }
template <> inline std::unique_ptr<Button>& SceneObject::slot<Button>() { return button_; }
template <> inline std::unique_ptr<InputField>& SceneObject::slot<InputField>() { return input_; }
template <> inline std::unique_ptr<ListContainer>& SceneObject::slot<ListContainer>() { return list_; }
template <> inline std::unique_ptr<Animator>& SceneObject::slot<Animator>() { return animator_; }
template <> inline std::unique_ptr<AudioSource>& SceneObject::slot<AudioSource>() { return audio_; }

template <class T> T* SceneObject::get() const { return slot<T>().get(); }
template <class T> T& SceneObject::add() {
  auto& s = slot<T>();
  if (!s) s = std::make_unique<T>(*this);
  return *s;
}

// Visits an object and its active-or-not descendants in drawing order (parents before children).
void forEachObject(SceneObject& root, const std::function<void(SceneObject&)>& visit);

}  // namespace quorvalle::engine
