/*
 * Finds what lies under a canvas point by walking objects in drawing order and keeping the last
 * match, which is the topmost. Each lookup first asks for the top dialog and, if there is one,
 * walks only its subtree. Dialog order is worked out afresh from the shown stamps on each call, so
 * no state here can go stale when objects are shown or hidden. tapAt then climbs from the object
 * hit to the button that should take the tap.
 */
#include "engine/hit_test.h"

#include <algorithm>

#include "engine/device.h"

namespace quorvalle::engine {

namespace {

// The latest show on the path to the root counts: a dialog stamped 5 under a parent stamped 9, in
// a scene stamped 2, orders as 9.
uint64_t shownOrder(const SceneObject& o) {
  uint64_t order = o.scene().shownStamp();
  for (const SceneObject* a = &o; a; a = a->parent()) order = std::max(order, a->shownStamp());
  return order;
}

void collectDialogs(SceneObject& o, std::vector<SceneObject*>& out) {
  visitShown(o, [&](SceneObject& shown) {
    if (shown.dialog) out.push_back(&shown);
  });
}

// An object counts as inside itself, so the dialog's own object is reachable.
bool inside(const SceneObject& o, const SceneObject& ancestor) {
  for (const SceneObject* a = &o; a; a = a->parent())
    if (a == &ancestor) return true;
  return false;
}

bool takesTaps(const SceneObject& o) {
  // A disabled button counts too, so it stops the tap instead of letting it through to what lies
  // beneath.
  if (o.get<Button>() || o.get<InputField>()) return true;
  const Image* img = o.get<Image>();
  // An image with zero alpha and no picture lets taps through; one with a picture takes them
  // whatever its alpha.
  return img && img->enabled && (img->colour.a > 0 || !img->picture.empty());
}

// Lists clip their rows: a row scrolled out of the list's box cannot be tapped.
bool insideClips(const SceneObject& o, Point p) {
  // Starts at the parent, so a list is not clipped by its own box. With nested lists the point
  // must lie in each of them.
  for (const SceneObject* a = o.parent(); a; a = a->parent())
    if (a->get<ListContainer>() && !a->worldRect().contains(p)) return false;
  return true;
}

// Children are visited after their parent and overwrite hit, so the last match wins. A child
// reaching outside its parent's rectangle is still tested, since only lists clip.
template <class Pred>
void visit(SceneObject& o, Point p, SceneObject*& hit, const Pred& counts) {
  if (!o.activeSelf()) return;
  if (counts(o) && o.worldRect().contains(p) && insideClips(o, p)) hit = &o;
  if (auto* list = o.get<ListContainer>()) {
    // Rows outside the list's box cannot be reached: only the ones on screen are looked at.
    const auto rows = list->visibleRows();
    for (size_t i = rows.first; i < rows.last; ++i) visit(*o.children()[i], p, hit, counts);
    return;
  }
  for (auto& c : o.children()) visit(*c, p, hit, counts);
}

template <class Pred>
SceneObject* topmost(const SceneManager& scenes, Point p, const Pred& counts) {
  SceneObject* hit = nullptr;
  if (SceneObject* dialog = topDialog(scenes)) {
    // Modal: only the top dialog takes taps. Its ancestors are active, or it would not be shown.
    visit(*dialog, p, hit, counts);
    return hit;
  }
  for (auto& s : scenes.scenes())
    for (auto& r : s->roots()) visit(*r, p, hit, counts);
  return hit;
}

}  // namespace

std::vector<SceneObject*> shownDialogs(const SceneManager& scenes) {
  std::vector<SceneObject*> out;
  for (auto& s : scenes.scenes())
    for (auto& r : s->roots()) collectDialogs(*r, out);
  // The sort must be stable: two dialogs shown by activating a common parent can share its stamp,
  // and then the one drawn later stays on top.
  std::stable_sort(out.begin(), out.end(), [](const SceneObject* a, const SceneObject* b) {
    return shownOrder(*a) < shownOrder(*b);
  });
  return out;
}

SceneObject* topDialog(const SceneManager& scenes) {
  auto dialogs = shownDialogs(scenes);
  return dialogs.empty() ? nullptr : dialogs.back();
}

bool reachable(const SceneManager& scenes, const SceneObject& o) {
  const SceneObject* dialog = topDialog(scenes);
  return !dialog || inside(o, *dialog);
}

bool pressable(const SceneManager& scenes, const SceneObject& o) {
  const Button* b = o.get<Button>();
  return b && b->tappable() && reachable(scenes, o);
}

InputField* typingField(Device& device) {
  InputField* f = device.focusedField();
  if (!f || !f->object().activeInHierarchy() || !reachable(device.scenes(), f->object())) return nullptr;
  return f;
}

SceneObject* topmostAt(const SceneManager& scenes, Point p) {
  return topmost(scenes, p, takesTaps);
}

ListContainer* listAt(const SceneManager& scenes, Point p) {
  // Lists count here even without a picture, so a point on the empty part of a list still finds
  // it.
  auto tapOrList = [](const SceneObject& o) {
    return takesTaps(o) || o.get<ListContainer>() != nullptr;
  };
  for (SceneObject* o = topmost(scenes, p, tapOrList); o; o = o->parent())
    if (auto* list = o->get<ListContainer>()) return list;
  return nullptr;
}

TapResult tapAt(Device& device, Point p) {
  SceneObject* hit = topmostAt(device.scenes(), p);
  if (!hit) return TapResult::kNothing;
  for (SceneObject* o = hit; o; o = o->parent()) {
    if (auto* b = o->get<Button>()) {
      // The nearest button decides: if it is not tappable the climb ends, and a button further out
      // is not tried.
      if (!b->tappable()) return TapResult::kBlocked;
      b->click();
      return TapResult::kPressed;
    }
  }
  // Only the object hit is asked for a field, and only when no button encloses it; a picture lying
  // on a field therefore blocks the tap.
  if (auto* in = hit->get<InputField>()) {
    in->focus();
    return TapResult::kFocused;
  }
  return TapResult::kBlocked;
}

}  // namespace quorvalle::engine
