#include "engine/scene_file.h"

namespace quorvalle::engine {

namespace {

[[noreturn]] void fail(const std::string& path, int line, const std::string& message) {
  throw SceneError(path + ":" + std::to_string(line) + ": " + message);
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// Splits one line (indentation removed) into tokens; a quoted token keeps its unescaped text.
}  // namespace

std::vector<std::string> splitWords(std::string_view s, const std::string& path, int line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    std::string token;
    while (i < s.size() && s[i] != ' ') {
      if (s[i] == '"') {
        ++i;
        bool closed = false;
        while (i < s.size()) {
          char c = s[i++];
          if (c == '"') {
            closed = true;
            break;
          }
          if (c == '\\') {
            if (i >= s.size()) fail(path, line, "a backslash ends the line");
            char e = s[i++];
            if (e == 'n') token += '\n';
            else if (e == '"' || e == '\\') token += e;
            else fail(path, line, std::string("unknown escape \\") + e);
          } else {
            token += c;
          }
        }
        if (!closed) fail(path, line, "a quoted value is not closed");
      } else {
        token += s[i++];
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

SceneFile parseSceneFile(std::string_view text, std::string path) {
  SceneFile file;
  file.path = path;
  // Stack of (indent, line) of open parents; the header sits at indent -1 for its children.
  std::vector<std::pair<int, SceneLine*>> stack;
  bool haveHeader = false;
  int lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') fail(path, lineNo, "carriage return in a scene file");
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
    size_t indent = 0;
    while (indent < raw.size() && raw[indent] == ' ') ++indent;
    if (raw.find('\t') != std::string_view::npos) fail(path, lineNo, "tabs are not allowed; indent with two spaces");
    if (indent == raw.size() || raw[indent] == '#') {
      if (end == text.size()) break;
      continue;
    }
    if (indent % 2) fail(path, lineNo, "indentation must be a multiple of two spaces");
    auto tokens = splitWords(raw.substr(indent), path, lineNo);
    SceneLine entry;
    entry.line = lineNo;
    entry.kind = tokens[0];
    size_t t = 1;
    if (t < tokens.size() && tokens[t].find('=') == std::string::npos) {
      entry.name = tokens[t++];
      for (char c : entry.name)
        if (!isNameChar(c)) fail(path, lineNo, "object name '" + entry.name + "' has a character other than letters, digits, _ - .");
    }
    for (; t < tokens.size(); ++t) {
      const auto eq = tokens[t].find('=');
      if (eq == std::string::npos || eq == 0) fail(path, lineNo, "expected key=value, found '" + tokens[t] + "'");
      auto key = tokens[t].substr(0, eq);
      if (entry.attributes.count(key)) fail(path, lineNo, "attribute '" + key + "' given twice");
      entry.attributes[key] = tokens[t].substr(eq + 1);
    }
    const int level = int(indent / 2);
    if (!haveHeader) {
      if (level != 0 || entry.kind != "scene" || entry.name.empty())
        fail(path, lineNo, "a scene file starts with 'scene NAME'");
      file.header = std::move(entry);
      haveHeader = true;
      stack.push_back({-1, &file.header});
    } else {
      if (entry.kind == "scene") fail(path, lineNo, "only one 'scene' line per file");
      while (!stack.empty() && stack.back().first >= level) stack.pop_back();
      if (stack.back().first != level - 1) fail(path, lineNo, "indented more than one step below its parent");
      auto& siblings = stack.back().second->children;
      siblings.push_back(std::move(entry));
      stack.push_back({level, &siblings.back()});
    }
    if (end == text.size()) break;
  }
  if (!haveHeader) fail(path, lineNo, "empty scene file");
  return file;
}

}  // namespace quorvalle::engine
