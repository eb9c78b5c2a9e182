// The style sheet: the look of the scenes declared once, in <assets>/scenes/theme.styles, and
// named by objects as `style=NAME`. It is plain data to the engine:
//
//   # a comment line
//   colour primary #2e86de          a palette colour, named
//   size label 40                   a step of the type scale (canvas units)
//   radius control 24               a corner radius, a spacing step, a shadow: named values
//   space step 8
//   shadow raised 0,6,14,#00000066
//   style primary colour=$primary labelcolour=$text radius=$control edge=8
//
// A value `$NAME` stands for the named value declared above it. A `style` line lists what an
// object naming it looks like. Of its keys the scene builder reads only the object's own look
// attributes — `colour`, `labelcolour`, `textcolour`, `size` — as defaults an object's own line
// overrides; every other key is kept for the front-end, which draws the shapes (corners, edges,
// shadows, gradients). The engine gives no key a meaning beyond that.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace quorvalle::engine {

struct Style {
  std::string name;
  std::map<std::string, std::string, std::less<>> values;  // `$` names already replaced

  // The value of a key, or null.
  const std::string* find(std::string_view key) const;
};

class StyleSheet {
 public:
  // Throws SceneError("path:line: message") on a malformed line, a `$` name not declared above,
  // a colour that is not #rrggbb[aa] or a size, radius or space that is not a number.
  static StyleSheet parse(std::string_view text, const std::string& path);
  // The sheet of a scenes folder: its theme.styles, or an empty sheet when it has none.
  static StyleSheet load(const std::filesystem::path& scenesDir);

  const Style* find(std::string_view name) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::map<std::string, std::string, std::less<>> values_;
  std::map<std::string, Style, std::less<>> styles_;
};

// The attributes of an object's line a style may give.
bool styledAttribute(std::string_view key);

}  // namespace quorvalle::engine
