/*
 * Checks address escaping, address filtering and the hand-over to an outside program. The text
 * functions run over tables of inputs and expected results, with the input printed when a row
 * fails. The XdgUrlOpener tests write a small shell script into a temporary folder, start it in
 * place of xdg-open and judge the opener by what the script wrote or by its exit status. As open()
 * returns before the program ends, these tests wait or poll before they look at a result.
 */
#include "platform/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/testing/fake_url_opener.h"
#include "platform/testing/test_support.h"

namespace quorvalle {
namespace {

TEST(Escaping, DataKeepsOnlyUnreservedAndUriAlsoKeepsReserved) {
  // `data` is what escapeDataString() must give for `text`, `uri` what escapeUriString() must
  // give. Both work on UTF-8 bytes, so ë becomes two escapes (%C3%AB) and the koala four. Both
  // also escape '%' itself, so "100%" gives "100%25" and text that was escaped before is escaped
  // once more.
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
  // The scheme matches in either case, and an sms: address needs no recipient.
  for (const char* ok : {"https://quorvalle.example.org/tips", "HTTPS://x.example.org",
                         "mailto:feedback@quorvalle.example.org?subject=Quorvalle%20Android%20Feedback",
                         "sms:?body=Check%20out%20this%20app"})
    EXPECT_TRUE(isOpenableUrl(ok)) << ok;
  for (const char* bad : {"http://x.example.org", "file:///etc/passwd", "javascript:alert(1)", "https://",
                          "https://x.example.org/a b", "https://x/\n", "-https://x", "", "tel:123"})
    EXPECT_FALSE(isOpenableUrl(bad)) << bad;
}

TEST(AddressAsMessage, AWebAddressAsItIsAMessageUnescapedOnceAndAnythingOddAsTheAddress) {
  struct Case {
    // std::string rather than const char*, because one row is built at run time: "sms:?body=" and
    // 8200 letters make 8210 characters, over the limit of 8192. In the invitation row %253A must
    // come out as %3A; a second unescaping would turn it into ':' and change the link.
    std::string url, message;
  } cases[] = {
      {"https://quorvalle.example.org/tips", "https://quorvalle.example.org/tips"},
      // The invitation: its link stays as built (escaped inside), the message around it is read.
      {"sms:?body=Check%20out%20this%20app%20https%3A%2F%2Fx.example.org%2Flink%3Flink%3Dhttps%253A%252F%252Fa",
       "Check out this app https://x.example.org/link?link=https%3A%2F%2Fa"},
      {"SMS:+441234?BODY=Hi%21", "To: +441234\n\nHi!"},
      {"mailto:feedback@quorvalle.example.org?subject=Quorvalle%20Android%20Feedback",
       "To: feedback@quorvalle.example.org\nSubject: Quorvalle Android Feedback"},
      {"mailto:?subject=Join%20me&body=Zo%C3%AB%20says%0D%0Ahello%0Aagain", "Subject: Join me\n\nZoë says\nhello\nagain"},
      {"mailto:?body=1+1%3D2&cc=x%40y.org", "1+1=2"},  // '+' is no blank; other fields are not shown
      {"sms:", ""},
      {"sms:?body=", ""},
      {"sms:?", ""},
      {"sms:?&&body=a&", "a"},
      // Malformed escapes, control characters, broken UTF-8 and C1 controls: the address itself.
      {"sms:?body=100%", "sms:?body=100%"},
      {"sms:?body=%zz", "sms:?body=%zz"},
      {"sms:?body=%4", "sms:?body=%4"},
      {"sms:?body=bell%07", "sms:?body=bell%07"},
      {"sms:?body=tab%09", "sms:?body=tab%09"},
      {"sms:?body=%C3", "sms:?body=%C3"},
      {"sms:?body=%C2%9B31m", "sms:?body=%C2%9B31m"},
      {"mailto:%00@x.org", "mailto:%00@x.org"},
      // Mark-up stays text: the notice draws it literally.
      {"sms:?body=%3Ccolor%3Dred%3Ex%3C%2Fcolor%3E", "<color=red>x</color>"},
      // Refused addresses read as nothing.
      {"file:///etc/passwd", ""},
      {"https://x.example.org/a b", ""},
      {"sms:?body=" + std::string(8200, 'a'), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(addressAsMessage(c.url), c.message) << c.url;
}

TEST(UnescapeDataString, ReadsBackWhatEscapingWrote) {
  // The texts hold '%' themselves: "%2" is written as "%252" and must come back as "%2", not be
  // taken for a malformed escape.
  for (const char* text : {"", "Check out this app https://x.example.org/?a=1&b=%2", "Zoë 🐨 100%", "\n\t"})
    EXPECT_EQ(unescapeDataString(escapeDataString(text)), text) << text;
  EXPECT_EQ(unescapeDataString("%41%62c"), "Abc");
  // Malformed input gives nullopt, which differs from the empty string that empty input gives.
  EXPECT_EQ(unescapeDataString("%"), std::nullopt);
}

TEST(XdgUrlOpener, PassesTheAddressAsOneArgumentWithoutAShell) {
  testing::TempFolder folder;
  // A stand-in for xdg-open that writes down the argument it was given.
  const auto program = folder / "fake-xdg-open";
  const auto record = folder / "opened.txt";
  // The temporary stream closes at the end of this statement. The script must be complete and
  // closed before it is started, as Linux refuses to execute a file still open for writing.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << "'\n";
  chmod(program.c_str(), 0755);
  RecordingLog log;
  XdgUrlOpener opener(log, program.string());
  // Shell syntax in an address must reach the program as plain characters.
  const std::string address = "https://x.example.org/$(touch${IFS}" + (folder / "pwned").string() + ");`id`";
  ASSERT_TRUE(opener.open(address));
  // Without this wait the record could be read before the script has written it.
  EXPECT_TRUE(opener.waitForAll());
  std::ifstream in(record);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), address);
  // A shell that expanded the address would have run touch and made this file. ${IFS} takes the
  // place of a blank, which isOpenableUrl() would refuse.
  EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));

  EXPECT_FALSE(opener.open("file:///etc/passwd"));
  XdgUrlOpener missing(log, (folder / "no-such-program").string());
  // A program that cannot be started makes open() itself return false, unlike one that starts and
  // fails later.
  EXPECT_FALSE(missing.open("https://x.example.org"));
  EXPECT_TRUE(log.contains("cannot start", LogLevel::kError));
}

TEST(XdgUrlOpener, NotesEachAddressItsProgramCouldNotOpenOnce) {
  testing::TempFolder folder;
  // A stand-in for xdg-open that fails as it does with no program for the address (exit 3) for
  // text messages, and opens everything else.
  const auto program = folder / "fake-xdg-open";
  std::ofstream(program) << "#!/bin/sh\ncase \"$1\" in sms:*) exit 3;; esac\nexit 0\n";
  chmod(program.c_str(), 0755);
  RecordingLog log;
  XdgUrlOpener opener(log, program.string());
  ASSERT_TRUE(opener.open("https://x.example.org"));
  ASSERT_TRUE(opener.open("sms:?body=Hi"));
  std::vector<std::string> failed;
  // Polls for at most about 5 seconds (500 times 10 ms) and stops at the first failure reported.
  // The result must be kept at once, since the next call would not give the same address again.
  for (int i = 0; i < 500 && failed.empty(); ++i) {
    failed = opener.takeFailed();
    if (failed.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(failed, std::vector<std::string>{"sms:?body=Hi"});
  // takeFailed() has already reaped the failed sms: program, so its exit status 3 no longer counts
  // here.
  EXPECT_TRUE(opener.waitForAll());  // the other one opened
  EXPECT_TRUE(opener.takeFailed().empty());
  EXPECT_TRUE(log.contains("could not open the address (exit status 3)", LogLevel::kWarning));
}

TEST(FakeUrlOpener, RecordsAndRefusesOnDemand) {
  FakeUrlOpener opener;
  EXPECT_TRUE(opener.open("mailto:a@example.org"));
  opener.refuse(true);
  EXPECT_FALSE(opener.open("https://x.example.org"));
  // The refused address must not be among the recorded ones.
  EXPECT_EQ(opener.opened(), std::vector<std::string>{"mailto:a@example.org"});
}

}  // namespace
}  // namespace quorvalle
