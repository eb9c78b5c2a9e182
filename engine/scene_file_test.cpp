#include "engine/scene_file.h"

#include <gtest/gtest.h>

namespace quorvalle::engine {
namespace {

TEST(SceneFile, ParsesNestingAttributesAndQuotedValues) {
  const auto f = parseSceneFile(
      "# comment\n"
      "scene menu scripts=menuScript\n"
      "panel root rect=0,0,10,10\n"
      "  text label rect=1,2,3,4 text=\"Say \\\"hi\\\"\\nthere\"\n"
      "    # an indented comment\n"
      "  button ok rect=0,0,1,1 onclick=a,b\n"
      "panel second rect=0,0,1,1\n",
      "menu.scene");
  EXPECT_EQ(f.header.name, "menu");
  ASSERT_EQ(f.header.children.size(), 2u);
  const auto& root = f.header.children[0];
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].attributes.at("text"), "Say \"hi\"\nthere");
  EXPECT_EQ(root.children[1].line, 6);
  EXPECT_EQ(root.children[1].attributes.at("onclick"), "a,b");
}

TEST(SceneFile, MalformedTextNamesTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"panel x rect=0,0,1,1\n", "x.scene:1: a scene file starts with 'scene NAME'"},
      {"scene s\n   panel p\n", "x.scene:2: indentation must be a multiple of two spaces"},
      {"scene s\npanel p\n    text t\n", "x.scene:3: indented more than one step below its parent"},
      {"scene s\npanel p text=\"open\n", "x.scene:2: a quoted value is not closed"},
      {"scene s\npanel p a=1 a=2\n", "x.scene:2: attribute 'a' given twice"},
      {"scene s\npanel p loose\n", "x.scene:2: expected key=value, found 'loose'"},
      {"scene s\npanel p\r\n", "x.scene:2: carriage return in a scene file"},
      {"scene s\npanel bad/name\n", "x.scene:2: object name 'bad/name'"},
      {"scene s\nscene t\n", "x.scene:2: only one 'scene' line per file"},
  };
  for (const auto& c : cases) {
    try {
      parseSceneFile(c.text, "x.scene");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace quorvalle::engine
