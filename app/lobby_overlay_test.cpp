// The lobby overlay as every scene of the game carries it: these tests play the scenes of every
// layer, so they sit with the composition.
#include "online/lobby_overlay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/testing/test_game.h"
#include "engine/hit_test.h"
#include "engine/rich_text.h"
#include "engine/scene.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle::online {
namespace {

using app::testing::TestGame;
using app::testing::TestGameOptions;
using ::testing::ElementsAre;

constexpr const char* kOwnName = "Quinn Harper";
constexpr const char* kOwnKey = "Quinn HarperGB";
constexpr const char* kDisconnected =
    "Your game has been disconnected\n Your Score : 3\n Opponents Score : 5";

// How each scene that carries the overlay differs.
struct SceneCase {
  const char* scene;
  bool disconnectMessage;  // shows the disconnect message itself
  bool round;              // a round scene
  QuitStep quit;
};
constexpr SceneCase kScenes[] = {
    {"menu", true, false, QuitStep::menuOrRound},
    {"letters", true, true, QuitStep::menuOrRound},
    {"numbers", true, true, QuitStep::menuOrRound},
    {"conundrum", true, true, QuitStep::conundrum},
    {"wordmix", true, true, QuitStep::menuOrRound},
    {"settings", false, false, QuitStep::queueAndInvitationOnly},
    {"hallOfFame", false, false, QuitStep::queueAndInvitationOnly},
    {"leaderboardResults", false, false, QuitStep::queueAndInvitationOnly},
    {"leaderboards", false, false, QuitStep::queueAndInvitationOnly},
    {"postedGames", false, false, QuitStep::queueAndInvitationOnly},
    {"results", false, false, QuitStep::queueAndInvitationOnly},
    {"stats", false, false, QuitStep::queueAndInvitationOnly},
};

// A named player (GB) on `scene`, nothing else shown: the menu's welcome panel is closed.
std::unique_ptr<TestGame> onScene(const std::string& scene, TestGameOptions options = {}) {
  auto g = std::make_unique<TestGame>(std::move(options));
  g->prefs->setString("displayname", kOwnName);
  if (!g->boot(scene)) {
    ADD_FAILURE() << scene << " did not load";
    return g;
  }
  if (scene == "menu") g->press("okLevelButton");
  g->state().localeVal = "GB";
  return g;
}

LobbyOverlay& overlay(TestGame& g) {
  auto* s = g.device().scenes().scenes().back()->script<LobbyOverlay>();
  EXPECT_NE(s, nullptr);
  return *s;
}

// The match session tells the scenes (online/match_events.h); one frame for the scene to take it.
void raise(TestGame& g, std::string_view event) {
  g.device().events().raise(event);
  g.driver().frames(1);
}
bool pending(TestGame& g, std::string_view event) { return g.device().events().pending(event); }

bool pressable(TestGame& g, const char* name) {
  return g.driver().whyNotPressable(name).empty();
}

// ---- The scenes' table ----

TEST(LobbyOverlayScenes, EverySceneCarriesItsOwnFormAndChecksBeforeItsScriptButTheResults) {
  for (const auto& c : kScenes) {
    SCOPED_TRACE(c.scene);
    auto g = onScene(c.scene);
    const engine::Scene& scene = *g->device().scenes().find(c.scene);
    auto& o = overlay(*g);
    EXPECT_EQ(o.settings().scene, c.scene);  // found by its name, not the fallback
    EXPECT_EQ(o.settings().quit, c.quit);
    EXPECT_EQ(o.settings().disconnectMessage, c.disconnectMessage);
    EXPECT_EQ(o.settings().round, c.round);
    // The match check runs before the scene's own per-frame step; the results scene makes its own
    // checks first.
    const auto scripts = scene.scripts();
    const auto at = std::find(scripts.begin(), scripts.end(), &o) - scripts.begin();
    EXPECT_EQ(at, std::string(c.scene) == "results" ? 1 : 0);
  }
}

TEST(LobbyOverlayFrame, RaisedEventsShowThePanelEachSceneAllows) {
  for (const auto& c : kScenes) {
    SCOPED_TRACE(c.scene);
    auto g = onScene(c.scene);
    auto& s = g->state();
    s.yourGameScore = 3;
    s.opponentGameScore = 5;

    raise(*g, kPlayerGone);
    EXPECT_FALSE(pending(*g, kPlayerGone));
    EXPECT_TRUE(g->visible("lobby"));
    EXPECT_EQ(g->text("multiplayerInstructions"), "player has gone");
    EXPECT_TRUE(pressable(*g, "exitLobbyButton"));
    EXPECT_FALSE(g->visible("exitMultiplayerInLobbyButton"));
    EXPECT_FALSE(g->visible("findPlayerButton"));

    // Only the menu and the rounds tell the player at once; elsewhere the event waits.
    raise(*g, kExitingGame);
    EXPECT_EQ(pending(*g, kExitingGame), !c.disconnectMessage);
    EXPECT_EQ(g->text("multiplayerInstructions"),
              c.disconnectMessage ? kDisconnected : "player has gone");
    g->device().events().withdraw(kExitingGame);

    g->driver().find("lobby")->setActive(false);
    raise(*g, kAcceptingMatch);
    EXPECT_FALSE(pending(*g, kAcceptingMatch));
    EXPECT_TRUE(g->visible("lobby"));

    // The hall of fame has no prompt of its own: the request waits for the scene below it.
    raise(*g, kGettingDisplayName);
    const bool hasPrompt = std::string(c.scene) != "hallOfFame";
    EXPECT_EQ(pending(*g, kGettingDisplayName), !hasPrompt);
    if (hasPrompt) {
      EXPECT_TRUE(g->visible("signIn"));
      // A round's invitation needs a name, so its opt-out goes; the boards' prompts have none.
      EXPECT_EQ(g->visible("optOutButton"), std::string(c.scene) == "menu");
    }
  }
}

TEST(LobbyOverlayFrame, TheNamePromptStaysAboveThePanelRaisedInTheSameFrame) {
  // Letters asks for the name before the partner-gone check, the conundrum after a pairing.
  for (const char* scene : {"letters", "conundrum", "stats"}) {
    SCOPED_TRACE(scene);
    auto g = onScene(scene);
    g->device().events().raise(kGettingDisplayName);
    g->device().events().raise(kPlayerGone);
    g->device().events().raise(kAcceptingMatch);
    g->driver().frames(1);
    EXPECT_TRUE(g->visible("lobby"));
    EXPECT_TRUE(pressable(*g, "submitNameButton"));
    EXPECT_FALSE(pressable(*g, "exitLobbyButton"));
    ASSERT_EQ(g->driver().type("nameInput", "Quinn Player"), "");
    g->press("submitNameButton");
    EXPECT_TRUE(pressable(*g, "exitLobbyButton"));
  }
}

// The hall of fame over the hub took a pairing in the hub's panel, beneath the hall of fame's own
// controls. Two overlays run while it lies over a scene: one panel shows, on top — the one already
// open, else the hall of fame's — and the scene beneath takes the match steps again once it closes.
TEST(LobbyOverlayFrame, WithTheHallOfFameOverASceneOnePanelShowsOnTop) {
  for (const char* below : {"leaderboards", "letters"}) {
    SCOPED_TRACE(below);
    auto g = onScene(below);
    auto& scenes = g->device().scenes();
    const std::string under = std::string(below) + "/lobby";
    auto openHallOfFame = [&] {
      scenes.load("hallOfFame", engine::LoadMode::kAdditive);
      g->driver().frames(2);
      ASSERT_NE(scenes.find("hallOfFame"), nullptr);
    };
    openHallOfFame();
    raise(*g, kPlayerGone);
    EXPECT_FALSE(pending(*g, kPlayerGone));
    EXPECT_TRUE(g->visible("hallOfFame/lobby"));
    EXPECT_FALSE(g->visible(under));
    EXPECT_EQ(engine::topDialog(scenes)->name(), "lobby");
    EXPECT_TRUE(pressable(*g, "hallOfFame/exitLobbyButton"));
    EXPECT_FALSE(pressable(*g, "hallOfFame/closeButton"));
    g->press("hallOfFame/exitLobbyButton");
    g->press("hallOfFame/closeButton");
    g->driver().frames(2);
    ASSERT_EQ(scenes.find("hallOfFame"), nullptr);

    // The scene's own panel open when the hall of fame arrives over it: it stays the one, on top.
    raise(*g, kPlayerGone);
    EXPECT_TRUE(g->visible(under));
    openHallOfFame();
    raise(*g, kPlayerGone);
    EXPECT_FALSE(g->visible("hallOfFame/lobby"));
    EXPECT_TRUE(pressable(*g, (std::string(below) + "/exitLobbyButton").c_str()));
    EXPECT_FALSE(pressable(*g, "hallOfFame/closeButton"));
  }
}

// ---- The match set-up's panel ----

TEST(LobbyOverlaySetUp, TheMatchedPanelShowsBothFlagsTheRoleAndTheScenesLeaveControl) {
  const std::string opponent = "<i>Zed</i>AU";  // a name is shown as typed, never as mark-up
  const std::string shownOpponent = engine::escapeRichText("<i>Zed</i>");
  for (const char* scene : {"menu", "letters", "stats"}) {
    for (const Role role : {Role::playerOne, Role::playerTwo}) {
      SCOPED_TRACE(std::string(scene) + (role == Role::playerOne ? " player one" : " player two"));
      auto g = onScene(scene);
      auto& s = g->state();
      const bool one = role == Role::playerOne;
      s.playerOneName = one ? kOwnKey : opponent;
      s.playerTwoName = one ? opponent : kOwnKey;
      raise(*g, kAcceptingMatch);
      overlay(*g).showMatched(role);

      EXPECT_EQ(g->driver().picture("yourFlag"), "flag:GB");
      EXPECT_EQ(g->driver().picture("opponentFlag"), "flag:AU");
      EXPECT_TRUE(g->visible("yourFlag") && g->visible("opponentFlag") && g->visible("versus"));
      EXPECT_EQ(g->text("multiplayerInstructions"),
                "You have been matched with " + shownOpponent +
                    (one ? "\n You are player 1, and will select games to play"
                         : "\n You are player 2. \nPlease wait for player one to select game"));
      EXPECT_EQ(pressable(*g, "startMatchButton"), one);
      EXPECT_FALSE(g->visible("exitLobbyButton"));
      EXPECT_FALSE(g->visible("findPlayerButton") || g->visible("inviteButton") ||
                   g->visible("removeMeButton"));
      // The panel's leave button everywhere; a round also shows its own, for when the panel closes.
      EXPECT_TRUE(pressable(*g, "exitMultiplayerInLobbyButton"));
      if (std::string(scene) == "letters") {
        EXPECT_TRUE(g->visible("exitMultiplayerButton"));
      }
    }
  }
}

TEST(LobbyOverlaySetUp, AKeyWithoutARegionCodeShowsNoFlag) {
  auto g = onScene("stats");
  g->state().playerOneName = kOwnKey;
  g->state().playerTwoName = "zedzz";
  raise(*g, kAcceptingMatch);
  overlay(*g).showMatched(Role::playerOne);
  EXPECT_EQ(g->driver().picture("opponentFlag"), "");
  EXPECT_FALSE(g->driver().find("opponentFlag")->get<engine::Image>()->enabled);
  EXPECT_EQ(g->text("multiplayerInstructions"),
            "You have been matched with zed\n You are player 1, and will select games to play");
}

// ---- Leaving ----

TEST(LobbyOverlayLeave, LeavingTheLobbyInARoundGoesToTheMenuOnlyWithAMatchReference) {
  struct Case {
    const char* scene;
    std::optional<std::string> gameReference;
    const char* sceneAfter;
  };
  const Case cases[] = {
      {"letters", std::nullopt, "letters"},  // no match: the round goes on
      {"letters", "Quinn HarperGBZedAU", "menu"},
      {"wordmix", "none", "menu"},                // the lobby was opened: back to it
      {"stats", "Quinn HarperGBZedAU", "stats"},  // the panel form stays
      {"menu", "Quinn HarperGBZedAU", "menu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.gameReference.value_or("(unset)"));
    auto g = onScene(c.scene);
    g->state().gameReference = c.gameReference;
    raise(*g, kPlayerGone);
    g->press("exitLobbyButton");
    g->driver().frames(2);
    EXPECT_THAT(g->driver().loadedScenes(), ElementsAre(c.sceneAfter));
    if (std::string(c.sceneAfter) == c.scene) {
      EXPECT_FALSE(g->visible("lobby"));
    }
  }
}

TEST(LobbyOverlayLeave, LeavingTheMatchFromThePanel) {
  for (const char* scene : {"letters", "stats"}) {
    SCOPED_TRACE(scene);
    auto g = onScene(scene);
    auto& s = g->state();
    s.playerOneName = kOwnKey;
    s.playerTwoName = "Zed SmithAU";
    raise(*g, kAcceptingMatch);
    overlay(*g).showMatched(Role::playerOne);
    s.yourGameScore = 3;  // the totals of the games played since
    s.opponentGameScore = 5;
    g->press("exitMultiplayerInLobbyButton");
    if (std::string(scene) == "letters") {
      // The round goes on without the panel, and without a leave button for a match left.
      EXPECT_FALSE(g->visible("lobby"));
      EXPECT_FALSE(g->visible("exitMultiplayerButton"));
    } else {
      EXPECT_TRUE(g->visible("lobby"));
      EXPECT_EQ(g->text("multiplayerInstructions"), kDisconnected);
      EXPECT_FALSE(g->visible("startMatchButton") || g->visible("exitMultiplayerInLobbyButton"));
      EXPECT_TRUE(pressable(*g, "exitLobbyButton"));
    }
  }
}

TEST(LobbyOverlayLeave, StartMatchOutsideTheMenuTakesPlayerOneToTheMenusPicker) {
  auto g = onScene("leaderboards");
  g->state().playerOneName = kOwnKey;
  g->state().playerTwoName = "Zed SmithAU";
  raise(*g, kAcceptingMatch);
  overlay(*g).showMatched(Role::playerOne);
  g->press("startMatchButton");
  g->driver().frames(2);
  EXPECT_THAT(g->driver().loadedScenes(), ElementsAre("menu"));
}

// ---- The menu's lobby ----

TestGameOptions withInvitations() {
  TestGameOptions o;
  o.config.invitation.marker = "https://acceptinvite/";
  o.config.invitation.linkDomain = "https://quorvalle.example.org/link";
  return o;
}

TEST(MenuLobby, TheOnlineButtonNeedsTheNetworkAndANameFirst) {
  {
    auto g = onScene("menu");
    g->online->setStatus(ReadinessStatus::kUnreachable);
    g->press("multiPlayerButton");
    EXPECT_TRUE(g->visible("noConnectionPanel"));
    EXPECT_FALSE(g->visible("lobby"));
  }
  for (const char* name : {"Anon", "notoleaderboards"}) {
    SCOPED_TRACE(name);
    auto g = onScene("menu");
    g->state().displayname = name;
    g->state().setFreePlay(true);
    g->press("multiPlayerButton");
    EXPECT_TRUE(g->visible("signIn"));
    EXPECT_FALSE(g->visible("lobby"));
    EXPECT_FALSE(g->state().freePlay());  // the device's 30-second rounds were chosen first
  }
}

TEST(MenuLobby, TheLobbyOpensWithFindTheInvitesWhenConfiguredAndRemoveMeWhenQueued) {
  struct Case {
    bool invitations;
    bool queued;
  };
  for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.invitations ? "invitations" : "no invitations") +
                 (c.queued ? ", queued" : ""));
    auto g = onScene("menu", c.invitations ? withInvitations() : TestGameOptions{});
    g->state().inMatchQueue = c.queued;
    g->state().setFreePlay(true);
    g->driver().find("startMatchButton")->setActive(true);  // left from an earlier match
    g->press("multiPlayerButton");
    EXPECT_TRUE(g->visible("lobby"));
    EXPECT_EQ(g->text("multiplayerInstructions"), kOpeningText);
    EXPECT_TRUE(pressable(*g, "findPlayerButton"));
    EXPECT_EQ(pressable(*g, "inviteButton"), c.invitations);
    EXPECT_EQ(pressable(*g, "inviteByEmailButton"), c.invitations);
    EXPECT_EQ(pressable(*g, "removeMeButton"), c.queued);
    EXPECT_TRUE(pressable(*g, "exitLobbyButton"));
    EXPECT_FALSE(g->visible("startMatchButton") || g->visible("exitMultiplayerInLobbyButton"));
    EXPECT_FALSE(g->visible("yourFlag") || g->visible("opponentFlag") || g->visible("versus") ||
                 g->visible("betaInfo"));
    EXPECT_FALSE(g->state().freePlay());
  }
}

TEST(MenuLobby, FindingWhileQueuedSaysSoAndRemoveMeClosesTheLobby) {
  auto g = onScene("menu", withInvitations());
  g->state().inMatchQueue = true;
  g->press("multiPlayerButton");
  g->press("findPlayerButton");
  EXPECT_EQ(g->text("multiplayerInstructions"), kAlreadyQueuedText);
  EXPECT_TRUE(g->visible("findPlayerButton"));
  EXPECT_TRUE(g->visible("removeMeButton") && g->visible("betaInfo"));
  EXPECT_FALSE(g->visible("inviteButton") || g->visible("inviteByEmailButton"));
  g->press("removeMeButton");
  EXPECT_FALSE(g->visible("lobby"));
}

// Players pressing "Find a player" on a server that refused their entry waited for ever with no
// message.
TEST(MenuLobby, AServerThatRefusesTheWaitSaysItCantTakeNewGamesAndTheLobbyCloses) {
  std::string why;
  if (!quorvalle::testing::redisTestServer(why)) GTEST_SKIP() << why;
  auto server = quorvalle::testing::RedisServerProcess::launch(why);
  ASSERT_TRUE(server) << why;
  const auto user = server->setUpGameUser("quorvalle", why);
  ASSERT_TRUE(user) << why;
  const auto full = server->admin({"CONFIG", "SET", "maxmemory", "1"}, why);  // no room for anything
  ASSERT_TRUE(full && !full->isError());
  struct Case {
    const char* button;
    const char* refused;
  };
  for (const Case c : {Case{"findPlayerButton", "the queue entry"}, Case{"inviteButton", "the invitation"}}) {
    SCOPED_TRACE(c.button);
    TestGameOptions o = withInvitations();
    o.database = [&](MainThreadQueue& queue, Log& log, const Clock& clock) -> std::unique_ptr<TreeDatabase> {
      return std::make_unique<RedisTreeDatabase>(quorvalle::testing::redisTestOptions(server->endpoint(), *user),
                                                 queue, log, clock);
    };
    auto g = onScene("menu", o);
    g->press("multiPlayerButton");
    g->press(c.button);
    EXPECT_FALSE(g->device().get<TreeDatabase>().settle(quorvalle::testing::kPatience));
    g->driver().frames(1);
    EXPECT_EQ(g->text("multiplayerInstructions"), kServerRefusedText);
    EXPECT_TRUE(pressable(*g, "exitLobbyButton"));
    EXPECT_FALSE(g->visible("findPlayerButton") || g->visible("removeMeButton") || g->visible("inviteButton") ||
                 g->visible("inviteByEmailButton") || g->visible("betaInfo"));
    EXPECT_FALSE(g->state().inMatchQueue);
    EXPECT_TRUE(g->log->contains(std::string("online: the server refused ") + c.refused, LogLevel::kError));
    g->press("exitLobbyButton");
    EXPECT_FALSE(g->visible("lobby"));
    EXPECT_TRUE(pressable(*g, "multiPlayerButton")) << "the menu is usable";
  }
}

TEST(MenuLobby, StartMatchOpensThePickerWithTheChosenModesEnded) {
  auto g = onScene("menu");
  auto& s = g->state();
  s.playerOneName = kOwnKey;
  s.playerTwoName = "Zed SmithAU";
  s.setDailyChallenge(Challenge::combo);
  s.comboMatch = true;
  raise(*g, kAcceptingMatch);
  s.playerOne = true;  // what the session's set-up made of the pair
  s.setPlayingMultiplayer(true);
  overlay(*g).showMatched(Role::playerOne);
  g->press("startMatchButton");
  EXPECT_FALSE(g->visible("lobby"));
  EXPECT_TRUE(g->visible("gamePickerPanel"));
  EXPECT_TRUE(s.playingMultiplayer());
  EXPECT_FALSE(s.postedGamePlayed() || s.dailyChallenge() || s.comboMatch || s.freePlay());
  // The picker's game buttons run the menu's game handlers; the rest of the menu waits under it.
  EXPECT_TRUE(pressable(*g, "pickLettersButton"));
  EXPECT_FALSE(pressable(*g, "lettersButton"));
  EXPECT_FALSE(pressable(*g, "multiPlayerButton"));
  g->press("leavePickerButton");
  EXPECT_FALSE(g->visible("gamePickerPanel"));
}

TEST(MenuLobby, BackInTheMenuDuringAMatchPlayerOnePicksAndPlayerTwoWaits) {
  for (const bool one : {true, false}) {
    SCOPED_TRACE(one ? "player one" : "player two");
    auto g = onScene("stats");
    auto& s = g->state();
    s.setPlayingMultiplayer(true);
    s.playerOne = one;
    s.comboMatch = true;
    s.timeLimit = 180;
    g->device().scenes().load("menu");
    g->driver().frames(2);
    EXPECT_EQ(g->visible("gamePickerPanel"), one);
    EXPECT_EQ(g->visible("waitingPanel"), !one);
    EXPECT_FALSE(s.comboMatch);
    // Player one is back on the device's 30-second clock, still in the match.
    EXPECT_TRUE(s.playingMultiplayer());
    EXPECT_EQ(s.timeLimit, one ? 30 : 180);
    g->press(one ? "leavePickerButton" : "leaveWaitingButton");
    EXPECT_FALSE(g->visible("gamePickerPanel") || g->visible("waitingPanel"));

    // The match ends while player two waits: the message replaces the wait.
    if (!one) {
      g->driver().find("waitingPanel")->setActive(true);
      s.yourGameScore = 3;
      s.opponentGameScore = 5;
      raise(*g, kExitingGame);
      EXPECT_FALSE(g->visible("waitingPanel"));
      EXPECT_EQ(g->text("multiplayerInstructions"), kDisconnected);
      EXPECT_TRUE(pressable(*g, "exitLobbyButton"));
    }
  }
}

}  // namespace
}  // namespace quorvalle::online

// ---- With the match session: what reaches the database ----

namespace quorvalle::online {
namespace {

// A value on the shared database as text ("(missing)" when absent).
std::string valueAt(TestGame& g, const std::string& path) {
  std::optional<std::string> got;
  g.device().get<TreeDatabase>().reference(path).read([&](const ReadResult& r) {
    got = !r ? "(failed)" : !r->exists() ? "(missing)" : r->hasChildren() ? "{node}" : r->text();
  });
  for (int i = 0; i < 100 && !got; ++i) g.driver().frames(1);
  return got.value_or("(no answer)");
}

TEST(LobbyOverlayQuit, QuittingFromEachSceneFreesTheQueueAndSignalsAMatchOnlyFromTheMenuAndRounds) {
  const std::string opponent = "Zed SmithAU";
  for (const auto& c : kScenes) {
    SCOPED_TRACE(c.scene);
    auto g = onScene(c.scene);
    auto& s = g->state();
    auto& db = g->device().get<TreeDatabase>();
    const std::string match = std::string(kOwnKey) + opponent;
    db.reference("waitingPlayers/player1").setValue(kOwnKey);
    db.reference(std::string("invitedGames") + kOwnKey + "/player1").setValue(kOwnKey);
    db.reference(match + "/exitGame").setValue("No");
    s.inMatchQueue = s.playerOne = true;
    s.setPlayingMultiplayer(true);
    s.playerOneName = kOwnKey;
    s.playerTwoName = opponent;
    s.gameReference = match;
    g->driver().frames(1);
    g->device().quit();
    EXPECT_EQ(valueAt(*g, "waitingPlayers/player1"), "(missing)");
    EXPECT_EQ(valueAt(*g, std::string("invitedGames") + kOwnKey + "/player1"),
              c.quit == QuitStep::conundrum ? kOwnKey : "(missing)");
    // The menu and the rounds tell the partner and remove the match; elsewhere the partner waits.
    EXPECT_EQ(valueAt(*g, match + "/exitGame"),
              c.quit == QuitStep::queueAndInvitationOnly ? "No" : "(missing)");
  }
}

// Ann and Ben, named, in the menu, on one database; both() plays a frame on each in turn.
struct AnnAndBen {
  explicit AnnAndBen(TestGameOptions options = {}) : options(std::move(options)) {}
  std::unique_ptr<TestGame> player(const char* name, const char* region) {
    TestGameOptions o = options;
    o.region = region;
    auto g = std::make_unique<TestGame>(std::move(o), store);
    g->prefs->setString("displayname", name);
    EXPECT_TRUE(g->boot());
    g->press("okLevelButton");
    return g;
  }
  void both(int n) {
    for (int i = 0; i < n; ++i) {
      ann->driver().frames(1);
      ben->driver().frames(1);
    }
  }
  TestGameOptions options;
  std::shared_ptr<EmbeddedTreeStore> store = std::make_shared<EmbeddedTreeStore>();
  std::unique_ptr<TestGame> ann = player("Ann Player", "GB");
  std::unique_ptr<TestGame> ben = player("Ben Player", "AU");
};

TEST(LobbyOverlayMatch, APairingPullsTheWaitingPlayerOutOfTheStatisticsAndALeaveReachesTheMenu) {
  AnnAndBen two;
  auto& ann = two.ann;
  auto& ben = two.ben;
  auto both = [&](int n) { two.both(n); };
  ann->press("multiPlayerButton");
  both(2);
  ann->press("findPlayerButton");
  EXPECT_EQ(ann->text("multiplayerInstructions"), kFindingText);
  EXPECT_FALSE(ann->visible("findPlayerButton"));
  ann->press("exitLobbyButton");
  ann->press("statsButton");
  both(3);
  ben->press("multiPlayerButton");
  both(2);
  ben->press("findPlayerButton");
  both(6);

  ASSERT_THAT(ann->driver().loadedScenes(), ElementsAre("stats"));
  EXPECT_TRUE(ann->visible("lobby"));
  EXPECT_EQ(
      ann->text("multiplayerInstructions"),
      "You have been matched with Ben Player\n You are player 1, and will select games to play");
  EXPECT_TRUE(pressable(*ann, "startMatchButton"));
  EXPECT_EQ(ben->text("multiplayerInstructions"),
            "You have been matched with Ann Player\n You are player 2. \nPlease wait for player "
            "one to select game");

  ann->state().yourGameScore = 3;
  ann->state().opponentGameScore = 5;
  ann->press("exitMultiplayerInLobbyButton");
  EXPECT_EQ(ann->text("multiplayerInstructions"), kDisconnected);
  both(6);
  EXPECT_FALSE(ben->state().playingMultiplayer());
  EXPECT_EQ(ben->text("multiplayerInstructions"),
            "Your game has been disconnected\n Your Score : 0\n Opponents Score : 0");
  EXPECT_TRUE(pressable(*ben, "exitLobbyButton"));
  // The statistics leave the message to the next menu or round; the panel already says it.
  EXPECT_TRUE(pending(*ann, kExitingGame));
}

// An invitation by link, from the button to the first game: the inviter sends it from the menu's
// lobby, the friend opens the link while playing a letters round against the device, and both are
// matched there and then — the inviter as player one — and the friend follows the inviter's pick.
TEST(LobbyOverlayMatch, AnInvitationOpenedDuringARoundMatchesThereAndTheFriendFollowsThePick) {
  AnnAndBen two(withInvitations());
  auto& ann = two.ann;
  auto& ben = two.ben;
  auto both = [&](int n) { two.both(n); };
  ben->press("lettersButton");
  both(3);
  ASSERT_THAT(ben->driver().loadedScenes(), ElementsAre("letters"));

  ann->press("multiPlayerButton");
  both(2);
  ann->press("inviteButton");
  ASSERT_EQ(ann->urls->opened().size(), 1u);
  EXPECT_TRUE(ann->urls->opened()[0].starts_with("sms:?body=")) << ann->urls->opened()[0];
  EXPECT_EQ(valueAt(*ann, "invitedGamesAnn PlayerGB/player1"), "Ann PlayerGB");
  EXPECT_FALSE(ann->visible("findPlayerButton"));

  // What the friend's phone hands the game: the marker, then the inviter's key.
  ASSERT_TRUE(ben->links->receive("https://acceptinvite/Ann PlayerGB"));
  both(6);

  EXPECT_EQ(ben->state().gameReference, "Ann PlayerGBBen PlayerAU");
  EXPECT_TRUE(ben->state().playingMultiplayer());
  EXPECT_FALSE(ben->state().playerOne);
  EXPECT_TRUE(ben->visible("lobby"));
  EXPECT_EQ(ben->text("multiplayerInstructions"),
            "You have been matched with Ann Player\n You are player 2. \nPlease wait for player "
            "one to select game");
  EXPECT_TRUE(ann->state().playerOne);
  EXPECT_EQ(
      ann->text("multiplayerInstructions"),
      "You have been matched with Ben Player\n You are player 1, and will select games to play");
  // Player one's clean-up: the invitation is spent.
  EXPECT_EQ(valueAt(*ann, "invitedGamesAnn PlayerGB"), "(missing)");

  ann->press("startMatchButton");
  ann->press("pickNumbersButton");
  both(6);
  EXPECT_THAT(ann->driver().loadedScenes(), ElementsAre("numbers"));
  EXPECT_THAT(ben->driver().loadedScenes(), ElementsAre("numbers"));
  EXPECT_TRUE(ben->visible("lobby"));  // waiting for player one's numbers
  EXPECT_TRUE(ben->state().playingMultiplayer());
}

}  // namespace
}  // namespace quorvalle::online
