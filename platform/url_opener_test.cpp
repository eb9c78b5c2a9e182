/*
 * Pins down how text is escaped for an address, which addresses may be opened, and how two openers
 * behave. Escaping and the address rule are run over tables of inputs, with the input printed on a
 * mismatch. The XdgUrlOpener test starts a real script in a temporary folder and compares the
 * argument it received with the address that was sent.
 */
#include "platform/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/testing/fake_url_opener.h"
#include "platform/testing/test_support.h"

namespace quorvalle {
namespace {

TEST(Escaping, DataKeepsOnlyUnreservedAndUriAlsoKeepsReserved) {
  struct Case {
    const char* text;
    const char* data;
    const char* uri;
  } cases[] = {
      {"Quorvalle Android Feedback", "Quorvalle%20Android%20Feedback", "Quorvalle%20Android%20Feedback"},
      {"Check out this app https://quorvalle.example.org/get?x=1&y=2",
       "Check%20out%20this%20app%20https%3A%2F%2Fquorvalle.example.org%2Fget%3Fx%3D1%26y%3D2",
       "Check%20out%20this%20app%20https://quorvalle.example.org/get?x=1&y=2"},
      {"A-Z_a.z~09", "A-Z_a.z~09", "A-Z_a.z~09"},
      {"100% [sure]#1!", "100%25%20%5Bsure%5D%231%21", "100%25%20[sure]#1!"},
      {"Zoë 🐨", "Zo%C3%AB%20%F0%9F%90%A8", "Zo%C3%AB%20%F0%9F%90%A8"},
      {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeDataString(c.text), c.data) << c.text;
    EXPECT_EQ(escapeUriString(c.text), c.uri) << c.text;
  }
}

TEST(IsOpenableUrl, OnlyWebMailAndTextMessageAddresses) {
  // The capitalised scheme shows that letter case does not matter there, and the sms: address
  // shows that a recipient may be left out.
  for (const char* ok : {"https://quorvalle.example.org/tips", "HTTPS://x.example.org",
                         "mailto:feedback@quorvalle.example.org?subject=Quorvalle%20Android%20Feedback",
                         "sms:?body=Check%20out%20this%20app"})
    EXPECT_TRUE(isOpenableUrl(ok)) << ok;
  for (const char* bad : {"http://x.example.org", "file:///etc/passwd", "javascript:alert(1)", "https://",
                          "https://x.example.org/a b", "https://x/\n", "-https://x", "", "tel:123"})
    EXPECT_FALSE(isOpenableUrl(bad)) << bad;
}

TEST(XdgUrlOpener, PassesTheAddressAsOneArgumentWithoutAShell) {
  testing::TempFolder folder;
  // A stand-in for xdg-open that writes down the argument it was given.
  const auto program = folder / "fake-xdg-open";
  const auto record = folder / "opened.txt";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << "'\n";
  // The opener executes the file directly, so the script needs its execute bit.
  chmod(program.c_str(), 0755);
  RecordingLog log;
  XdgUrlOpener opener(log, program.string());
  // Shell syntax in an address must reach the program as plain characters.
  const std::string address = "https://x.example.org/$(touch${IFS}" + (folder / "pwned").string() + ");`id`";
  ASSERT_TRUE(opener.open(address));
  // open() returns while the script may still be running, so the record can be read only after
  // this wait.
  EXPECT_TRUE(opener.waitForAll());
  std::ifstream in(record);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), address);
  EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));

  EXPECT_FALSE(opener.open("file:///etc/passwd"));
  XdgUrlOpener missing(log, (folder / "no-such-program").string());
  // A program that cannot be started makes open() itself return false, besides the logged error.
  EXPECT_FALSE(missing.open("https://x.example.org"));
  EXPECT_TRUE(log.contains("cannot start", LogLevel::kError));
}

TEST(FakeUrlOpener, RecordsAndRefusesOnDemand) {
  FakeUrlOpener opener;
  EXPECT_TRUE(opener.open("mailto:a@example.org"));
  opener.refuse(true);
  EXPECT_FALSE(opener.open("https://x.example.org"));
  // The address refused while refuse(true) held is not recorded.
  EXPECT_EQ(opener.opened(), std::vector<std::string>{"mailto:a@example.org"});
}

}  // namespace
}  // namespace quorvalle
