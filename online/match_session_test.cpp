// The match session between two (or three) game devices sharing one database: the random queue and
// its races, invitations by link, the set-up's roles, the game pick, the ways a match ends, and
// what each round writes to and hears from the match node. The protocol tests run on the embedded
// backend and on a Redis server (skipped unless QUORVALLE_TEST_REDIS names one); the random queue
// only on the embedded one: its two nodes are the same for every player, so tests running side by
// side on one server would pair each other's players.
#include "online/match_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "online/testing/online_test_device.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/tree_test_support.h"
#include "platform/url_opener.h"
#include "rounds/common/testing/recording_live_link.h"

namespace quorvalle::online {
namespace {

using online::testing::OnlineTestDevice;
using core::testing::TestDeviceOptions;
using rounds::LiveSignal;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The invitation link's marker: 21 characters holding "acceptinvite".
constexpr const char* kMarker = "qv://acceptinvite/in=";
static_assert(std::char_traits<char>::length(kMarker) == 21);

using DatabaseFactory =
    std::function<std::unique_ptr<TreeDatabase>(MainThreadQueue&, Log&, const Clock&)>;

struct Embedded {
  static bool available(std::string&) { return true; }
  static DatabaseFactory database() { return {}; }
  static std::string name(const std::string& readable) { return readable; }
};
struct Redis {
  static bool available(std::string& why) {
    return quorvalle::testing::redisTestServer(why).has_value();
  }
  static DatabaseFactory database() {
    std::string why;
    const auto server = quorvalle::testing::redisTestServer(why);
    return [server = *server](MainThreadQueue& queue, Log& log,
                              const Clock& clock) -> std::unique_ptr<TreeDatabase> {
      return std::make_unique<RedisTreeDatabase>(
          quorvalle::testing::redisTestOptions(server.endpoint, server.game), queue, log, clock);
    };
  }
  // Players of a test of their own, so tests sharing the server never meet.
  static std::string name(const std::string& readable) {
    return quorvalle::testing::uniqueKey(readable.substr(0, 2));
  }
};

// What the match session told the scenes (online/match_events.h) and no scene has taken yet;
// withdraw() stands for the scene that takes it.
bool raised(OnlineTestDevice& g, std::string_view event) {
  return g.device().events().pending(event);
}
void withdraw(OnlineTestDevice& g, std::string_view event) { g.device().events().withdraw(event); }

// What a live round heard from the match node, one line per call.
class HeardRound final : public rounds::LiveRoundListener {
 public:
  void opponentAnswered(const std::string& value) override { lines_.push_back("answer " + value); }
  void selectionArrived(const rounds::LiveSelection& s) override {
    std::string line = "selection ";
    if (s.wordIndex) line += "#" + std::to_string(*s.wordIndex);
    for (const auto& t : s.tiles) line += t + (s.game == Game::letters ? "" : " ");
    lines_.push_back(line);
  }
  void signalRaised(LiveSignal s) override {
    lines_.push_back(s == LiveSignal::playAgain   ? "playAgain"
                     : s == LiveSignal::nextRound ? "nextRound"
                                                  : "menu");
  }
  void chatArrived(const std::string& line) override { lines_.push_back("chat " + line); }
  std::vector<std::string> take() { return std::exchange(lines_, {}); }

 private:
  std::vector<std::string> lines_;
};

template <typename Backend>
class Players : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!Backend::available(why)) GTEST_SKIP() << why;
    base_ = quorvalle::testing::uniqueKey("online");
  }

  OnlineTestDevice& join(const std::string& readable, const std::string& region, bool chosenName = true) {
    TestDeviceOptions o;
    o.region = region;
    o.database = Backend::database();
    o.communityBase = base_;  // the boards' reads stay apart from other tests'
    o.config.invitation.marker = kMarker;
    o.config.invitation.linkDomain = "https://links.quorvalle.example/";
    auto g = std::make_unique<OnlineTestDevice>(o, store_);
    g->prefs->setString("displayname", chosenName ? Backend::name(readable) : "Anon");
    EXPECT_TRUE(g->boot());
    g->press("okLevelButton");
    players_.push_back(std::move(g));
    deliver();
    return *players_.back();
  }

  static MatchSession& session(OnlineTestDevice& g) { return g.device().get<MatchSession>(); }
  static std::string key(OnlineTestDevice& g) { return g.state().playerKey(); }

  // Every write landed and every event ran, on every device. No scene frame runs: the scenes'
  // own match steps are not the session's (the menu would take the match flags).
  void deliver() {
    for (int pass = 0; pass < 100; ++pass) {
      // Twice round: each device's writes have landed before the others settle, so every event
      // they raise is posted by then.
      for (int round = 0; round < 2; ++round)
        for (auto& g : players_)
          if (!g->device().get<TreeDatabase>().settle(quorvalle::testing::kPatience))
            ADD_FAILURE() << "no settle";
      size_t ran = 0;
      for (auto& g : players_) ran += g->device().mainThread().drain();
      if (ran == 0) return;
    }
    ADD_FAILURE() << "the devices kept talking";
  }

  // A value on the database as text ("(missing)" when absent, "{...}" for a node).
  std::string value(const std::string& path) {
    auto& g = *players_.front();
    std::optional<std::string> got;
    g.device().get<TreeDatabase>().reference(path).read([&](const ReadResult& r) {
      if (!r)
        got = "(failed)";
      else if (!r->exists())
        got = "(missing)";
      else if (r->hasChildren())
        got = "{" + std::to_string(r->childCount()) + "}";
      else
        got = r->text();
    });
    const auto until = std::chrono::steady_clock::now() + quorvalle::testing::kPatience;
    while (!got && std::chrono::steady_clock::now() < until) {
      deliver();
      if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got.value_or("(no answer)");
  }
  void write(const std::string& path, const std::string& text) {
    players_.front()->device().get<TreeDatabase>().reference(path).setValue(text);
    deliver();
  }

  // One player invites, the other opens the link: both are paired and set up in the menu's copy.
  void matchByInvitation(OnlineTestDevice& inviter, OnlineTestDevice& invitee) {
    ASSERT_TRUE(session(inviter).invite(InviteBy::textMessage));
    deliver();
    session(invitee).linkReceived(kMarker + key(inviter));
    deliver();
    ASSERT_TRUE(raised(inviter, kAcceptingMatch) && raised(invitee, kAcceptingMatch));
    withdraw(inviter, kAcceptingMatch);
    withdraw(invitee, kAcceptingMatch);
    ASSERT_EQ(session(inviter).setupMatch(SetupCopy::menu), Role::playerOne);
    ASSERT_EQ(session(invitee).setupMatch(SetupCopy::menu), Role::playerTwo);
    deliver();
  }

  std::string match(OnlineTestDevice& g) { return g.state().gameReference.value_or(""); }

  std::shared_ptr<EmbeddedTreeStore> store_ = std::make_shared<EmbeddedTreeStore>();
  std::vector<std::unique_ptr<OnlineTestDevice>> players_;
  std::string base_;
};

class BackendNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, Embedded> ? "Embedded" : "Redis";
  }
};
using Backends = ::testing::Types<Embedded, Redis>;

// ---- Invitations and the set-up (both backends) ----

template <typename B>
using Invitations = Players<B>;
TYPED_TEST_SUITE(Invitations, Backends, BackendNames);

TYPED_TEST(Invitations, AnAcceptedLinkPairsTheInviterAsPlayerOneAndSetsUpTheMatchNode) {
  OnlineTestDevice& alice = this->join("Alice", "GB");
  OnlineTestDevice& bobby = this->join("Bobby", "FR");
  const std::string a = this->key(alice), b = this->key(bobby);

  ASSERT_TRUE(this->session(alice).invite(InviteBy::textMessage));
  const std::string link = "https://links.quorvalle.example/?link=" + escapeDataString(kMarker + a);
  EXPECT_THAT(alice.urls->opened(),
              ElementsAre("sms:?body=" + escapeDataString("You have been invited by " +
                                                          *alice.state().displayname +
                                                          " to play a game of Quorvalle " + link)));
  // The e-mail too, both watched by one listener: the acceptance below is one pairing.
  ASSERT_TRUE(this->session(alice).invite(InviteBy::email));
  EXPECT_EQ(alice.urls->opened().back(),
            "mailto:?subject=Quorvalle%20Multiplayer%20Invite&body=" +
                escapeDataString("You have been invited by " + *alice.state().displayname +
                                 " to play a game of Quorvalle " + link));
  this->deliver();
  EXPECT_EQ(this->value("invitedGames" + a + "/player1"), a);

  this->session(bobby).linkReceived(kMarker + a);
  EXPECT_EQ(bobby.state().inviteeName, a);
  this->deliver();
  for (OnlineTestDevice* g : {&alice, &bobby}) {
    EXPECT_TRUE(raised(*g, kAcceptingMatch));
    EXPECT_EQ(g->state().playerOneName, a);
    EXPECT_EQ(g->state().playerTwoName, b);
    withdraw(*g, kAcceptingMatch);
  }
  EXPECT_EQ(this->match(bobby), a + b);
  EXPECT_EQ(this->value("invitedGames" + a + "/player2"), b);

  alice.state().yourGameScore = bobby.state().opponentGameScore = 7;
  EXPECT_EQ(this->session(bobby).setupMatch(SetupCopy::menu), Role::playerTwo);
  EXPECT_EQ(this->session(alice).setupMatch(SetupCopy::menu), Role::playerOne);
  this->deliver();
  const auto& sa = alice.state();
  const auto& sb = bobby.state();
  EXPECT_TRUE(sa.playerOne && sa.playingMultiplayer() && sb.playingMultiplayer());
  EXPECT_FALSE(sb.playerOne || raised(alice, kAcceptingMatch) || raised(bobby, kAcceptingMatch));
  EXPECT_EQ(sa.yourOpponent, b);
  EXPECT_EQ(sb.yourOpponent, a);
  EXPECT_EQ(this->match(alice), a + b);
  EXPECT_EQ(sa.yourGameScore + sb.opponentGameScore, 0);
  const std::string node = a + b + "/";
  EXPECT_EQ(this->value(node + "player1"), a);
  EXPECT_EQ(this->value(node + "player2"), b);
  EXPECT_EQ(this->value(node + "exitGame"), "No");
  EXPECT_EQ(this->value(node + "gamePicked"), "none");
  EXPECT_EQ(this->value("invitedGames" + a), "(missing)");  // player one's clean-up
  EXPECT_FALSE(raised(alice, kExitingGame) || raised(bobby, kExitingGame));
}

TYPED_TEST(Invitations, ALinkIsAnInvitationOnlyWithTheWordAndAKeyAfterTheMarker) {
  OnlineTestDevice& bobby = this->join("Bobby", "FR");
  for (const std::string link :
       {"https://quorvalle.example/somethingelse_AliceGB", "qv://acceptinvite/in"}) {
    this->session(bobby).linkReceived(link);
    this->deliver();
    EXPECT_FALSE(bobby.state().inviteeName) << link;
    EXPECT_FALSE(raised(bobby, kPlayerGone) || raised(bobby, kAcceptingMatch)) << link;
  }
  // A key that can't name a node: nothing is read or written, and nothing is raised.
  this->session(bobby).linkReceived(std::string(kMarker) + "Ali/ceGB");
  this->deliver();
  EXPECT_FALSE(raised(bobby, kAcceptingMatch) || raised(bobby, kPlayerGone));
}

TYPED_TEST(Invitations, WithoutANameThePromptComesFirstAndTheNameAcceptsTheInvitation) {
  OnlineTestDevice& alice = this->join("Alice", "GB");
  OnlineTestDevice& anon = this->join("Bobby", "FR", /*chosenName=*/false);
  ASSERT_TRUE(this->session(alice).invite(InviteBy::textMessage));
  this->deliver();
  this->session(anon).linkReceived(kMarker + this->key(alice));
  this->deliver();
  EXPECT_TRUE(raised(anon, kGettingDisplayName));
  EXPECT_FALSE(raised(anon, kAcceptingMatch) || raised(alice, kAcceptingMatch));

  anon.state().displayname = TypeParam::name("Bobby");
  this->session(anon).nameAccepted();
  this->deliver();
  EXPECT_TRUE(raised(anon, kAcceptingMatch) && raised(alice, kAcceptingMatch));
  EXPECT_EQ(alice.state().playerTwoName, this->key(anon));
}

TYPED_TEST(Invitations, AnInvitationThatIsGoneSaysSoAndALiveMatchIgnoresOne) {
  OnlineTestDevice& alice = this->join("Alice", "GB");
  OnlineTestDevice& bobby = this->join("Bobby", "FR");
  OnlineTestDevice& carol = this->join("Carol", "DE");
  this->session(bobby).linkReceived(kMarker + this->key(alice));  // never sent
  this->deliver();
  EXPECT_TRUE(raised(bobby, kPlayerGone));
  EXPECT_FALSE(raised(bobby, kAcceptingMatch));

  // Carol invites while Alice and Bobby play; Bobby's acceptance is dropped.
  withdraw(bobby, kPlayerGone);
  this->matchByInvitation(alice, bobby);
  ASSERT_TRUE(this->session(carol).invite(InviteBy::textMessage));
  this->deliver();
  this->session(bobby).linkReceived(kMarker + this->key(carol));
  this->deliver();
  EXPECT_FALSE(raised(bobby, kAcceptingMatch) || raised(bobby, kPlayerGone) ||
               raised(carol, kAcceptingMatch));
  EXPECT_EQ(this->value("invitedGames" + this->key(carol) + "/player2"), "(missing)");
}

// An invitation answered by a key that names no player paired the inviter into a match node that
// could not be written; a link naming no player's key raised "player has gone". Both are ignored
// and logged.
TYPED_TEST(Invitations, AnInvitationAnsweredOrNamedByNoPlayersKeyPairsNobody) {
  OnlineTestDevice& alice = this->join("Alice", "GB");
  OnlineTestDevice& bobby = this->join("Bobby", "FR");
  const std::string a = this->key(alice);
  ASSERT_TRUE(this->session(alice).invite(InviteBy::textMessage));
  this->deliver();
  this->write("invitedGames" + a + "/player2", "A/../B");
  EXPECT_FALSE(raised(alice, kAcceptingMatch));
  EXPECT_TRUE(alice.log->contains("no player's key", LogLevel::kWarning));

  for (const std::string& inviter : {std::string("AlexandrinaTheGreatGB"), std::string("Ali.ceGB"),
                                    std::string(800, 'A') + "GB"}) {
    this->session(bobby).linkReceived(kMarker + inviter);
    this->deliver();
    EXPECT_FALSE(bobby.state().inviteeName) << inviter.size();
    EXPECT_FALSE(raised(bobby, kAcceptingMatch) || raised(bobby, kPlayerGone)) << inviter.size();
  }
  EXPECT_TRUE(bobby.log->contains("names no player's key", LogLevel::kWarning));
}

// ---- The game pick and the end of a match (both backends) ----

template <typename B>
using MatchEnds = Players<B>;
TYPED_TEST_SUITE(MatchEnds, Backends, BackendNames);

TYPED_TEST(MatchEnds, TheExitSignalEndsTheMatchOnBothDevicesWithTheLeaverIncluded) {
  OnlineTestDevice& alice = this->join("Alice", "GB");
  OnlineTestDevice& bobby = this->join("Bobby", "FR");
  this->matchByInvitation(alice, bobby);
  alice.state().comboMatch = bobby.state().comboMatch = true;
  this->session(alice).exitMultiplayer();
  this->deliver();
  for (OnlineTestDevice* g : {&alice, &bobby}) {
    const auto& s = g->state();
    EXPECT_TRUE(raised(*g, kExitingGame));
    EXPECT_FALSE(s.playingMultiplayer() || s.playerOne || s.comboMatch ||
                 raised(*g, kAcceptingMatch));
  }
  EXPECT_EQ(this->value(this->match(alice) + "/exitGame"), "yes");  // the node stays

  // A later pick on the old node is nobody's business: player two's pick listener is gone.
  this->write(this->match(alice) + "/gamePicked", "numbers");
  bobby.driver().frames(1);
  EXPECT_THAT(bobby.device().scenes().loadedNames(), ElementsAre("menu"));
}

TYPED_TEST(MatchEnds, LeavingTheLobbyRemovesTheNodeAndTellsNobody) {
  OnlineTestDevice& alice = this->join("Alice", "GB");
  OnlineTestDevice& bobby = this->join("Bobby", "FR");
  this->matchByInvitation(alice, bobby);
  // The menu's form also frees the queue's pair (on a server that node is every test's).
  constexpr bool freePair = std::is_same_v<TypeParam, Embedded>;
  if (freePair) this->write("matchedGame/player1", "someone");
  this->session(bobby).exitLobby(freePair);
  this->deliver();
  EXPECT_EQ(this->value(this->match(alice)), "(missing)");
  if (freePair) {
    EXPECT_EQ(this->value("matchedGame/player1"), "(missing)");
  }
  EXPECT_FALSE(raised(alice, kExitingGame) || raised(bobby, kExitingGame));
  EXPECT_TRUE(alice.state().playingMultiplayer() && bobby.state().playingMultiplayer());
}

// Leaving waited for the database to hand the own exit signal back: a write it refused or lost
// held the player in the match, behind its modal panel, until restart. Each way of leaving ends
// the match on the leaver's device at once; the partner hears it as before.
TYPED_TEST(MatchEnds, EveryWayOfLeavingEndsTheMatchOnTheLeaversDeviceAtOnce) {
  using Leave = void (MatchSession::*)();
  for (const Leave leave : {&MatchSession::exitMultiplayer, &MatchSession::exitMultiplayerInLobby,
                            &MatchSession::leaveLiveMatch}) {
    this->players_.clear();
    OnlineTestDevice& alice = this->join("Alice", "GB");
    OnlineTestDevice& bobby = this->join("Bobby", "FR");
    this->matchByInvitation(alice, bobby);
    (this->session(alice).*leave)();
    EXPECT_TRUE(raised(alice, kExitingGame));
    EXPECT_FALSE(alice.state().playingMultiplayer() || alice.state().playerOne);
    this->deliver();
    EXPECT_TRUE(raised(bobby, kExitingGame));
  }
}

// Which scene quits decides what the partner is told and what is left behind.
TYPED_TEST(MatchEnds, QuittingFreesTheQueueAndTheInvitationAndSignalsFromTheMenuAndTheRounds) {
  struct Case {
    QuitStep step;
    bool invitationKept, partnerTold;
  };
  for (const Case c :
       {Case{QuitStep::menuOrRound, false, true}, Case{QuitStep::conundrum, true, true},
        Case{QuitStep::queueAndInvitationOnly, false, false}}) {
    this->players_.clear();
    OnlineTestDevice& alice = this->join("Alice", "GB");
    OnlineTestDevice& bobby = this->join("Bobby", "FR");
    this->matchByInvitation(alice, bobby);
    const std::string a = this->key(alice);
    // Alice has invited again meanwhile, and is still in the queue (the queue's node is every
    // test's on a server).
    constexpr bool queue = std::is_same_v<TypeParam, Embedded>;
    this->write("invitedGames" + a + "/player1", a);
    alice.state().inMatchQueue = queue;
    if (queue) this->write("waitingPlayers/player1", a);
    this->session(alice).quit(c.step);
    this->deliver();
    const int step = static_cast<int>(c.step);
    if (queue) {
      EXPECT_EQ(this->value("waitingPlayers/player1"), "(missing)") << step;
    }
    EXPECT_EQ(this->value("invitedGames" + a + "/player1"), c.invitationKept ? a : "(missing)")
        << step;
    EXPECT_EQ(this->value(this->match(alice)), c.partnerTold ? "(missing)" : "{4}") << step;
    EXPECT_EQ(raised(bobby, kExitingGame), c.partnerTold) << step;
    EXPECT_EQ(bobby.state().playingMultiplayer(), !c.partnerTold) << step;
  }
}

TYPED_TEST(MatchEnds, PlayerTwoSetUpOutsideTheMenuIsNotEndedByAnEarlierMatchsExit) {
  OnlineTestDevice& alice = this->join("Alice", "GB");
  OnlineTestDevice& bobby = this->join("Bobby", "FR");
  this->matchByInvitation(alice, bobby);
  this->session(bobby).exitMultiplayer();  // the first match ends; its node keeps "yes"
  this->deliver();
  withdraw(alice, kExitingGame);
  withdraw(bobby, kExitingGame);

  // The same two meet again: Bobby is set up first, in a board scene's copy.
  for (OnlineTestDevice* g : {&alice, &bobby}) {
    g->state().playerOneName = this->key(alice);
    g->state().playerTwoName = this->key(bobby);
  }
  EXPECT_EQ(this->session(bobby).setupMatch(SetupCopy::otherScene), Role::playerTwo);
  this->deliver();
  EXPECT_EQ(this->value(this->match(bobby) + "/exitGame"), "yes");  // player two wrote no "No"
  EXPECT_FALSE(raised(bobby, kExitingGame));
  EXPECT_TRUE(bobby.state().playingMultiplayer());
  EXPECT_EQ(this->session(alice).setupMatch(SetupCopy::otherScene), Role::playerOne);
  this->deliver();
  EXPECT_EQ(this->value(this->match(alice) + "/exitGame"), "No");
  this->session(alice).exitMultiplayerInLobby();
  this->deliver();
  EXPECT_TRUE(raised(alice, kExitingGame) && raised(bobby, kExitingGame));
}

// ---- The rounds on the match node (both backends) ----

template <typename B>
class LiveRounds : public Players<B> {
 protected:
  void SetUp() override {
    Players<B>::SetUp();
    if (this->IsSkipped()) return;
    one = &this->join("Alice", "GB");
    two = &this->join("Bobby", "FR");
    this->matchByInvitation(*one, *two);
    node = this->match(*one) + "/";
  }
  // Player one picks the game in the menu, then both rounds start.
  void start(Game game) {
    this->session(*one).gamePicked(game);
    this->deliver();
    this->session(*one).liveRoundStart(game, heardOne);
    this->session(*two).liveRoundStart(game, heardTwo);
    this->deliver();
  }
  MatchSession& p1() { return this->session(*one); }
  MatchSession& p2() { return this->session(*two); }

  OnlineTestDevice* one = nullptr;
  OnlineTestDevice* two = nullptr;
  std::string node;
  HeardRound heardOne, heardTwo;
};
TYPED_TEST_SUITE(LiveRounds, Backends, BackendNames);

// One round of each game: the start's writes, the selection, both answers, chat and play again.
TYPED_TEST(LiveRounds, EachGameCarriesTheSelectionTheAnswersAndPlayAgainOverItsOwnChildren) {
  struct Case {
    Game game;
    rounds::LiveSelection selection;
    const char* heardSelection;
    rounds::LiveAnswer answerOne, answerTwo;
    const char* opponentChildOfOne;  // the answer child player one listens to
    const char* heardAnswerOne;      // what player two hears of player one's answer
    const char* heardAnswerTwo;
  };
  const std::vector<std::string> numbers = {"100", "25", "3", "7", "1", "9", "512"};
  const std::vector<Case> cases = {
      {Game::letters,
       {Game::letters, {"Q", "U", "O", "R", "V", "A", "L", "L", "E"}, {}},
       "selection QUORVALLE",
       {Game::letters, "QUORVALLE", 0},
       {Game::letters, "No Word", 0},
       "wordSubmitted/playerTwoWord",
       "answer QUORVALLE",
       "answer No Word"},
      {Game::numbers,
       {Game::numbers, numbers, {}},
       "selection 100 25 3 7 1 9 512 ",
       {Game::numbers, "100+25*3 = 175 : 7", 0},
       {Game::numbers, "No Calculation", 0},
       "calcSubmitted/playerTwoCalc",
       "answer 100+25*3 = 175 : 7",
       "answer No Calculation"},
      {Game::conundrum,
       {Game::conundrum, {}, 4021},
       "selection #4021",
       {Game::conundrum, "", 10},
       {Game::conundrum, "", 0},
       "wordSubmitted/playerTwoWord",
       "answer 10",
       "answer 0"},
      {Game::wordMix,
       {Game::wordMix, {}, 17},
       "selection #17",
       {Game::wordMix, "", 0},
       {Game::wordMix, "", 10},
       "wordSubmitted/playerTwoWord",
       "answer 0",
       "answer 10"},
  };
  std::string chatLine;
  for (const Case& c : cases) {
    const std::string game(gameName(c.game));
    this->start(c.game);
    const std::string lastChat = chatLine;
    chatLine = "good luck at " + game;
    EXPECT_EQ(this->value(this->node + "playAgain/playAgain"), "No") << game;
    EXPECT_EQ(this->value(this->node + "menuPicked/menu"), "No") << game;
    EXPECT_EQ(this->value(this->node + c.opponentChildOfOne), "waiting for opponent...") << game;
    // The menu's "none" starts nothing; the last chat line of the game before comes back.
    EXPECT_THAT(this->heardOne.take(), IsEmpty()) << game;
    EXPECT_THAT(this->heardTwo.take(), c.game == Game::letters
                                           ? std::vector<std::string>{}
                                           : std::vector<std::string>{"chat " + lastChat})
        << game;

    this->p1().sendSelection(c.selection);
    this->deliver();
    EXPECT_THAT(this->heardTwo.take(), ElementsAre(c.heardSelection)) << game;
    this->p1().sendSelection(c.selection);  // the same again: no new round
    this->deliver();
    EXPECT_THAT(this->heardTwo.take(), IsEmpty()) << game;

    this->p2().sendAnswer(c.answerTwo);
    this->p1().sendAnswer(c.answerOne);
    this->p1().sendChat(chatLine);
    this->deliver();
    EXPECT_THAT(this->heardOne.take(), ElementsAre(c.heardAnswerTwo)) << game;
    EXPECT_THAT(this->heardTwo.take(), ElementsAre(c.heardAnswerOne, "chat " + chatLine)) << game;
    // Shown, each answer goes back to neutral, so the same answer next time is heard again.
    this->p1().answerShown(c.game);
    this->p2().answerShown(c.game);
    this->deliver();
    EXPECT_EQ(this->value(this->node + c.opponentChildOfOne), "waiting for opponent...") << game;

    this->p1().signal(c.game, LiveSignal::playAgain);
    this->deliver();
    EXPECT_THAT(this->heardTwo.take(), ElementsAre("playAgain")) << game;
    this->p2().signal(c.game, LiveSignal::playAgain);  // following: "No" back, heard by nobody
    this->p2().sendAnswer(c.answerTwo);
    this->deliver();
    EXPECT_EQ(this->value(this->node + "playAgain/playAgain"), "No") << game;
    EXPECT_THAT(this->heardOne.take(), ElementsAre(c.heardAnswerTwo)) << game;
    EXPECT_THAT(this->heardTwo.take(), IsEmpty()) << game;

    this->p1().signal(c.game, LiveSignal::menu);
    this->deliver();
    EXPECT_THAT(this->heardTwo.take(), ElementsAre("menu")) << game;
    this->p2().signal(c.game, LiveSignal::menu);
    this->deliver();
    EXPECT_EQ(this->value(this->node + "menuPicked/menu"), "No") << game;
    // Both rounds are done with the node: a late answer reaches nobody.
    this->p2().sendAnswer({c.game, "late", 3});
    this->deliver();
    EXPECT_THAT(this->heardOne.take(), IsEmpty()) << game;
    EXPECT_EQ(this->value(this->node + "gamePicked"),
              c.game == Game::conundrum ? "none" : "{1}")
        << game;
  }
}

TYPED_TEST(LiveRounds, PlayerOnesLettersListenerTakesZeroForNoAnswerAndChatCanBeSwitchedOff) {
  this->start(Game::letters);
  EXPECT_EQ(this->value(this->node + "nextRound/nextRound"), "No");
  this->write(this->node + "wordSubmitted/playerTwoWord", "0");
  EXPECT_THAT(this->heardOne.take(), IsEmpty());

  this->p2().switchChat(false);
  this->p1().sendChat("hello?");
  this->deliver();
  EXPECT_TRUE(this->two->state().chatOff);
  EXPECT_THAT(this->heardOne.take(), ElementsAre("chat player 2 has turned off chat"));
  EXPECT_THAT(this->heardTwo.take(), IsEmpty());
  this->p2().switchChat(true);  // the line sent meanwhile is shown at once
  this->deliver();
  EXPECT_THAT(this->heardTwo.take(), ElementsAre("chat hello?"));
  EXPECT_THAT(this->heardOne.take(), ElementsAre("chat player 2 has turned on chat"));
}

// Player two's letters round hung when player one chose the letters before player two's newly
// loaded scene listened: only a later change of the letters was heard. Every game's selection
// stored before player two's round listens starts it.
TYPED_TEST(LiveRounds, ASelectionWrittenBeforePlayerTwosRoundListensStartsIt) {
  for (const Game game : {Game::letters, Game::numbers, Game::conundrum}) {
    this->p1().gamePicked(game);
    this->deliver();
    this->p1().liveRoundStart(game, this->heardOne);
    this->p1().sendSelection(
        game == Game::letters
            ? rounds::LiveSelection{game, {"A", "B", "C", "D", "E", "F", "G", "H", "I"}, {}}
        : game == Game::numbers
            ? rounds::LiveSelection{game, {"1", "2", "3", "4", "5", "6", "200"}, {}}
            : rounds::LiveSelection{game, {}, 5});
    this->deliver();
    this->p2().liveRoundStart(game, this->heardTwo);
    this->deliver();
    EXPECT_EQ(this->heardTwo.take().size(), 1u) << gameName(game);
    this->p1().liveRoundEnd(game);
    this->p2().liveRoundEnd(game);
  }
}

TYPED_TEST(LiveRounds, LeavingFromARoundEndsTheMatchAndTheRoundsHearNoMore) {
  this->start(Game::numbers);
  this->p2().leaveLiveMatch();
  this->deliver();
  EXPECT_TRUE(raised(*this->one, kExitingGame) && raised(*this->two, kExitingGame));
  this->write(this->node + "calcSubmitted/playerTwoCalc", "1+1 = 2 : 0");
  this->write(this->node + "chat/player1", "bye");
  EXPECT_THAT(this->heardOne.take(), IsEmpty());
  EXPECT_THAT(this->heardTwo.take(), IsEmpty());
}

// A live combo: letters, letters, numbers, word mix, ... Each next round is player one's "yes"
// followed by player two's "No"; the scene changes reset what the next scene must not hear again.
TYPED_TEST(LiveRounds, ComboHandOversSignalTheNextRoundAndStartTheNextSceneClean) {
  auto& s1 = this->one->state();
  auto& s2 = this->two->state();
  s1.comboMatch = s2.comboMatch = true;
  // An index of an earlier game is still stored.
  this->write(this->node + "randomNumberSelection/conundrum", "12");
  this->start(Game::letters);

  // Letters to letters: the same scene, the letters listener stays.
  s1.comboRound = s2.comboRound = 1;
  this->p1().signal(Game::letters, LiveSignal::nextRound);
  this->deliver();
  EXPECT_THAT(this->heardTwo.take(), ElementsAre("nextRound"));
  this->p2().signal(Game::letters, LiveSignal::nextRound);
  this->p1().sendSelection({Game::letters, {"A", "B", "C", "D", "E", "F", "G", "H", "I"}, {}});
  this->deliver();
  EXPECT_EQ(this->value(this->node + "nextRound/nextRound"), "No");
  EXPECT_THAT(this->heardTwo.take(), ElementsAre("selection ABCDEFGHI"));

  // Letters to numbers, then numbers to word mix.
  s1.comboRound = s2.comboRound = 2;
  this->p1().signal(Game::letters, LiveSignal::nextRound);
  this->deliver();
  EXPECT_THAT(this->heardTwo.take(), ElementsAre("nextRound"));
  this->p2().signal(Game::letters, LiveSignal::nextRound);
  this->p1().liveRoundEnd(Game::letters);
  this->p2().liveRoundEnd(Game::letters);
  this->p1().liveRoundStart(Game::numbers, this->heardOne);
  this->p2().liveRoundStart(Game::numbers, this->heardTwo);
  this->deliver();
  EXPECT_EQ(this->value(this->node + "selectedNumbers"), "(missing)");
  this->p1().sendSelection({Game::numbers, {"1", "2", "3", "4", "5", "6", "200"}, {}});
  this->deliver();
  EXPECT_THAT(this->heardTwo.take(), ElementsAre("selection 1 2 3 4 5 6 200 "));

  s1.comboRound = s2.comboRound = 3;
  this->p1().signal(Game::numbers, LiveSignal::nextRound);
  this->deliver();
  EXPECT_THAT(this->heardTwo.take(), ElementsAre("nextRound"));
  this->p2().signal(Game::numbers, LiveSignal::nextRound);
  this->p1().liveRoundEnd(Game::numbers);
  this->p2().liveRoundEnd(Game::numbers);
  this->deliver();
  EXPECT_EQ(this->value(this->node + "selectedNumbers/numbers"), "none");
  EXPECT_EQ(this->value(this->node + "randomNumberSelection/conundrum"), "none");
  // Player two's word mix starts only from player one's new index, not from the old "12".
  this->p2().liveRoundStart(Game::wordMix, this->heardTwo);
  this->deliver();
  EXPECT_THAT(this->heardTwo.take(), IsEmpty());
  this->p1().liveRoundStart(Game::wordMix, this->heardOne);
  this->p1().sendSelection({Game::wordMix, {}, 3});
  this->deliver();
  EXPECT_THAT(this->heardTwo.take(), ElementsAre("selection #3"));

  // The conundrum is the last round: it has no next round to follow.
  this->p1().liveRoundEnd(Game::wordMix);
  this->p2().liveRoundEnd(Game::wordMix);
  this->p1().liveRoundStart(Game::conundrum, this->heardOne);
  this->p2().liveRoundStart(Game::conundrum, this->heardTwo);
  this->deliver();
  this->heardTwo.take();
  this->write(this->node + "nextRound/nextRound", "yes");
  EXPECT_THAT(this->heardTwo.take(), IsEmpty());
}

// Player two's letters round hung in a combo: after a word mix when player one chose the letters
// before player two's letters scene listened, and after a letters round when player one's letters
// were the last round's again (no change, so nothing was heard).
TYPED_TEST(LiveRounds, AComboStartsPlayerTwosLettersRoundWheneverPlayerOneChoseTheLetters) {
  auto& s1 = this->one->state();
  auto& s2 = this->two->state();
  s1.comboMatch = s2.comboMatch = true;
  const rounds::LiveSelection letters{Game::letters, {"A", "B", "C", "D", "E", "F", "G", "H", "I"},
                                      {}};
  auto nextRound = [&](Game from, int round) {
    s1.comboRound = s2.comboRound = round;
    this->p1().signal(from, LiveSignal::nextRound);
    this->deliver();
    EXPECT_THAT(this->heardTwo.take(), ElementsAre("nextRound")) << round;
    this->p2().signal(from, LiveSignal::nextRound);
  };
  this->start(Game::letters);
  this->p1().sendSelection(letters);
  this->deliver();
  EXPECT_THAT(this->heardTwo.take(), ElementsAre("selection ABCDEFGHI"));

  // Round 2 in the same scene, with the same letters.
  nextRound(Game::letters, 1);
  this->p1().sendSelection(letters);
  this->deliver();
  EXPECT_THAT(this->heardTwo.take(), ElementsAre("selection ABCDEFGHI"));

  // From the word mix of round 4 to the letters of round 5, player one first.
  for (MatchSession* p : {&this->p1(), &this->p2()}) p->liveRoundEnd(Game::letters);
  this->p1().liveRoundStart(Game::wordMix, this->heardOne);
  this->p2().liveRoundStart(Game::wordMix, this->heardTwo);
  this->deliver();
  nextRound(Game::wordMix, 4);
  for (MatchSession* p : {&this->p1(), &this->p2()}) p->liveRoundEnd(Game::wordMix);
  this->p1().liveRoundStart(Game::letters, this->heardOne);
  this->p1().sendSelection(letters);
  this->deliver();
  this->p2().liveRoundStart(Game::letters, this->heardTwo);
  this->deliver();
  EXPECT_THAT(this->heardTwo.take(), ElementsAre("selection ABCDEFGHI"));
}

// ---- The game pick through the menu's buttons (embedded) ----

using MenuPick = Players<Embedded>;

TEST_F(MenuPick, PlayerOnesGameButtonsWriteThePickAndResetTheSelectionPlayerTwosWriteNothing) {
  OnlineTestDevice& alice = join("Alice", "GB");
  OnlineTestDevice& bobby = join("Bobby", "FR");
  matchByInvitation(alice, bobby);
  const std::string node = match(alice) + "/";
  write(node + "letterSelection/letters", "ABCDEFGHI");
  write(node + "selectedNumbers/numbers/0", "25");

  bobby.press("lettersButton");  // player two's press writes nothing
  alice.press("numbersButton");
  deliver();
  EXPECT_EQ(value(node + "gamePicked"), "numbers");
  EXPECT_EQ(value(node + "selectedNumbers"), "none");
  EXPECT_EQ(value(node + "letterSelection/letters"), "ABCDEFGHI");
}

TEST_F(MenuPick, PlayerTwoFollowsTheComboIntoTheLettersSceneOnce) {
  OnlineTestDevice& alice = join("Alice", "GB");
  OnlineTestDevice& bobby = join("Bobby", "FR");
  matchByInvitation(alice, bobby);
  bobby.state().comboRound = 4;
  bobby.state().yourComboScore = bobby.state().deviceComboScore = 30;

  // Not a game: player two keeps waiting, still listening.
  write(match(alice) + "/gamePicked", "chess");
  bobby.driver().frames(2);
  EXPECT_THAT(bobby.device().scenes().loadedNames(), ElementsAre("menu"));

  write(match(alice) + "/gamePicked", "combo");
  bobby.driver().frames(2);
  const auto& s = bobby.state();
  EXPECT_TRUE(s.comboMatch);
  EXPECT_EQ(s.comboRound, 0);
  EXPECT_EQ(s.yourComboScore + s.deviceComboScore, 0);
  EXPECT_THAT(bobby.device().scenes().loadedNames(), ElementsAre("letters"));
  EXPECT_EQ(bobby.live->count("liveRoundStart letters"), 1);

  // The "letters" that follows "combo" is not acted on again.
  session(alice).gamePicked(Game::letters);
  deliver();
  bobby.driver().frames(2);
  EXPECT_EQ(bobby.live->count("liveRoundStart letters"), 1);
}

TEST_F(MenuPick, PlayerTwoBackInTheMenuHearsNoGameUntilPlayerOnePicksAgain) {
  OnlineTestDevice& alice = join("Alice", "GB");
  OnlineTestDevice& bobby = join("Bobby", "FR");
  matchByInvitation(alice, bobby);
  const std::string node = match(alice) + "/";
  HeardRound heard;
  session(alice).liveRoundStart(Game::letters, heard);
  session(alice).signal(Game::letters, LiveSignal::menu);  // gamePicked/game = "none"
  deliver();
  session(bobby).awaitGamePick();
  bobby.driver().frames(2);
  EXPECT_THAT(bobby.device().scenes().loadedNames(), ElementsAre("menu"));
  session(alice).gamePicked(Game::wordMix);
  deliver();
  bobby.driver().frames(2);
  EXPECT_THAT(bobby.device().scenes().loadedNames(), ElementsAre("wordmix"));
  EXPECT_EQ(value(node + "randomNumberSelection/conundrum"), "none");
}

// ---- The random queue (embedded: its nodes are shared by every player of the game) ----

class Queue : public Players<Embedded> {
 protected:
  // A player with the lobby open.
  OnlineTestDevice& lobby(const std::string& name, const std::string& region) {
    OnlineTestDevice& g = join(name, region);
    session(g).openLobby();
    deliver();
    return g;
  }
  static bool paired(OnlineTestDevice& g, const std::string& one, const std::string& two) {
    const auto& s = g.state();
    return raised(g, kAcceptingMatch) && s.playerOneName == one && s.playerTwoName == two;
  }
};

TEST_F(Queue, TheWaitingPlayerBecomesPlayerOneAndTheFinderPlayerTwo) {
  OnlineTestDevice& alice = lobby("Alice", "GB");
  EXPECT_FALSE(session(alice).someoneWaiting());
  EXPECT_EQ(session(alice).findPlayer(), FindResult::queued);
  deliver();
  // Her own key comes back through the waiting place; reopening the lobby, she is still queued.
  EXPECT_TRUE(session(alice).someoneWaiting());
  session(alice).openLobby();
  EXPECT_EQ(session(alice).findPlayer(), FindResult::alreadyQueued);

  OnlineTestDevice& bobby = lobby("Bobby", "FR");
  EXPECT_TRUE(session(bobby).someoneWaiting());  // at once, from the value when attached
  EXPECT_EQ(session(bobby).waitingKey(), key(alice));
  EXPECT_EQ(session(bobby).findPlayer(), FindResult::paired);
  deliver();
  EXPECT_TRUE(paired(alice, key(alice), key(bobby)));
  EXPECT_TRUE(paired(bobby, key(alice), key(bobby)));
  EXPECT_EQ(value("waitingPlayers"), "(missing)");

  // Someone queues before the set-ups run: the pair's names stay as they are.
  OnlineTestDevice& carol = lobby("Carol", "DE");
  session(carol).findPlayer();
  deliver();
  EXPECT_TRUE(paired(alice, key(alice), key(bobby)));

  withdraw(alice, kAcceptingMatch);
  withdraw(bobby, kAcceptingMatch);
  EXPECT_EQ(session(alice).setupMatch(SetupCopy::otherScene), Role::playerOne);
  EXPECT_EQ(session(bobby).setupMatch(SetupCopy::menu), Role::playerTwo);
  deliver();
  EXPECT_FALSE(alice.state().inMatchQueue);
  EXPECT_EQ(match(alice), key(alice) + key(bobby));
  EXPECT_EQ(match(bobby), match(alice));
  EXPECT_EQ(value("matchedGame"), "(missing)");  // player one's clean-up
  EXPECT_FALSE(raised(carol, kAcceptingMatch));
}

// A queued player matched through an invitation stayed in the queue: the next finder was paired
// with a player already in a match and waited for ever. Whether the queued player invited or was
// invited, the own key leaves the waiting place; a key that replaced it meanwhile stays.
TEST_F(Queue, APlayerMatchedThroughAnInvitationLeavesTheWaitingPlace) {
  for (const bool queuedPlayerInvites : {false, true}) {
    for (const bool replaced : {false, true}) {
      SCOPED_TRACE(std::string(queuedPlayerInvites ? "inviter" : "invitee") +
                   (replaced ? ", replaced" : ""));
      players_.clear();
      OnlineTestDevice& alice = lobby("Alice", "GB");
      for (const char* left : {"waitingPlayers", "matchedGame"})  // by the case before
        alice.device().get<TreeDatabase>().reference(left).removeValue();
      deliver();
      ASSERT_EQ(session(alice).findPlayer(), FindResult::queued);
      deliver();
      if (replaced) write("waitingPlayers/player1", "DorotheaUS");
      OnlineTestDevice& bobby = join("Bobby", "FR");
      if (queuedPlayerInvites)
        matchByInvitation(alice, bobby);
      else
        matchByInvitation(bobby, alice);
      EXPECT_FALSE(alice.state().inMatchQueue);
      EXPECT_EQ(value("waitingPlayers/player1"), replaced ? "DorotheaUS" : "(missing)");
      OnlineTestDevice& carol = lobby("Carol", "DE");
      EXPECT_EQ(session(carol).findPlayer(), replaced ? FindResult::paired : FindResult::queued);
      deliver();
      EXPECT_FALSE(raised(alice, kAcceptingMatch));
    }
  }
}

// A waiting-place entry that named no player ("A/../B", a key too long) paired the finder into a
// match node that could not be written, and leaving it did nothing. The entry is passed over and
// logged, and the finder queues in its place.
TEST_F(Queue, AWaitingPlaceEntryThatIsNoPlayersKeyIsPassedOverAndTheFinderQueues) {
  for (const std::string& bad : {std::string("A/../B"), std::string(800, 'A') + "GB",
                                std::string("AlexandrinaTheGreatGB"), std::string("Ann.belGB")}) {
    players_.clear();
    OnlineTestDevice& bobby = lobby("Bobby", "FR");
    write("waitingPlayers/player1", bad);
    EXPECT_FALSE(session(bobby).someoneWaiting()) << bad.size();
    EXPECT_TRUE(bobby.log->contains("no player's key", LogLevel::kWarning)) << bad.size();
    EXPECT_EQ(session(bobby).findPlayer(), FindResult::queued) << bad.size();
    deliver();
    EXPECT_EQ(value("waitingPlayers/player1"), key(bobby)) << bad.size();
    EXPECT_FALSE(raised(bobby, kAcceptingMatch)) << bad.size();
  }
}

// The pair's keys name the match node, so they must be keys that together make one; nothing more
// is asked of the other key (the waiting player's own key is in the pair).
TEST_F(Queue, OnlyAPairThatNamesAMatchNodeIsMatched) {
  struct Case {
    std::string other;
    bool matched;
  };
  for (const Case& c : {Case{"A/../B", false}, Case{std::string(765, 'A'), false},
                        Case{"ZedUS", true}}) {
    players_.clear();
    OnlineTestDevice& alice = lobby("Alice", "GB");
    session(alice).findPlayer();
    deliver();
    alice.device().get<TreeDatabase>().reference("matchedGame").setValue(
        TreeValue().with("player1", TreeValue::text(key(alice)))
            .with("player2", TreeValue::text(c.other)));
    deliver();
    EXPECT_EQ(raised(alice, kAcceptingMatch), c.matched) << c.other.size();
    session(alice).removeMeFromQueue();
    deliver();
  }
}

TEST_F(Queue, OfTwoFindersOfOneWaitingPlayerOnlyTheLaterPairIsMatched) {
  OnlineTestDevice& alice = lobby("Alice", "GB");
  session(alice).findPlayer();
  deliver();
  OnlineTestDevice& bobby = lobby("Bobby", "FR");
  OnlineTestDevice& carol = lobby("Carol", "DE");
  EXPECT_EQ(session(bobby).findPlayer(), FindResult::paired);
  EXPECT_EQ(session(carol).findPlayer(), FindResult::paired);
  deliver();
  EXPECT_EQ(value("matchedGame/player2"), key(carol));
  EXPECT_TRUE(paired(alice, key(alice), key(carol)));
  EXPECT_TRUE(paired(carol, key(alice), key(carol)));
  // Bobby's pair was replaced: no pairing, nor a pair of other players taken for his.
  EXPECT_FALSE(raised(bobby, kAcceptingMatch));
  EXPECT_FALSE(bobby.state().inMatchQueue);
}

TEST_F(Queue, OfTwoPlayersQueueingAtOnceOnlyTheOneWhoseKeyStayedIsFound) {
  OnlineTestDevice& alice = lobby("Alice", "GB");
  OnlineTestDevice& bobby = lobby("Bobby", "FR");
  EXPECT_EQ(session(alice).findPlayer(), FindResult::queued);
  EXPECT_EQ(session(bobby).findPlayer(), FindResult::queued);
  deliver();
  OnlineTestDevice& carol = lobby("Carol", "DE");
  EXPECT_EQ(session(carol).waitingKey(), key(bobby));
  session(carol).findPlayer();
  deliver();
  EXPECT_TRUE(paired(bobby, key(bobby), key(carol)));
  EXPECT_FALSE(raised(alice, kAcceptingMatch));
  EXPECT_TRUE(alice.state().inMatchQueue);
}

TEST_F(Queue, LeftoversOfAnEarlierRunPairNobody) {
  OnlineTestDevice& alice = lobby("Alice", "GB");
  // Her own key in the waiting place, and a pair naming her, both from before.
  write("waitingPlayers/player1", key(alice));
  write("matchedGame/player1", "GhostyUS");
  write("matchedGame/player2", key(alice));
  EXPECT_TRUE(session(alice).someoneWaiting());
  EXPECT_EQ(session(alice).findPlayer(), FindResult::queued);  // not paired with herself
  deliver();
  EXPECT_FALSE(raised(alice, kAcceptingMatch));
  EXPECT_EQ(value("matchedGame/player1"), "GhostyUS");

  // A real finder pairs with her.
  OnlineTestDevice& bobby = lobby("Bobby", "FR");
  session(bobby).findPlayer();
  deliver();
  EXPECT_TRUE(paired(alice, key(alice), key(bobby)));
}

TEST_F(Queue, RemoveMeEmptiesTheWaitingPlaceWhoeverHoldsItAndStopsWatchingForAPair) {
  OnlineTestDevice& alice = lobby("Alice", "GB");
  session(alice).findPlayer();
  deliver();
  write("waitingPlayers/player1", "SomeoneElseUS");
  session(alice).removeMeFromQueue();
  deliver();
  EXPECT_EQ(value("waitingPlayers/player1"), "(missing)");
  EXPECT_FALSE(alice.state().inMatchQueue);
  write("matchedGame/player1", key(alice));
  write("matchedGame/player2", "LateFinderFR");
  EXPECT_FALSE(raised(alice, kAcceptingMatch));
}

// ---- The set-up's roles from the names alone (embedded) ----

using MatchSetup = Players<Embedded>;

TEST_F(MatchSetup, StaleNamesGiveNoRoleAndOwnKeyInBothNamesEndsAsPlayerOne) {
  OnlineTestDevice& alice = join("Alice", "GB");
  auto& s = alice.state();
  s.playerOneName = "SomeoneGB";
  s.playerTwoName = "AnotherFR";
  s.yourGameScore = s.opponentGameScore = 5;
  s.inMatchQueue = true;
  EXPECT_EQ(session(alice).setupMatch(SetupCopy::menu), Role::none);
  EXPECT_EQ(s.yourGameScore + s.opponentGameScore, 0);
  EXPECT_FALSE(s.inMatchQueue || s.playingMultiplayer() || s.playerOne);
  deliver();
  EXPECT_EQ(value("SomeoneGBAnotherFR"), "(missing)");

  s.playerOneName = s.playerTwoName = key(alice);
  EXPECT_EQ(session(alice).setupMatch(SetupCopy::menu), Role::playerOne);
  EXPECT_TRUE(s.playerOne && s.playingMultiplayer());
  EXPECT_EQ(match(alice), key(alice) + key(alice));
}

}  // namespace
}  // namespace quorvalle::online
