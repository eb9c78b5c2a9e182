/*
 * Reads a theme text in one pass, line by line, into named values and named styles that are later
 * looked up by name. References are replaced by their text as each line is read, so a finished
 * sheet holds no `$` links and declarations must come before their use. The first bad line ends
 * the parse with a SceneError that gives path and line number.
 */
#include "engine/style_sheet.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/geometry.h"
#include "engine/scene_file.h"

namespace quorvalle::engine {

const std::string* Style::find(std::string_view key) const {
  auto it = values.find(key);
  return it == values.end() ? nullptr : &it->second;
}

bool styledAttribute(std::string_view key) {
  return key == "colour" || key == "labelcolour" || key == "textcolour" || key == "size";
}

namespace {

// The whole text must be one finite number: "12px" fails because characters are left over, "1e99"
// because it overflows a float, and "inf" because from_chars accepts it but isfinite does not.
bool isNumber(std::string_view v) {
  float f = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
  return !v.empty() && ec == std::errc() && p == v.data() + v.size() && std::isfinite(f);
}

}  // namespace

StyleSheet StyleSheet::parse(std::string_view text, const std::string& path) {
  StyleSheet sheet;
  sheet.path_ = path;
  int lineNo = 0;
  size_t pos = 0;
  // `<=` lets an empty text, or the end after a final newline, count as one last blank line: for
  // "a\n" the second round has pos 2 and size 2, finds nothing and breaks below.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    auto fail = [&](const std::string& message) {
      throw SceneError(path + ":" + std::to_string(lineNo) + ": " + message);
    };
    // Only a `#` that comes first after spaces makes a comment, so this test leaves a line with a
    // value like #102030 alone. Blank lines must be gone before words[0] is read.
    const size_t first = raw.find_first_not_of(' ');
    if (first == std::string_view::npos || raw[first] == '#') {
      if (end == text.size()) break;
      continue;
    }
    const std::vector<std::string> words = splitWords(raw, path, lineNo);
    // A `$NAME` is the value declared under that name above this line.
    auto resolve = [&](const std::string& v) -> std::string {
      // One lookup is enough because stored values are already resolved: after `colour ink
      // #102030`, the line `colour label $ink` stores #102030 under label. A chain therefore
      // cannot loop.
      if (!v.starts_with('$')) return v;
      auto it = sheet.values_.find(std::string_view(v).substr(1));
      if (it == sheet.values_.end()) fail("'" + v + "' names no value declared above it");
      return it->second;
    };
    const std::string& kind = words[0];
    if (words.size() < 2) fail("'" + kind + "' needs a name");
    const std::string& name = words[1];
    if (kind == "style") {
      if (sheet.styles_.count(name)) fail("style '" + name + "' is declared twice");
      Style style;
      style.name = name;
      for (size_t i = 2; i < words.size(); ++i) {
        const auto eq = words[i].find('=');
        // Splits at the first `=`, so a=b=c gives key a and value b=c; a word that starts with `=`
        // has no key and is refused.
        if (eq == std::string::npos || eq == 0) fail("expected key=value, found '" + words[i] + "'");
        const std::string key = words[i].substr(0, eq);
        if (style.values.count(key)) fail("'" + key + "' given twice");
        std::string value = resolve(words[i].substr(eq + 1));
        // Checked after resolving, since a `$` name does not carry its kind: a colour key that
        // refers to a size is caught here by its text.
        if (key.ends_with("colour") && !Colour::parse(value))
          fail(key + " must be #rrggbb or #rrggbbaa, not '" + value + "'");
        if (key == "size" && !isNumber(value)) fail("size must be a number, not '" + value + "'");
        style.values.emplace(key, std::move(value));
      }
      sheet.styles_.emplace(name, std::move(style));
    } else if (kind == "colour" || kind == "size" || kind == "radius" || kind == "space" ||
               kind == "shadow") {
      if (words.size() != 3) fail(kind + " " + name + " needs one value");
      // All five kinds share one set of names, so `size gap 4` followed by `space gap 8` is
      // refused.
      if (sheet.values_.count(name)) fail("'" + name + "' is declared twice");
      std::string value = resolve(words[2]);
      if (kind == "colour" && !Colour::parse(value))
        fail("colour " + name + " must be #rrggbb or #rrggbbaa, not '" + value + "'");
      if ((kind == "size" || kind == "radius" || kind == "space") && !isNumber(value))
        fail(kind + " " + name + " must be a number, not '" + value + "'");
      sheet.values_.emplace(name, std::move(value));
    } else {
      fail("unknown line '" + kind + "' (colour, size, radius, space, shadow, style)");
    }
    if (end == text.size()) break;
  }
  return sheet;
}

// A folder with no theme.styles gives an empty sheet, not an error; a file that exists but does
// not parse still throws.
StyleSheet StyleSheet::load(const std::filesystem::path& scenesDir) {
  const auto file = scenesDir / "theme.styles";
  if (!std::filesystem::is_regular_file(file)) return {};
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str(), file.string());
}

// Null for an unknown name; otherwise the pointer leads into this sheet and must not outlive it.
const Style* StyleSheet::find(std::string_view name) const {
  auto it = styles_.find(name);
  return it == styles_.end() ? nullptr : &it->second;
}

}  // namespace quorvalle::engine
