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
// Values are bare words or "quoted text" with \" \\ \n escapes. This file only parses; what the
// attributes mean is checked when the scene is built (scene.cpp), with the line number.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalle::engine {

struct SceneLine {
  int line = 0;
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

// Throws SceneError with "path:line: message" on malformed text.
SceneFile parseSceneFile(std::string_view text, std::string path);

// Splits a line into words the way scene files do: blanks separate, "quoted text" is one word
// with \" \\ \n escapes. Throws SceneError("path:line: ...") on an open quote or a bad escape.
std::vector<std::string> splitWords(std::string_view line, const std::string& path, int lineNo);

}  // namespace quorvalle::engine
