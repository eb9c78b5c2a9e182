// The scene file format: a human-editable text file under assets/scenes/, one object per line,
// children indented by two spaces under their parent.
//
//   # a comment line
//   scene letters scripts=letters,lobbyOverlay
//   panel board rect=0,0,1080,1920 colour=#102040
//     text Timer rect=40,40,300,80 text="30" size=60 align=centre colour=#ffffff
//     button submit rect=700,1700,340,140 label="Submit" picture=bluePlace onclick=submitClicked
//       animator default=idle keepstate=true
//         state pop length=0.3 scale=0.5,1
//     list Content rect=0,200,1080,1400 spacing=8
//       row rowTemplate rect=0,0,1080,90
//
// `animator`, `audio` and `state` lines are not objects: they attach to the line above them.
// `include common/NAME` puts the lines of the shared fragment NAME (a scene file's object lines
// without a `scene` line, assets/scenes/common/NAME.fragment) where it stands, indented as the
// include line is; a fragment includes no other. NAME is lower-case letters, digits and _, so an
// include never names a path of its own. Messages about a fragment's line give its place and the
// include line's. `include common/NAME phases=a,b` gives the fragment's top objects those phases
// (see Scene::phases), as if each of their lines said `phases=a,b`.
// Values are bare words or "quoted text" with \" \\ \n escapes. This file only parses; what the
// attributes mean is checked when the scene is built (scene.cpp), with the line number.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalle::engine {

struct SceneLine {
  int line = 0;
  std::string place;  // for a fragment's line: "fragment:line (included at scene:line)"; else empty
  std::string kind;
  std::string name;
  std::map<std::string, std::string, std::less<>> attributes;
  std::vector<SceneLine> children;
};

struct SceneFile {
  std::string path;  // for messages
  SceneLine header;  // the `scene` line; its children are the top-level objects
};

class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A shared fragment's text and its path (for messages).
struct SceneFragment {
  std::string text;
  std::string path;
};
// Finds the fragment of a valid NAME; nullopt when there is none.
using FragmentLoader = std::function<std::optional<SceneFragment>(std::string_view name)>;

// Throws SceneError with "path:line: message" on malformed text, or on an include the loader
// cannot resolve (no loader: every include fails).
SceneFile parseSceneFile(std::string_view text, std::string path, const FragmentLoader& fragments = {});

// Where a message about `line` of `file` points: "path:line", or the fragment's place.
std::string scenePlace(const SceneFile& file, const SceneLine& line);

// Splits a line into words the way scene files do: blanks separate, "quoted text" is one word
// with \" \\ \n escapes. Throws SceneError("path:line: ...") on an open quote or a bad escape.
std::vector<std::string> splitWords(std::string_view line, const std::string& path, int lineNo);

}  // namespace quorvalle::engine
