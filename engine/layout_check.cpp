/*
 * Walks the active objects of the loaded scenes once, reporting texts that overflow as it goes and
 * gathering the buttons a tap could reach. The gathered buttons are then compared pair by pair, so
 * text problems come before overlap problems in the result. Buttons are compared by the part that
 * the lists around them leave in view, while a text is measured against its whole box.
 */
#include "engine/layout_check.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "engine/hit_test.h"
#include "engine/rich_text.h"
#include "engine/scene_manager.h"
#include "engine/text_measure.h"

namespace quorvalle::engine {

namespace {

std::string nameOf(const SceneObject& o) { return o.scene().name() + "/" + o.name(); }

std::string number(float v) { return std::to_string(int(std::lround(v))); }

// The part of an object's box on screen: lists clip their rows. Empty when scrolled out.
std::optional<Rect> shownRect(const SceneObject& o) {
  Rect r = o.worldRect();
  for (const SceneObject* a = o.parent(); a; a = a->parent()) {
    if (!a->get<ListContainer>()) continue;
    const Rect l = a->worldRect();
    const float x0 = std::max(r.x, l.x), y0 = std::max(r.y, l.y);
    const float x1 = std::min(r.x + r.w, l.x + l.w), y1 = std::min(r.y + r.h, l.y + l.h);
    // Touching edges count as out of view, so the width and height stored below are above zero.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    // A row at y 90 with height 40, in a list covering y 0 to 100, keeps y0 = 90 and y1 = min(130,
    // 100) = 100: a height of 10. A list further up then clips this smaller rectangle again.
    r = {x0, y0, x1 - x0, y1 - y0};
  }
  return r;
}

bool overlap(const Rect& a, const Rect& b) {
  constexpr float kTouch = 0.5f;  // buttons that only touch do not overlap
  // Negative when the two lie apart. Spans 0 to 100 and 100 to 180 share 0 and pass; 0 to 100 and
  // 98 to 180 share 2 and count, if the heights share enough too.
  const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > kTouch && h > kTouch;
}

bool isAncestor(const SceneObject& a, const SceneObject& of) {
  for (const SceneObject* p = of.parent(); p; p = p->parent())
    if (p == &a) return true;
  return false;
}

// Every active object, a list's rows included wherever it is scrolled: a row's text that does not
// fit is a fault before the player scrolls to it.
void visitActive(SceneObject& o, const std::function<void(SceneObject&)>& fn) {
  if (!o.activeSelf()) return;
  fn(o);
  for (auto& c : o.children()) visitActive(*c, fn);
}

}  // namespace

std::vector<std::string> layoutProblems(const SceneManager& scenes, TextMeasure* measure) {
  std::vector<std::string> problems;
  std::vector<std::pair<SceneObject*, Rect>> buttons;
  const SceneObject* dialog = topDialog(scenes);  // behind it no button can be pressed
  for (auto& s : scenes.scenes())
    for (auto& root : s->roots())
      visitActive(*root, [&](SceneObject& o) {
        auto shown = shownRect(o);
        if (!shown) return;
        if (o.get<Button>() && o.get<Button>()->tappable() && (!dialog || isAncestor(*dialog, o) || dialog == &o))
          buttons.emplace_back(&o, *shown);
        const Text* t = o.get<Text>();
        // Judged without mark-up, so a text holding nothing but colour tags is skipped as empty.
        if (!measure || !t || o.get<InputField>() || plainText(t->string).empty()) return;
        const Rect box = o.worldRect();
        const auto fit = measure->fit(*t, box.w, box.h);
        if (!fit.measured) {
          problems.push_back("text " + nameOf(o) + " cannot be measured: no font");
        } else if (!fit.fits) {
          problems.push_back("text " + nameOf(o) + " does not fit its box " + number(box.w) + "x" + number(box.h) +
                             " (needs " + number(fit.width) + "x" + number(fit.height) + " at size " +
                             number(fit.size) + ")");
        }
      });
  for (size_t i = 0; i < buttons.size(); ++i)
    for (size_t j = i + 1; j < buttons.size(); ++j) {
      auto& [a, ra] = buttons[i];
      auto& [b, rb] = buttons[j];
      if (isAncestor(*a, *b) || isAncestor(*b, *a)) continue;
      if (overlap(ra, rb)) problems.push_back("buttons " + nameOf(*a) + " and " + nameOf(*b) + " overlap");
    }
  return problems;
}

}  // namespace quorvalle::engine
