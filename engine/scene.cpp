/*
 * Builds a scene from its parsed file and then runs it until it is shut down. buildScene reads the
 * header, has Builder turn the lines into objects and components, binds the scripts and last
 * connects buttons and inputs to the handlers those scripts declare; problems are collected on the
 * way and thrown together as one SceneError. The finished scene owns its root objects and scripts.
 * Its scripts are then woken, started and updated, advance moves timers, coroutines, lists and
 * animators, and endOfFrame closes the frame. shutDown takes effect once and sets the flag that
 * the frame methods check.
 */
#include "engine/scene.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

#include "engine/device.h"
#include "engine/scene_manager.h"

namespace quorvalle::engine {

Scene::Scene(Device& device, std::string name) : device_(&device), name_(std::move(name)) {}

// A scene that is dropped without an explicit shutDown still gives its scripts onDisable and
// onDestroy; after one, this call returns at once.
Scene::~Scene() { shutDown(); }

// The stamp comes from the same source as those setPhase gives to objects, so scenes and objects
// can be compared by when they were shown.
void Scene::markShown() { shown_ = device_->nextShowStamp(); }

// Searches the roots in file order and returns the first match, or null. The scene keeps
// ownership, so the pointer is no good after shutDown.
SceneObject* Scene::find(std::string_view name) const {
  for (auto& r : roots_)
    if (auto* f = r->findInChildren(name)) return f;
  return nullptr;
}

// Turns the single bit in phaseBit_ back into its name. A scene without phases gives the empty
// string, which is static because the result is a reference.
const std::string& Scene::phase() const {
  static const std::string kNone;
  for (size_t i = 0; i < phases_.size(); ++i)
    if (phaseBit_ == (1u << i)) return phases_[i];
  return kNone;
}

// The bit follows the position in the scene line: with phases=a,b,c, c is 1 << 2 = 4. 0 means no
// such phase. The shift stays in range because buildScene accepts at most 32 phases.
uint32_t Scene::phaseBitOf(std::string_view name) const {
  for (size_t i = 0; i < phases_.size(); ++i)
    if (phases_[i] == name) return 1u << i;
  return 0;
}

// Returns false and changes nothing for a name the scene does not have; debug builds stop at the
// assert first. Asking for the current phase succeeds without giving any object a new stamp.
bool Scene::setPhase(std::string_view name) {
  const uint32_t bit = phaseBitOf(name);
  assert(bit && "Scene::setPhase: the scene line names no such phase");
  if (!bit) return false;
  if (bit == phaseBit_) return true;
  const uint32_t old = phaseBit_;
  phaseBit_ = bit;
  // Only objects that name phases change; each that comes into view is stamped as shown now.
  for (auto& r : roots_)
    forEachObject(*r, [&](SceneObject& o) {
      // Stamps only what was out of view and now comes in. With mask 6 (b and c), going from a (1)
      // to b (2) stamps the object, while going from b (2) to c (4) does not, as it was in view
      // all along. Objects switched off themselves are passed over.
      if (o.phaseMask_ && o.active_ && !(o.phaseMask_ & old) && (o.phaseMask_ & bit))
        o.shown_ = device_->nextShowStamp();
    });
  // A field that the new phase hides must not go on receiving typing. The focus belongs to the
  // device, so the field may be in another scene, which is left alone. This comes after phaseBit_
  // is set, so activity is judged by the new phase.
  InputField* f = device_->focusedField();
  if (f && &f->object().scene() == this && !f->object().activeInHierarchy()) device_->setFocus(nullptr);
  return true;
}

// The pointers are borrowed: the scene owns the scripts and destroys them in shutDown.
std::vector<Script*> Scene::scripts() const {
  std::vector<Script*> out;
  for (auto& s : scripts_) out.push_back(s.get());
  return out;
}

void Scene::awakeScripts() {
  for (auto& s : scripts_) s->awake();
}

// started_ is set before start() runs, so a script is started once even if this is called again,
// including from inside a start().
void Scene::startScripts() {
  for (auto& s : scripts_) {
    if (shutDown_) return;
    if (!s->started_) {
      s->started_ = true;
      s->start();
    }
  }
}

// A script that has not been started gets neither events nor updates. Events come first, so
// update() sees what their handlers did, and the flag is read again in between because a handler
// may shut the scene down.
void Scene::updateScripts(float dt) {
  for (auto& s : scripts_) {
    if (shutDown_ || !s->started_) continue;
    s->offerEvents();
    if (!shutDown_) s->update(dt);
  }
}

// Each tracked component knows its place, so leaving is a swap with the last: a list of ten
// thousand rows is cleared in linear time.
void Scene::track(Animator* a) {
  a->tracked_ = animators_.size();
  animators_.push_back(a);
}

// With A, B, C tracked, removing A moves C into place 0, sets its tracked_ to 0 and drops the last
// place, leaving C, B. The order of the list therefore means nothing. Removing the last one
// assigns it to itself and then drops it.
void Scene::untrack(Animator* a) {
  assert(a->tracked_ < animators_.size() && animators_[a->tracked_] == a && "animator tracked twice?");
  animators_[a->tracked_] = animators_.back();
  animators_[a->tracked_]->tracked_ = a->tracked_;
  animators_.pop_back();
}

void Scene::track(ListContainer* l) {
  l->tracked_ = lists_.size();
  lists_.push_back(l);
}

void Scene::untrack(ListContainer* l) {
  assert(l->tracked_ < lists_.size() && lists_[l->tracked_] == l && "list tracked twice?");
  lists_[l->tracked_] = lists_.back();
  lists_[l->tracked_]->tracked_ = l->tracked_;
  lists_.pop_back();
}

// Climbs to the topmost ancestor and looks for it among the roots. A row template is kept by its
// list and never added as a child, so it and the objects in it do not count as being in the tree.
bool Scene::inTree(const SceneObject& o) const {
  const SceneObject* top = &o;
  while (top->parent()) top = top->parent();
  for (auto& r : roots_)
    if (r.get() == top) return true;
  return false;
}

// Timers and coroutines go first, so lists are laid out with the changes those made in this frame,
// and animators move after the layout. inTree keeps the animators of row templates at rest.
void Scene::advance(float dt) {
  if (shutDown_) return;
  timers_.advance(dt);
  coroutines_.advance(dt);
  // Lists lay their rows out afresh once a frame, so a row whose height changed moves the rest.
  for (ListContainer* l : lists_) l->relayout();
  // Advancing creates and destroys nothing, so the list stays as it is while it runs.
  for (Animator* a : animators_)
    if (inTree(a->object())) a->advance(dt);
}

// What is in retired_ stays alive until the end-of-frame coroutines have run, so code running
// earlier in the frame may still refer to it.
void Scene::endOfFrame() {
  if (!shutDown_) coroutines_.endOfFrame();
  retired_.clear();
}

void Scene::pause(bool paused) {
  for (auto& s : scripts_) s->onApplicationPause(paused);
}

void Scene::quit() {
  for (auto& s : scripts_) s->onApplicationQuit();
}

// The flag is set first, so a call made from within onDisable or onDestroy returns at once. All
// scripts get onDisable before any gets onDestroy, and both run while the objects still exist.
void Scene::shutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  for (auto& s : scripts_) s->onDisable();
  for (auto& s : scripts_) s->onDestroy();
  // Pending timers and coroutines go before the scripts and objects their callbacks may use, and
  // the device drops its references while those objects are still there.
  timers_.cancelAll();
  coroutines_.stopAll();
  device_->forgetObjectsOf(*this);
  // Scripts are destroyed before the objects, so a script's destructor never runs after the roots
  // are gone.
  scripts_.clear();
  retired_.clear();
  roots_.clear();
}

// ---------------------------------------------------------------------------------------------
// Building a scene from its file.

namespace {

// Turns scene lines into objects. It notes an error and carries on wherever it can, so one failed
// load lists many mistakes together; buildScene decides at the end whether the scene stands.
// buttons_ and inputs_ gather what still needs its handlers.
class Builder {
 public:
  Builder(Scene& scene, const SceneFile& file, const StyleSheet& styles)
      : scene_(scene), file_(file), styles_(styles) {}

  std::vector<std::string> errors;

  void error(const SceneLine& l, const std::string& message) {
    errors.push_back(scenePlace(file_, l) + ": " + message);
  }

  // Reads attributes of one line; reports the ones nobody asked for.
  class Attrs {
   public:
    // `style`: the style the line names; it gives the look attributes the line leaves out.
    Attrs(Builder& b, const SceneLine& l, const Style* style = nullptr) : b_(b), l_(l), style_(style) {}
    // Checks the line when the reader goes out of scope, so every attribute a kind understands
    // must be asked for before then, even one whose value is used elsewhere. A misspelt colr= is
    // found this way. One line needs one reader, as a second would report what the first had read.
    ~Attrs() {
      for (auto& [k, v] : l_.attributes)
        if (!used_.count(k)) b_.error(l_, "unknown attribute '" + k + "' on " + l_.kind + " " + l_.name);
    }
    // The line's own value wins over its style's, and a style is consulted only for keys that
    // styledAttribute accepts. Null means neither gives a value, and the readers below then leave
    // the caller's default as it was.
    const std::string* raw(const std::string& key) {
      used_.insert(key);
      auto it = l_.attributes.find(key);
      if (it != l_.attributes.end()) return &it->second;
      return style_ && styledAttribute(key) ? style_->find(key) : nullptr;
    }
    void text(const std::string& key, std::string& out) {
      if (auto* v = raw(key)) out = *v;
    }
    void flag(const std::string& key, bool& out) {
      if (auto* v = raw(key)) {
        if (*v == "true") out = true;
        else if (*v == "false") out = false;
        else b_.error(l_, key + " must be true or false, not '" + *v + "'");
      }
    }
    void number(const std::string& key, float& out) {
      if (auto* v = raw(key)) {
        auto nums = numbers(*v, 1, key);
        if (!nums.empty()) out = nums[0];
      }
    }
    // The whole value must be used up: 12px stops at p and is refused, and so is a number too
    // large for int. The old value stays in both cases.
    void integer(const std::string& key, int& out) {
      if (auto* v = raw(key)) {
        int n = 0;
        auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        if (ec != std::errc() || p != v->data() + v->size()) b_.error(l_, key + " must be a whole number");
        else out = n;
      }
    }
    void colour(const std::string& key, Colour& out) {
      if (auto* v = raw(key)) {
        if (auto c = Colour::parse(*v)) out = *c;
        else b_.error(l_, key + " must be #rrggbb or #rrggbbaa, not '" + *v + "'");
      }
    }
    // Appends to out and drops empty items, so a,,b gives a and b.
    void names(const std::string& key, std::vector<std::string>& out) {
      if (auto* v = raw(key)) {
        std::stringstream ss(*v);
        std::string item;
        while (std::getline(ss, item, ','))
          if (!item.empty()) out.push_back(item);
      }
    }
    // Returns exactly count values or none, after noting the error, so callers only test for
    // empty. rect=0,0,10 has three items where four are needed and gives none.
    std::vector<float> numbers(const std::string& v, size_t count, const std::string& key) {
      std::vector<float> out;
      std::stringstream ss(v);
      std::string item;
      while (std::getline(ss, item, ',')) {
        float f = 0;
        auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), f);
        // from_chars skips no blanks, so the second item of "1, 2" is refused for its leading
        // space. It does accept nan and inf, which is why isfinite is asked as well.
        if (ec != std::errc() || p != item.data() + item.size() || item.empty() || !std::isfinite(f)) {
          b_.error(l_, key + " has a value that is not a number: '" + item + "'");
          return {};
        }
        out.push_back(f);
      }
      if (out.size() != count) {
        b_.error(l_, key + " needs " + std::to_string(count) + " numbers separated by commas");
        return {};
      }
      return out;
    }
    void pair(const std::string& key, float& a, float& b) {
      if (auto* v = raw(key)) {
        auto n = numbers(*v, 2, key);
        if (!n.empty()) a = n[0], b = n[1];
      }
    }

   private:
    Builder& b_;
    const SceneLine& l_;
    const Style* style_;
    std::set<std::string> used_;
  };

  // Builds one line and, by recursion, everything under it. Only an unknown kind returns null,
  // which leaves its children unread; after any other error the object is still made, so the
  // errors further down are found as well.
  std::unique_ptr<SceneObject> object(const SceneLine& l, bool insideList) {
    static const std::pair<const char*, ObjectKind> kinds[] = {
        {"panel", ObjectKind::kPanel}, {"text", ObjectKind::kText},   {"button", ObjectKind::kButton},
        {"image", ObjectKind::kImage}, {"input", ObjectKind::kInput}, {"list", ObjectKind::kList},
        {"row", ObjectKind::kRow}};
    ObjectKind kind{};
    bool known = false;
    for (auto& [word, k] : kinds)
      if (l.kind == word) kind = k, known = true;
    if (!known) {
      error(l, "unknown kind '" + l.kind + "' (panel, text, button, image, input, list, row, animator, audio, state)");
      return nullptr;
    }
    if (l.name.empty()) error(l, l.kind + " needs a name");
    if (kind == ObjectKind::kRow && !insideList) error(l, "a row template belongs directly under a list");
    // One set serves the whole scene, row templates included, so a name inside one list's row
    // cannot be used again in another's. Rows themselves may repeat a name, but a row's name is
    // still recorded and a later object of another kind may not take it.
    if (!seen_.insert(l.name).second && kind != ObjectKind::kRow)
      error(l, "object name '" + l.name + "' is used twice in this scene");

    auto o = std::make_unique<SceneObject>(scene_, kind, l.name);
    if (auto it = l.attributes.find("style"); it != l.attributes.end()) {
      o->style = styles_.find(it->second);
      if (!o->style)
        error(l, "there is no style named '" + it->second + "'" +
                     (styles_.path().empty() ? " (the scenes have no theme.styles)" : " in " + styles_.path()));
    }
    {
      // The style must be known before this reader is made, since the reader falls back on it. The
      // enclosing block ends before the children are built, so this line's unknown attributes are
      // reported ahead of its children's errors.
      Attrs a(*this, l, o->style);
      // Read only to mark style as known; its value was taken from the line directly above.
      a.raw("style");
      if (auto* r = a.raw("rect")) {
        auto n = a.numbers(*r, 4, "rect");
        if (!n.empty()) o->rect = {n[0], n[1], n[2], n[3]};
      } else {
        error(l, l.kind + " " + l.name + " needs rect=x,y,w,h");
      }
      bool active = true;
      a.flag("active", active);
      o->setActive(active);
      a.text("tag", o->tag);
      a.flag("dialog", o->dialog);
      if (auto* v = a.raw("phases")) phases(l, *v, *o);

      // Shared by text objects and button labels. On a button, colour already means the
      // background, so the label's colour is read from labelcolour.
      auto textAttrs = [&](Text& t, const char* textKey) {
        a.text(textKey, t.string);
        a.colour(kind == ObjectKind::kButton ? "labelcolour" : "colour", t.colour);
        a.number("size", t.size);
        a.flag("wrap", t.wrap);
        if (auto* v = a.raw("align")) {
          if (*v == "left") t.align = Align::kLeft;
          else if (*v == "centre" || *v == "center") t.align = Align::kCentre;
          else if (*v == "right") t.align = Align::kRight;
          else error(l, "align must be left, centre or right");
        }
      };
      // The fallback is set before colour is read, so a panel, row or list without a colour is
      // fully transparent while an image without one is plain white.
      auto imageAttrs = [&](Image& img, Colour fallback) {
        img.colour = fallback;
        a.text("picture", img.picture);
        a.colour("colour", img.colour);
        a.flag("enabled", img.enabled);
      };
      switch (kind) {
        case ObjectKind::kPanel:
        case ObjectKind::kRow:
          imageAttrs(o->add<Image>(), Colour{0, 0, 0, 0});
          break;
        case ObjectKind::kImage:
          imageAttrs(o->add<Image>(), Colour{255, 255, 255, 255});
          break;
        case ObjectKind::kText:
          textAttrs(o->add<Text>(), "text");
          break;
        case ObjectKind::kButton: {
          auto& b = o->add<Button>();
          auto& img = o->add<Image>();
          // The defaults for background and label alignment are set before the attributes are
          // read, so the line or its style can override them.
          img.colour = Colour{60, 110, 200, 255};
          a.text("picture", img.picture);
          a.colour("colour", img.colour);
          auto& label = o->add<Text>();
          label.align = Align::kCentre;
          textAttrs(label, "label");
          // On a button, enabled switches the Button itself; on a panel, row, image or list it
          // switches the picture.
          a.flag("enabled", b.enabled);
          a.flag("interactable", b.interactable);
          a.names("onclick", b.handlerNames);
          a.names("keys", b.keys);
          // Handlers can't be looked up yet, because the scripts are bound after all objects are
          // built. The line is kept for the place in error messages.
          buttons_.push_back({&l, &b});
          break;
        }
        case ObjectKind::kInput: {
          auto& in = o->add<InputField>();
          a.text("text", in.text);
          a.text("placeholder", in.placeholder);
          a.integer("limit", in.characterLimit);
          a.names("onsubmit", in.submitHandlerNames);
          auto& t = o->add<Text>();
          t.colour = Colour{32, 32, 32, 255};  // dark on the field's white by default
          a.colour("textcolour", t.colour);
          a.number("size", t.size);
          t.wrap = false;
          auto& img = o->add<Image>();
          img.colour = Colour{255, 255, 255, 255};
          a.colour("colour", img.colour);
          inputs_.push_back({&l, &in});
          break;
        }
        case ObjectKind::kList: {
          auto& list = o->add<ListContainer>();
          a.number("spacing", list.spacing);
          imageAttrs(o->add<Image>(), Colour{0, 0, 0, 0});
          break;
        }
      }
    }

    for (auto& child : l.children) {
      if (child.kind == "animator") animator(child, *o);
      else if (child.kind == "audio") audio(child, *o);
      else if (child.kind == "state") error(child, "a state belongs under an animator");
      else if (child.kind == "row") {
        if (kind != ObjectKind::kList) {
          error(child, "a row template belongs directly under a list");
          continue;
        }
        // A counter rather than a flag, since a row may hold a list with a row of its own: after
        // the inner row is done, the outer one is still being built.
        ++inTemplate_;
        auto row = object(child, true);
        --inTemplate_;
        if (row) {
          // The template stays inactive and goes into the list's templates, not among its
          // children.
          row->setActive(false);
          o->get<ListContainer>()->templates.push_back(std::move(row));
        }
      } else if (auto c = object(child, false)) {
        o->addChild(std::move(c));
      }
    }
    return o;
  }

  // `phases=a,b`: the scene's phases the object shows in.
  void phases(const SceneLine& l, const std::string& value, SceneObject& o) {
    if (inTemplate_) {
      error(l, "a row template shows with its list; give the list its phases");
      return;
    }
    if (scene_.phases().empty()) {
      error(l, "phases= on an object of a scene whose scene line names no phases");
      return;
    }
    // With the scene's phases a,b,c, phases=b,c gives 2 | 4 = 6. Unlike the names reader, this one
    // keeps empty items, so b,,c is an error for the phase ''. An unknown name adds no bit.
    uint32_t mask = 0;
    std::stringstream ss(value);
    std::string item;
    while (std::getline(ss, item, ',')) {
      const uint32_t bit = scene_.phaseBitOf(item);
      if (!bit) error(l, "phase '" + item + "' is not one the scene line names");
      mask |= bit;
    }
    if (value.empty()) error(l, "phases= names no phase");
    o.setPhaseMask(mask);
  }

  void animator(const SceneLine& l, SceneObject& target) {
    if (target.get<Animator>()) error(l, "one animator per object");
    auto& an = target.add<Animator>();
    // Read into a local and applied last, because the default state has to be playing before the
    // animator is switched off.
    bool enabled = true;
    {
      Attrs a(*this, l);
      a.text("default", an.defaultState);
      a.flag("keepstate", an.keepStateOnDisable);
      a.flag("enabled", enabled);
    }
    for (auto& s : l.children) {
      if (s.kind != "state") {
        error(s, "only state lines go under an animator");
        continue;
      }
      AnimationState st;
      st.name = s.name;
      Attrs a(*this, s);
      a.number("length", st.length);
      a.flag("loop", st.loop);
      if (auto* v = a.raw("move")) {
        auto n = a.numbers(*v, 4, "move");
        if (!n.empty()) st.moveFrom = {n[0], n[1]}, st.moveTo = {n[2], n[3]};
      }
      a.pair("scale", st.scaleFrom, st.scaleTo);
      a.pair("fade", st.alphaFrom, st.alphaTo);
      if (st.name.empty()) error(s, "a state needs a name");
      if (!(st.length > 0)) error(s, "a state's length must be a positive number of seconds");
      // States are keyed by name, so a second state with the same name replaces the first.
      an.states[st.name] = st;
    }
    // Checked after all state lines are read, as the animator line names its default before the
    // states appear.
    if (!an.defaultState.empty() && !an.states.count(an.defaultState)) {
      error(l, "default state '" + an.defaultState + "' is not one of this animator's states");
      an.defaultState.clear();  // the load fails; until it does, nothing plays
    }
    if (!an.defaultState.empty()) an.play(an.defaultState);
    if (!enabled) {
      const bool keep = an.keepStateOnDisable;
      an.keepStateOnDisable = true;  // a disabled start keeps its default pose
      an.setEnabled(false);
      an.keepStateOnDisable = keep;
    }
  }

  void audio(const SceneLine& l, SceneObject& target) {
    if (target.get<AudioSource>()) error(l, "one audio source per object");
    auto& src = target.add<AudioSource>();
    Attrs a(*this, l);
    a.text("clip", src.clip);
    a.number("volume", src.volume);
    a.flag("loop", src.loop);
  }

  // Pairs a component with its line until the scripts are bound. The pointers are used only inside
  // buildScene, while the file and the objects both exist.
  struct ButtonRef {
    const SceneLine* line;
    Button* button;
  };
  struct InputRef {
    const SceneLine* line;
    InputField* input;
  };
  std::vector<ButtonRef> buttons_;
  std::vector<InputRef> inputs_;

 private:
  Scene& scene_;
  const SceneFile& file_;
  const StyleSheet& styles_;
  std::set<std::string> seen_;
  int inTemplate_ = 0;  // building a row template: its objects name no phases
};

}  // namespace

// Returns a scene whose scripts are bound but not yet woken or started, or throws SceneError with
// all the problems found. The steps depend on each other: phases before objects, objects before
// scripts, scripts before handlers.
std::unique_ptr<Scene> buildScene(Device& device, const SceneFile& file) {
  auto scene = std::make_unique<Scene>(device, file.header.name);
  Builder b(*scene, file, device.scenes().styles());
  std::vector<std::string> classNames;
  {
    Builder::Attrs a(b, file.header);
    a.names("scripts", classNames);
    // The scene's phases, one bit each; it starts in the first.
    std::vector<std::string> phases;
    // The phases must be in the scene before any object is built, because Builder looks up each
    // object's phases= there.
    a.names("phases", phases);
    for (auto& p : phases) {
      if (scene->phaseBitOf(p)) b.error(file.header, "phase '" + p + "' is named twice");
      else if (scene->phases_.size() == 32) b.error(file.header, "a scene has at most 32 phases");
      else scene->phases_.push_back(p);
    }
    // Bit 1 is the first name on the scene line.
    if (!scene->phases_.empty()) scene->phaseBit_ = 1;
  }
  for (auto& line : file.header.children) {
    // These kinds are parts of an object and have nothing to attach to at the top level.
    if (line.kind == "animator" || line.kind == "audio" || line.kind == "state" || line.kind == "row") {
      b.error(line, line.kind + " must sit under an object");
      continue;
    }
    if (auto o = b.object(line, false)) scene->roots_.push_back(std::move(o));
  }

  // Scripts, bound in the order the scene names them. A handler is found by its own name, or
  // as Script.handler when two scripts of the scene declare the same name.
  std::map<std::string, std::vector<Binder::Handler>> handlers;
  for (auto& cls : classNames) {
    // Scripts bind when the tree is complete, so bind() can look up any object. A class that is
    // not registered is noted and skipped, and its handlers are then reported as undeclared by the
    // buttons that call them.
    auto script = device.scripts().create(cls);
    if (!script) {
      b.error(file.header, "no script class named '" + cls + "' is registered");
      continue;
    }
    script->scene_ = scene.get();
    Binder binder(*scene, cls);
    script->bind(binder);
    for (auto& e : binder.errors()) b.errors.push_back(file.path + ": " + e);
    for (auto& [name, fn] : binder.handlers_) {
      // If Shop and Menu both declare close, the plain name close holds two entries and is refused
      // as ambiguous, while Shop.close and Menu.close hold one each and resolve.
      handlers[name].push_back(fn);
      handlers[cls + "." + name].push_back(fn);
    }
    for (auto& [event, take] : binder.events_) script->eventHandlers_.push_back({event, take});
    scene->scriptNames_.push_back(cls);
    scene->scripts_.push_back(std::move(script));
  }

  // Returns null after noting the error. The pointer leads into handlers, which no longer changes
  // from here on but ends with this function, so callers copy the function out.
  auto resolve = [&](const SceneLine& l, const std::string& owner,
                     const std::string& name) -> const Binder::Handler* {
    auto it = handlers.find(name);
    if (it == handlers.end()) {
      b.error(l, owner + " calls '" + name + "', which no script of this scene declares");
      return nullptr;
    }
    if (it->second.size() > 1) {
      b.error(l, owner + " calls '" + name + "', which several scripts declare; write Script." + name);
      return nullptr;
    }
    return &it->second.front();
  };
  // Buttons inside row templates are resolved too; the rows copied from them share the handlers.
  for (auto& ref : b.buttons_)
    for (auto& name : ref.button->handlerNames)
      if (auto* fn = resolve(*ref.line, "button " + ref.line->name, name)) {
        if (fn->withButton) {
          ref.button->handlers.push_back(fn->withButton);
        } else {
          // A button's handlers all take the Button, so one without a parameter is wrapped. The
          // function is captured by value because the button outlives the handlers map.
          auto plain = fn->plain;
          ref.button->handlers.push_back([plain](Button&) { plain(); });
        }
      }
  for (auto& ref : b.inputs_)
    for (auto& name : ref.input->submitHandlerNames)
      if (auto* fn = resolve(*ref.line, "input " + ref.line->name, name)) {
        // A submit has no button to pass on, so only a handler without a parameter will do here.
        if (fn->plain) ref.input->submitHandlers.push_back(fn->plain);
        else b.error(*ref.line, "input " + ref.line->name + " calls '" + name + "', which expects a button");
      }
  // Errors from the header, objects, scripts and handlers have all been gathered by now, so the
  // exception lists them in one text, one to a line.
  if (!b.errors.empty()) {
    std::string all = "scene '" + file.header.name + "' cannot load:";
    for (auto& e : b.errors) all += "\n  " + e;
    scene->shutDown_ = true;  // never ran: skip lifecycle calls
    throw SceneError(all);
  }
  return scene;
}

}  // namespace quorvalle::engine
