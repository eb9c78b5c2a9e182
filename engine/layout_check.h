// Layout checks: what a screenshot may hide — two pressable buttons lying over each other (a tap
// reaches only the top one) and a text that does not fit its box even drawn smaller. Run by the
// scenario runner after each step when asked for. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace quorvalle::engine {

class SceneManager;
class TextMeasure;

// One line per problem, naming the objects as scene/object, e.g.
//   "buttons menu/Small and menu/Menu overlap"
//   "text menu/title does not fit its box 300x80 (needs 412x70 at size 36)".
// Texts are measured only with a `measure`; without one only buttons are checked.
std::vector<std::string> layoutProblems(const SceneManager& scenes, TextMeasure* measure);

}  // namespace quorvalle::engine
