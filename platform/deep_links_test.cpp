/*
 * Exercises links from building and unwrapping, through the command line and delivery to
 * subscribers, to the hand-over between two starts of the game over a socket. The queue is drained
 * by hand, so a test can check what has happened before drain() and what only after it. Links go
 * in through receive(), directly or from a listener's callback, and come out in vectors or
 * counters that the handlers capture by reference. The last test covers the fake that stands in
 * for the real service elsewhere.
 */
#include "platform/deep_links.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/link_hand_over.h"
#include "platform/testing/fake_deep_links.h"
#include "platform/testing/test_support.h"

namespace quorvalle {
namespace {

// Every field is set, so a built link carries all its parameters. The marker is 21 characters
// long, which the offsets in the tests below depend on.
Config::Invitation invitationSettings() {
  Config::Invitation s;
  s.marker = "https://acceptinvite/";
  s.linkDomain = "https://quorvalle.example.org/link";
  s.androidPackage = "org.example.quorvalle";
  s.iosBundle = "org.example.quorvalle";
  s.appStoreId = "000000000";
  s.previewImage = "https://quorvalle.example.org/images/invite-preview.png";
  return s;
}

TEST(InvitationLink, WrapsTheMarkerAndKeyInALongLink) {
  // The "ë" is two bytes in UTF-8, C3 AB, and so becomes two escapes; the space becomes %20 rather
  // than a plus.
  EXPECT_EQ(buildInvitationLink(invitationSettings(), "Zoë Kai GB"),
            "https://quorvalle.example.org/link?link=https%3A%2F%2Facceptinvite%2FZo%C3%AB%20Kai%20GB"
            "&package=org.example.quorvalle&bundle=org.example.quorvalle&store=000000000"
            "&image=https%3A%2F%2Fquorvalle.example.org%2Fimages%2Finvite-preview.png");
  // Only the two required values are set: the optional parameters must vanish entirely, not appear
  // empty.
  Config::Invitation bare;
  bare.marker = "https://acceptinvite/";
  bare.linkDomain = "https://quorvalle.example.org/link";
  EXPECT_EQ(buildInvitationLink(bare, "AnnaGB"),
            "https://quorvalle.example.org/link?link=https%3A%2F%2Facceptinvite%2FAnnaGB");
  bare.linkDomain.reset();
  EXPECT_FALSE(buildInvitationLink(bare, "AnnaGB"));
}

TEST(ReceivedLink, UnwrapsOurLongLinksAndRefusesBadOnes) {
  const auto s = invitationSettings();
  const std::string sevenCharacterKey = "MargoGB";
  const auto received = acceptReceivedLink(s, *buildInvitationLink(s, sevenCharacterKey));
  ASSERT_TRUE(received);
  EXPECT_EQ(*received, "https://acceptinvite/MargoGB");
  // 21 characters of marker and 7 of key make 28.
  EXPECT_EQ(received->size(), 28u);  // the receiver reads the key from character 21 on
  EXPECT_EQ(received->substr(21), sevenCharacterKey);
  EXPECT_EQ(acceptReceivedLink(s, *buildInvitationLink(s, "Zoë Kai GB")), "https://acceptinvite/Zoë Kai GB");
  // A link of another domain comes through unchanged, with no unwrapping.
  EXPECT_EQ(acceptReceivedLink(s, "https://elsewhere.example.org/page"), "https://elsewhere.example.org/page");

  // In order: empty, one byte over the limit, a newline, DEL, a byte that cannot start UTF-8, an
  // escaped newline, bad hex digits, an escaped lead byte with nothing after it, and a long link
  // without a "link" parameter. The escaped cases pass the first check and fail only once
  // unescaped or searched.
  for (const std::string& bad : {std::string(""), std::string(kMaxLinkLength + 1, 'a'), std::string("https://a/\n"),
                                std::string("https://a/\x7f"), std::string("https://a/\xff"),
                                std::string("https://quorvalle.example.org/link?link=https%3A%2F%2Fx%0A"),
                                std::string("https://quorvalle.example.org/link?link=%zz"),
                                std::string("https://quorvalle.example.org/link?link=%C3"),
                                std::string("https://quorvalle.example.org/link?package=only")})
    EXPECT_FALSE(acceptReceivedLink(s, bad)) << bad;
}

TEST(OpenLinkArgument, FindsTheLinkInEitherForm) {
  const char* spaced[] = {"quorvalle", "--open-link", "https://x/y"};
  const char* joined[] = {"quorvalle", "--open-link=https://x/z"};
  // The option is the last argument, so there is no URL to take.
  const char* missing[] = {"quorvalle", "--open-link"};
  EXPECT_EQ(openLinkArgument(3, spaced), "https://x/y");
  EXPECT_EQ(openLinkArgument(2, joined), "https://x/z");
  EXPECT_FALSE(openLinkArgument(2, missing));
}

TEST(LocalDeepLinks, EveryLinkReachesEverySubscriptionOnceOnTheMainThread) {
  // Queue and log are declared before the links object, which keeps references to them, so they
  // are destroyed after it.
  MainThreadQueue queue;
  RecordingLog log;
  LocalDeepLinks links(queue, log, invitationSettings());
  std::vector<std::string> menu, component;
  // Both handlers write to one vector, which makes the order of delivery visible as well as the
  // count.
  Subscription first = links.subscribe([&](const std::string& l) { menu.push_back("first " + l); });
  Subscription second = links.subscribe([&](const std::string& l) { menu.push_back("second " + l); });
  Subscription other = links.subscribe([&](const std::string& l) { component.push_back(l); });
  EXPECT_TRUE(links.receive("https://acceptinvite/AnnaGB"));
  EXPECT_TRUE(menu.empty());  // nothing inside receive()
  queue.drain();
  EXPECT_EQ(menu, (std::vector<std::string>{"first https://acceptinvite/AnnaGB", "second https://acceptinvite/AnnaGB"}));
  EXPECT_EQ(component.size(), 1u);

  // One subscription ends by cancel(), the other by destroying the handle it was moved into; both
  // must stop delivery.
  second.cancel();
  { Subscription gone = std::move(other); }
  EXPECT_FALSE(links.receive("bad\nlink"));
  EXPECT_TRUE(links.receive("https://acceptinvite/BenUS"));
  queue.drain();
  EXPECT_EQ(menu.back(), "first https://acceptinvite/BenUS");
  // Two entries from the first link and one from the second, as only the first handler is left.
  EXPECT_EQ(menu.size(), 3u);
  EXPECT_EQ(component.size(), 1u);
  EXPECT_TRUE(log.contains("refused a received link", LogLevel::kWarning));
}

TEST(LocalDeepLinks, AReceivedLinkIsLoggedOnceByWhoeverHandlesIt) {
  // Every link was logged twice, once here on receipt and once by the handler that took it, so a
  // flood of handed-over links filled the log twice as fast.
  MainThreadQueue queue;
  RecordingLog log;
  LocalDeepLinks links(queue, log, invitationSettings());
  Subscription menu = links.subscribe([&](const std::string& l) { log.debug("received link " + l); });
  // Three equal links count as three deliveries; nothing merges duplicates.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(links.receive("https://acceptinvite/AnnaGB"));
  queue.drain();
  int lines = 0;
  // The comparison adds 1 for each line that holds the link and 0 otherwise.
  for (const auto& line : log.lines()) lines += line.text.find("acceptinvite/AnnaGB") != std::string::npos;
  EXPECT_EQ(lines, 3);
}

TEST(LocalDeepLinks, ALinkThatStartedTheGameWaitsForTheFirstSubscriber) {
  MainThreadQueue queue;
  RecordingLog log;
  LocalDeepLinks links(queue, log, invitationSettings());
  links.receive("https://acceptinvite/AnnaGB");  // from the command line, before the menu exists
  // Draining with no handler subscribed is what moves the link to the waiting list. Without it,
  // the link would still be queued and reach the handler by the ordinary path.
  queue.drain();
  std::vector<std::string> got;
  Subscription menu = links.subscribe([&](const std::string& l) { got.push_back(l); });
  // Waiting links are posted to the queue, so subscribe() itself never calls the handler.
  EXPECT_TRUE(got.empty());
  queue.drain();
  EXPECT_EQ(got, std::vector<std::string>{"https://acceptinvite/AnnaGB"});
  Subscription later = links.subscribe([&](const std::string& l) { got.push_back("later " + l); });
  queue.drain();
  EXPECT_EQ(got.size(), 1u);  // handed out once
}

TEST(LocalDeepLinks, AHandlerMayUnsubscribeDuringDelivery) {
  MainThreadQueue queue;
  RecordingLog log;
  LocalDeepLinks links(queue, log, invitationSettings());
  // Declared ahead of the first handler, which captures it by reference, and filled in before the
  // queue runs.
  Subscription second;
  int calls = 0;
  Subscription first = links.subscribe([&](const std::string&) {
    ++calls;
    // The second handler is removed before its turn: delivery looks each number up again, finds
    // this one gone and skips it.
    second.cancel();
    // The handler drops its own subscription while running; delivery holds a shared pointer to it,
    // so it stays alive until it returns.
    first.cancel();
  });
  second = links.subscribe([&](const std::string&) { ++calls; });
  links.receive("https://acceptinvite/AnnaGB");
  queue.drain();
  EXPECT_EQ(calls, 1);
}

TEST(LinkHandOver, ASecondStartHandsItsLinkToTheRunningGame) {
  testing::TempFolder dataFolder;
  MainThreadQueue firstQueue;
  RecordingLog firstLog;
  LocalDeepLinks firstLinks(firstQueue, firstLog, invitationSettings());
  std::vector<std::string> received;
  Subscription menu = firstLinks.subscribe([&](const std::string& l) { received.push_back(l); });
  // The listener's callback only checks and posts the link; the handler runs when this test drains
  // firstQueue.
  auto first = LinkListener::start(dataFolder.path(),
                                   [&](std::string_view l) { return firstLinks.receive(l); }, firstLog);
  ASSERT_EQ(first.outcome, LinkListener::Outcome::kListening) << first.error;

  // The second start on the same data folder finds the first running and hands its link over.
  RecordingLog secondLog;
  const std::string link = *buildInvitationLink(invitationSettings(), "BenUS");
  // The folder is what ties the two starts together: the same path makes this one find the first.
  auto second = LinkListener::start(dataFolder.path(), [](std::string_view) { return true; }, secondLog);
  EXPECT_EQ(second.outcome, LinkListener::Outcome::kAnotherGameRuns);
  EXPECT_FALSE(second.listener);
  ASSERT_TRUE(handLinkToRunningGame(dataFolder.path(), link, secondLog));
  // The running game posted the link before it answered, so it is waiting in its queue now.
  firstQueue.drain();
  EXPECT_EQ(received, std::vector<std::string>{"https://acceptinvite/BenUS"});
  // A control character makes the link unacceptable, so the hand-over reports failure.
  EXPECT_FALSE(handLinkToRunningGame(dataFolder.path(), "not\x01printable", secondLog));

  // Once the first game ends, the next start becomes the running game.
  first.listener.reset();
  EXPECT_FALSE(handLinkToRunningGame(dataFolder.path(), link, secondLog, std::chrono::milliseconds(0)));
  // Succeeds on the folder the first listener used, so ending a game leaves nothing behind that
  // blocks the next.
  auto third = LinkListener::start(dataFolder.path(), [](std::string_view) { return true; }, secondLog);
  EXPECT_EQ(third.outcome, LinkListener::Outcome::kListening) << third.error;
}

TEST(LinkHandOver, SilentConnectionsNeverHoldUpARealStart) {
  // Connections were served one at a time, each waited on for two seconds: three that sent
  // nothing made a real --open-link time out.
  testing::TempFolder dataFolder;
  MainThreadQueue queue;
  RecordingLog log;
  LocalDeepLinks links(queue, log, invitationSettings());
  std::vector<std::string> received;
  Subscription menu = links.subscribe([&](const std::string& l) { received.push_back(l); });
  auto running = LinkListener::start(dataFolder.path(), [&](std::string_view l) { return links.receive(l); }, log);
  ASSERT_EQ(running.outcome, LinkListener::Outcome::kListening) << running.error;

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dataFolder / "links.sock").string();
  // The extra byte copies the terminating zero of the path.
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  // More silent connections than the listener reads at once, too.
  std::vector<int> silent;
  // These connect and send nothing, and stay open while the real link is handed over.
  for (int i = 0; i < 40; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    silent.push_back(fd);
  }
  RecordingLog startLog;
  // Must succeed with all 40 silent connections made earlier and still open on this side.
  EXPECT_TRUE(handLinkToRunningGame(dataFolder.path(), *buildInvitationLink(invitationSettings(), "BenUS"), startLog));
  queue.drain();
  EXPECT_EQ(received, std::vector<std::string>{"https://acceptinvite/BenUS"});

  // Each silent connection is closed by the game rather than kept for ever.
  for (int fd : silent) {
    pollfd p{fd, POLLIN, 0};
    // Waits up to ten seconds per connection; a close by the other end also counts as readable.
    EXPECT_EQ(::poll(&p, 1, 10000), 1);
    char byte;
    // Zero bytes read means end of stream: the game closed the connection without sending
    // anything.
    EXPECT_EQ(::read(fd, &byte, 1), 0);
    ::close(fd);
  }
}

TEST(FakeDeepLinks, RecordsAndRefusesToBuild) {
  MainThreadQueue queue;
  FakeDeepLinks links(queue, invitationSettings());
  EXPECT_TRUE(links.invitationLink("AnnaGB"));
  links.refuseToBuild(true);
  EXPECT_FALSE(links.invitationLink("AnnaGB"));
  // The refused attempt is recorded too, so two calls give two entries.
  EXPECT_EQ(links.builtFor().size(), 2u);
  int got = 0;
  Subscription s = links.subscribe([&](const std::string&) { ++got; });
  // The fake also delivers through the queue, so the handler runs only at drain().
  links.receive("anything at all");
  queue.drain();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(links.subscriptions(), 1);
}

}  // namespace
}  // namespace quorvalle
