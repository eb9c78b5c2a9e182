/*
 * Checks JsonDocument on a sample dictionary reply and on broken or odd input. Lookups that lead
 * nowhere must give an empty text, and invalid JSON an empty optional, with no exception in either
 * case.
 */
#include "platform/json_reader.h"

#include <gtest/gtest.h>

namespace quorvalle {
namespace {

// The shape of the online dictionary's entries reply, trimmed to what the game reads.
constexpr const char* kEntry = R"({
  "results": [{
    "lexicalEntries": [{
      "entries": [{
        "grammaticalFeatures": [{"id": "proper", "type": "Properness"}],
        "senses": [{
          "definitions": ["a town in the hills"],
          "crossReferences": [{"id": "x", "type": "abbreviation of"}]
        }]
      }]
    }]
  }]
})";

TEST(JsonDocument, ReadsTextsAlongAPath) {
  auto doc = JsonDocument::parse(kEntry);
  ASSERT_TRUE(doc);
  // Names and indexes take turns because each list on the way holds objects: results is an array,
  // its element 0 an object, and so on down to definitions, whose element 0 is the text itself.
  EXPECT_EQ(doc->text({"results", 0, "lexicalEntries", 0, "entries", 0, "senses", 0, "definitions", 0}),
            "a town in the hills");
  EXPECT_EQ(doc->text({"results", 0, "lexicalEntries", 0, "entries", 0, "grammaticalFeatures", 0, "id"}), "proper");
  EXPECT_EQ(doc->text({"results", 0, "lexicalEntries", 0, "entries", 0, "senses", 0, "crossReferences", 0, "type"}),
            "abbreviation of");
}

TEST(JsonDocument, AnyMissingStepOrWrongKindReadsEmpty) {
  auto doc = JsonDocument::parse(kEntry);
  ASSERT_TRUE(doc);
  const std::string none;
  EXPECT_EQ(doc->text({"results", 1, "lexicalEntries"}), none);                 // index past the end
  EXPECT_EQ(doc->text({"results", -1}), none);                                  // negative index
  EXPECT_EQ(doc->text({"results", "lexicalEntries"}), none);                    // a name into an array
  // A plain 0 is an int, so it picks the index constructor and not the one for a const char*.
  EXPECT_EQ(doc->text({0}), none);                                              // an index into an object
  EXPECT_EQ(doc->text({"results", 0}), none);                                   // an object, not a text
  EXPECT_EQ(doc->text({"results", 0, "lexicalEntries", 0, "entries", 0, "senses", 0, "definitions", 0, "x"}),
            none);                                                              // a step into a text
  EXPECT_EQ(doc->text({"metadata", "provider"}), none);                         // absent member
  EXPECT_EQ(doc->text({}), none);                                               // the root object
}

TEST(JsonDocument, OddRepliesParseOrFailWithoutThrowing) {
  // Each fails in its own way: no input, not JSON, cut short, a trailing comma, a missing comma, a
  // byte that is not UTF-8, an incomplete word, and text after the end.
  for (const char* bad : {"", "<html>Service Unavailable</html>", "{\"a\":", "{\"a\": 1,}", "[1 2]",
                          "{\"a\": \"\xff\"}", "nul", "{\"a\":1} trailing"})
    EXPECT_FALSE(JsonDocument::parse(bad)) << bad;
  // An empty path reads the root, which gives a text only when the root is one.
  EXPECT_EQ(JsonDocument::parse("\"just text\"")->text({}), "just text");
  EXPECT_EQ(JsonDocument::parse("{\"results\": null}")->text({"results", 0}), "");
  EXPECT_EQ(JsonDocument::parse("{\"results\": 12}")->text({"results"}), "");
  // 100,000 arrays inside one another: a parser that called itself for each level could run out of
  // stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto nested = JsonDocument::parse(deep);
  ASSERT_TRUE(nested);
  // Three steps down there is still an array, so no text.
  EXPECT_EQ(nested->text({0, 0, 0}), "");
}

}  // namespace
}  // namespace quorvalle
