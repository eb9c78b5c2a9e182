/*
 * Turns a scene file's text into a tree of SceneLine nodes in two passes. The first replaces each
 * include line with its fragment's lines, giving one flat list whose entries remember their own
 * file, line number and added indentation. The second splits each entry into words, checks it and
 * hangs it under its parent by means of a stack of open ancestors, so scene lines and fragment
 * lines meet the same rules. Any mistake ends the parse at once with a SceneError.
 */
#include "engine/scene_file.h"

#include <algorithm>

namespace quorvalle::engine {

namespace {

[[noreturn]] void fail(const std::string& path, int line, const std::string& message) {
  throw SceneError(path + ":" + std::to_string(line) + ": " + message);
}

// For a place that already carries its line number, such as a fragment's with its include line.
[[noreturn]] void failAt(const std::string& place, const std::string& message) {
  throw SceneError(place + ": " + message);
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// Splits one line (indentation removed) into tokens; a quoted token keeps its unescaped text.
}  // namespace

// Quoted and bare stretches that touch form one word: text="a b" gives the single token text=a b,
// without the quotes.
std::vector<std::string> splitWords(std::string_view s, const std::string& path, int line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    // Blanks at the end of the line stop here; otherwise they would add an empty token.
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
            // Checked before the escaped character is read, which would lie past the end of the
            // view.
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

namespace {

// One line of the scene as written, after the includes are put in place: `place` is where a
// message points ("path:line", or the fragment's place and the include line's).
struct SourceLine {
  // A view into the caller's text or into an included fragment's text, so both must outlive the
  // list.
  std::string_view raw;
  int line = 0;
  std::string file;    // for splitWords' messages
  std::string place;   // empty for the scene file's own lines
  size_t extraIndent = 0;  // the include line's indentation, for a fragment's lines
  // A top line of a fragment: the phases its include line gives it (`phases=`), else null.
  const std::string* includePhases = nullptr;
};

bool validFragmentName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// A text that ends in a newline yields one more, empty line, and an empty text yields a single
// empty line. "a\n" gives "a" and "".
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    if (end == text.size()) break;
    pos = end + 1;
  }
  return lines;
}

}  // namespace

SceneFile parseSceneFile(std::string_view text, std::string path, const FragmentLoader& fragments) {
  SceneFile file;
  file.path = path;
  // The fragments' texts stay alive while their lines are parsed.
  std::vector<std::unique_ptr<SceneFragment>> included;
  std::vector<std::unique_ptr<std::string>> includePhases;
  std::vector<SourceLine> source;
  int lineNo = 0;
  for (std::string_view raw : splitLines(text)) {
    // Fragment lines do not advance this count, so scene lines after an include keep the numbers
    // they have in their own file.
    ++lineNo;
    size_t indent = 0;
    while (indent < raw.size() && raw[indent] == ' ') ++indent;
    const std::string_view rest = raw.substr(indent);
    if (!rest.starts_with("include ") && rest != "include") {
      source.push_back({raw, lineNo, path, {}, 0});
      continue;
    }
    // `include common/NAME [phases=a,b]`: the fragment's lines stand here, indented as this line
    // is; its top objects show in the phases named.
    const std::vector<std::string> words = splitWords(rest, path, lineNo);
    const std::string target = words.size() > 1 ? words[1] : std::string();
    // The prefix test comes first because substr(7), 7 being the length of "common/", throws on a
    // shorter target.
    if (!target.starts_with("common/") || !validFragmentName(std::string_view(target).substr(7)))
      fail(path, lineNo, "include names a shared fragment as common/NAME (lower-case letters, digits, _), not '" +
                             target + "'");
    const std::string* phases = nullptr;
    for (size_t w = 2; w < words.size(); ++w) {
      // A non-null phases means the line has already given them, so a second phases= is refused
      // too.
      if (!words[w].starts_with("phases=") || phases)
        fail(path, lineNo, "an include line takes one phases=NAME,NAME and nothing else, not '" + words[w] + "'");
      // Held by pointer because the source entries keep the string's address, which must not
      // change when this vector grows.
      includePhases.push_back(std::make_unique<std::string>(words[w].substr(7)));
      phases = includePhases.back().get();
    }
    const std::string name = target.substr(7);
    std::optional<SceneFragment> fragment = fragments ? fragments(name) : std::nullopt;
    if (!fragment) fail(path, lineNo, "there is no shared fragment named '" + name + "'");
    // Also held by pointer: the views taken below point into the text, and moving a short string
    // would leave them dangling.
    included.push_back(std::make_unique<SceneFragment>(std::move(*fragment)));
    const SceneFragment& f = *included.back();
    // The second pass looks for the start of this suffix in a line's place, so the two wordings
    // must stay in step.
    const std::string at = " (included at " + path + ":" + std::to_string(lineNo) + ")";
    int fragmentLine = 0;
    for (std::string_view fraw : splitLines(f.text)) {
      ++fragmentLine;
      size_t findent = 0;
      while (findent < fraw.size() && fraw[findent] == ' ') ++findent;
      if (fraw.substr(findent).starts_with("include"))
        failAt(f.path + ":" + std::to_string(fragmentLine) + at, "a fragment includes no other fragment");
      if (fraw.substr(findent).starts_with("scene ") && findent == 0)
        failAt(f.path + ":" + std::to_string(fragmentLine) + at, "a fragment has no 'scene' line");
      // Whether a line is a top line depends on its indentation inside the fragment, not on how
      // deep the include line stands.
      source.push_back({fraw, fragmentLine, f.path, f.path + ":" + std::to_string(fragmentLine) + at, indent,
                        findent == 0 ? phases : nullptr});
    }
  }

  // Stack of (indent, line) of open parents; the header sits at indent -1 for its children.
  std::vector<std::pair<int, SceneLine*>> stack;
  bool haveHeader = false;
  int lastLine = 0;
  for (const SourceLine& src : source) {
    std::string_view raw = src.raw;
    lastLine = src.line;
    const std::string where = src.place.empty() ? path + ":" + std::to_string(src.line) : src.place;
    auto failHere = [&](const std::string& message) { failAt(where, message); };
    // Tested before blank and comment lines are skipped, so a file with CRLF line ends is refused
    // at its first line.
    if (!raw.empty() && raw.back() == '\r') failHere("carriage return in a scene file");
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
    size_t indent = 0;
    while (indent < raw.size() && raw[indent] == ' ') ++indent;
    // This covers the whole line, so a tab inside a comment or a quoted value is refused as well.
    if (raw.find('\t') != std::string_view::npos) failHere("tabs are not allowed; indent with two spaces");
    if (indent == raw.size() || raw[indent] == '#') continue;
    if (indent % 2) failHere("indentation must be a multiple of two spaces");
    std::vector<std::string> tokens;
    try {
      tokens = splitWords(raw.substr(indent), src.file, src.line);
    } catch (const SceneError& e) {
      // splitWords knows just the file and line. That is complete for a scene line, while a
      // fragment's line still needs the include line's place added.
      if (src.place.empty()) throw;
      throw SceneError(std::string(e.what()) + where.substr(where.find(" (included")));
    }
    // Added after the even-indentation check, which therefore judges the fragment's line as
    // written. Two spaces under an include indented by two make 4, which is level 2.
    indent += src.extraIndent;
    SceneLine entry;
    entry.line = src.line;
    entry.place = src.place;
    entry.kind = tokens[0];
    size_t t = 1;
    // The name is optional: a second word with an equals sign is already the first attribute.
    if (t < tokens.size() && tokens[t].find('=') == std::string::npos) {
      entry.name = tokens[t++];
      for (char c : entry.name)
        if (!isNameChar(c)) failHere("object name '" + entry.name + "' has a character other than letters, digits, _ - .");
    }
    for (; t < tokens.size(); ++t) {
      // The first equals sign divides the word, so a value may hold more of them; a=b=c gives key
      // a and value b=c.
      const auto eq = tokens[t].find('=');
      if (eq == std::string::npos || eq == 0) failHere("expected key=value, found '" + tokens[t] + "'");
      auto key = tokens[t].substr(0, eq);
      // Without this test the assignment below would silently replace the earlier value.
      if (entry.attributes.count(key)) failHere("attribute '" + key + "' given twice");
      entry.attributes[key] = tokens[t].substr(eq + 1);
    }
    // Animator, audio and state lines are not objects, so they take no phases even at the top of a
    // fragment.
    if (src.includePhases && entry.kind != "animator" && entry.kind != "audio" && entry.kind != "state") {
      if (entry.attributes.count("phases"))
        failHere("this fragment's top object names its own phases; its include line gives them");
      entry.attributes["phases"] = *src.includePhases;
    }
    const int level = int(indent / 2);
    if (!haveHeader) {
      // A non-empty place marks a fragment's line, which can never serve as the header.
      if (level != 0 || entry.kind != "scene" || entry.name.empty() || !src.place.empty())
        failHere("a scene file starts with 'scene NAME'");
      file.header = std::move(entry);
      haveHeader = true;
      stack.push_back({-1, &file.header});
    } else {
      if (entry.kind == "scene") failHere("only one 'scene' line per file");
      while (!stack.empty() && stack.back().first >= level) stack.pop_back();
      // The loop above has closed everything at this level or deeper, and the header at -1 is
      // never popped. With levels -1 and 0 open, a line at level 1 fits, but one at level 2 finds
      // 0 where it needs 1 and fails.
      if (stack.back().first != level - 1) failHere("indented more than one step below its parent");
      auto& siblings = stack.back().second->children;
      siblings.push_back(std::move(entry));
      // This address stays good while it is on the stack: the vector it points into grows only
      // when a later sibling arrives, and by then this entry has been popped.
      stack.push_back({level, &siblings.back()});
    }
  }
  if (!haveHeader) fail(path, std::max(lastLine, lineNo), "empty scene file");
  return file;
}

std::string scenePlace(const SceneFile& file, const SceneLine& line) {
  return line.place.empty() ? file.path + ":" + std::to_string(line.line) : line.place;
}

}  // namespace quorvalle::engine
