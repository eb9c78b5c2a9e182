/*
 * Checks the parser from both sides: the tree it builds from good text, and the message it throws
 * for bad text. Scenes are written inline, and testFragment stands in for the fragment loader, so
 * no files are read. The error tests run tables of cases and look for the expected words within
 * the message, which pins the reported file and line as well as the wording.
 */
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
  // ASSERT rather than EXPECT, because the lines below index into these children and must not run
  // when there are too few.
  ASSERT_EQ(f.header.children.size(), 2u);
  const auto& root = f.header.children[0];
  ASSERT_EQ(root.children.size(), 2u);
  // The scene text itself holds backslash escapes, doubled here for C++; the parser turns them
  // into plain quotes and a real newline.
  EXPECT_EQ(root.children[0].attributes.at("text"), "Say \"hi\"\nthere");
  // Comment lines count: the button follows two of them and is still reported at its line in the
  // text.
  EXPECT_EQ(root.children[1].line, 6);
  // The parser leaves a comma list as one string.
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
      // Reached only when the parse did not throw, so a malformed text that is accepted fails the
      // test.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Fragments of a test: "notice" (a panel with a child), "broken" (a bad second line),
// "nested" (an include of its own), "opened" (a quote left open).
std::optional<SceneFragment> testFragment(std::string_view name) {
  if (name == "notice") return SceneFragment{"# a shared notice\npanel notice rect=0,0,9,9\n  text noticeText\n", "common/notice.fragment"};
  if (name == "broken") return SceneFragment{"panel b\n  text t loose\n", "common/broken.fragment"};
  if (name == "nested") return SceneFragment{"panel n\ninclude common/notice\n", "common/nested.fragment"};
  if (name == "opened") return SceneFragment{"panel o text=\"open\n", "common/opened.fragment"};
  // Its top panel names phases of its own, for the case where the include line gives some too.
  if (name == "phased") return SceneFragment{"panel p phases=a\n", "common/phased.fragment"};
  return std::nullopt;
}

TEST(SceneFile, AnIncludedFragmentStandsWhereItIsIncludedAtItsIndentation) {
  const auto f = parseSceneFile(
      "scene s\n"
      "panel root\n"
      "  include common/notice\n"
      "  text after\n"
      "include common/notice\n",
      "s.scene", testFragment);
  // The include lines leave no node of their own: the top level holds root and the second notice.
  ASSERT_EQ(f.header.children.size(), 2u);
  const auto& root = f.header.children[0];
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].name, "notice");
  // The child has two spaces in the fragment and gains two from the include line, so it lands at
  // level 2, under notice.
  ASSERT_EQ(root.children[0].children.size(), 1u);
  EXPECT_EQ(root.children[0].children[0].name, "noticeText");
  EXPECT_EQ(root.children[1].name, "after");
  // The three lines of the fragment put in above do not shift the scene's own numbering.
  EXPECT_EQ(root.children[1].line, 4);
  EXPECT_EQ(scenePlace(f, root.children[0]), "common/notice.fragment:2 (included at s.scene:3)");
  EXPECT_EQ(scenePlace(f, root.children[1]), "s.scene:4");
  EXPECT_EQ(f.header.children[1].name, "notice");
}

TEST(SceneFile, AnIncludeLinesPhasesGoToTheFragmentsTopObjectsOnly) {
  const auto f = parseSceneFile(
      "scene s phases=a,b\n"
      "panel root\n"
      "  include common/notice phases=b\n"
      "include common/notice\n",
      "s.scene", testFragment);
  // The include line is indented here, yet notice still counts as a top object because it has no
  // indentation within its fragment.
  const auto& notice = f.header.children[0].children.at(0);
  EXPECT_EQ(notice.attributes.at("phases"), "b");
  EXPECT_FALSE(notice.children.at(0).attributes.count("phases"));  // its child shows with it
  EXPECT_FALSE(f.header.children[0].attributes.count("phases"));   // the line above is not the fragment's
  EXPECT_FALSE(f.header.children.at(1).attributes.count("phases"));  // the next include gives none
}

TEST(SceneFile, IncludesNameOnlySharedFragmentsAndTheirMistakesNameBothFiles) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"include ../menu", "s.scene:2: include names a shared fragment as common/NAME"},
      {"include common/../menu", "s.scene:2: include names a shared fragment as common/NAME"},
      {"include common/Notice", "s.scene:2: include names a shared fragment as common/NAME"},
      {"include /etc/passwd", "s.scene:2: include names a shared fragment as common/NAME"},
      {"include common/", "s.scene:2: include names a shared fragment as common/NAME"},
      {"include", "s.scene:2: include names a shared fragment as common/NAME"},
      {"include common/absent", "s.scene:2: there is no shared fragment named 'absent'"},
      {"include common/broken", "common/broken.fragment:2 (included at s.scene:2): expected key=value, found 'loose'"},
      {"include common/nested", "common/nested.fragment:2 (included at s.scene:2): a fragment includes no other fragment"},
      {"include common/opened", "common/opened.fragment:1: a quoted value is not closed (included at s.scene:2)"},
      {"  include common/notice", "common/notice.fragment:2 (included at s.scene:2): indented more than one step"},
      {"include common/notice active=false", "s.scene:2: an include line takes one phases=NAME,NAME and nothing else"},
      {"include common/notice phases=a phases=b", "s.scene:2: an include line takes one phases="},
      {"include common/phased phases=b", "common/phased.fragment:1 (included at s.scene:2): this fragment's top object names its own phases"},
  };
  // The expected places come in three shapes. A bad include line gives the scene's place alone, a
  // bad fragment line gives both places before the message, and a word-splitting error such as the
  // open quote has the include's place after the message.
  for (const auto& c : cases) {
    try {
      parseSceneFile(std::string("scene s\n") + c.line + "\n", "s.scene", testFragment);
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.line << ": " << e.what();
    }
  }
  // The same include parses in the tests above, so here it is the empty loader that makes it fail.
  EXPECT_THROW(parseSceneFile("scene s\ninclude common/notice\n", "s.scene"), SceneError);  // no loader
}

}  // namespace
}  // namespace quorvalle::engine
