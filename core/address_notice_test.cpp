/*
 * Checks shownAddressMessage on plain strings, with no device or scene: first a table of messages
 * and their drawn forms, then the cut at the length limit.
 */
#include "core/address_notice.h"

#include <gtest/gtest.h>

namespace quorvalle::core {
namespace {

TEST(ShownAddressMessage, BreaksEndlessWordsCutsAtItsLimitAndShowsMarkUpAsTyped) {
  // Exactly kLongestShownWord letters, so a single further letter forces a break.
  const std::string forty(40, 'a');
  struct Case {
    std::string message, shown;
  } cases[] = {
      {"", ""},
      {"Check out this app https://quorvalle.example.org/get", "Check out this app https://quorvalle.example.org/get"},
      {forty, forty},
      {forty + "b", forty + "\nb"},
      {forty + forty + forty + "cc", forty + "\n" + forty + "\n" + forty + "\ncc"},
      // A blank or a line break starts a new word.
      {forty + " " + forty + "\n" + forty, forty + " " + forty + "\n" + forty},
      // Characters, not bytes, are counted.
      {std::string(20, 'a') + "ééééééééééééééééééééé", std::string(20, 'a') + "éééééééééééééééééééé\né"},
      {"<color=red>x</color>", "<lt>color=red>x<lt>/color>"},
  };
  for (const auto& c : cases) EXPECT_EQ(shownAddressMessage(c.message), c.shown) << c.message;
}

TEST(ShownAddressMessage, KeepsTheFirstCharactersOfATooLongMessage) {
  // Short words never reach the break, which leaves the cut after 600 characters as the only
  // change.
  std::string words;
  while (words.size() < 2000) words += "ab ";
  const std::string shown = shownAddressMessage(words);
  EXPECT_EQ(shown, words.substr(0, kShownMessageLimit) + "…");
  // These letters do gain line breaks, so only the ellipsis is looked for.
  EXPECT_EQ(shownAddressMessage(std::string(kShownMessageLimit, 'a')).find("…"), std::string::npos);
}

}  // namespace
}  // namespace quorvalle::core
