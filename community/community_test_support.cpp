/*
 * Builds the devices and data that community tests run on. A SharedDatabase, embedded or Redis,
 * hands each CommunityDevice its own client, and the device puts a Community on top of it. Work is
 * asynchronous, so deliver() and readRaw() drain the device's queue until results arrive, and
 * seedFullWeek() settles its writes before it reports success. Each of these waits reports a
 * timeout through its return value.
 */
#include "community/community_test_support.h"

#include "community/formats.h"
#include "platform/treedb/redis_tree_database.h"

namespace quorvalle::community::testing {

namespace {

using quorvalle::testing::TestDevice;

class EmbeddedDatabase final : public SharedDatabase {
 public:
  std::unique_ptr<TreeDatabase> connect(TestDevice& device) override {
    return std::make_unique<EmbeddedTreeDatabase>(store_, device.queue, device.log, device.clock);
  }
  const char* name() const override { return "embedded"; }

 private:
  EmbeddedTreeStore store_;
};

class RedisDatabase final : public SharedDatabase {
 public:
  explicit RedisDatabase(quorvalle::testing::RedisTestServer server) : server_(std::move(server)) {}
  std::unique_ptr<TreeDatabase> connect(TestDevice& device) override {
    return std::make_unique<RedisTreeDatabase>(
        quorvalle::testing::redisTestOptions(server_.endpoint, server_.game), device.queue,
        device.log, device.clock);
  }
  const char* name() const override { return "redis"; }

 private:
  quorvalle::testing::RedisTestServer server_;
};

}  // namespace

std::unique_ptr<SharedDatabase> SharedDatabase::embedded() {
  return std::make_unique<EmbeddedDatabase>();
}

// Null means no server could be had, with the reason in `why`, so a caller must check the result
// before connecting a device.
std::unique_ptr<SharedDatabase> SharedDatabase::redis(std::string& why) {
  auto server = quorvalle::testing::redisTestServer(why);
  if (!server) return nullptr;
  return std::make_unique<RedisDatabase>(std::move(*server));
}

// Members are destroyed in reverse order of declaration, which would leave `device`, and the
// client in it, until after the clock, the caches and the culture. Both resets are therefore
// explicit, with the Community going before the client its reference came from.
CommunityDevice::~CommunityDevice() {
  community.reset();
  device.db.reset();
}

CommunityDevice::CommunityDevice(SharedDatabase& database, const std::string& base_, Player player_,
                                 std::optional<std::string> administratorName)
    : clock(*parseUtcTime(kTestTime)), player(std::move(player_)), base(base_) {
  // The client must exist before the Community, whose root reference is taken from it. The lambda
  // reads `player` at each call, so a test can change that field later and the Community gets the
  // new value.
  device.db = database.connect(device);
  community = std::make_unique<Community>(
      CommunityServices{device.db->reference(base), culture, clock, device.log, device.queue,
                        std::move(administratorName)},
      caches, [this] { return player; });
}

bool CommunityDevice::deliver() {
  // A delivered read may issue writes or further reads, so one pass may not be enough. The cap of
  // 20 rounds turns a chain that never ends into false instead of a hang.
  for (int round = 0; round < 20; ++round) {
    if (!device.settle()) return false;
    if (!quorvalle::testing::drainUntil(device.queue,
                                        [&] { return community->pendingReads() == 0; }))
      return false;
    if (!device.settle())
      return false;  // what the continuations issued (removals, follow-up reads)
    if (community->pendingReads() == 0) return true;
  }
  return false;
}

DatabaseReference CommunityDevice::raw(const std::string& below) {
  return device.db->reference(base + "/" + below);
}

std::optional<TreeSnapshot> CommunityDevice::readRaw(const std::string& below) {
  if (!device.settle()) return std::nullopt;
  std::optional<TreeSnapshot> out;
  // A failed read also leaves `out` empty, so a separate flag tells an answer from no answer yet.
  bool done = false;
  raw(below).read([&](const ReadResult& r) {
    out = r;
    done = true;
  });
  if (!quorvalle::testing::drainUntil(device.queue, [&] { return done; })) return std::nullopt;
  return out;
}

bool seedFullWeek(CommunityDevice& d, int players, int games, int gamePlayers) {
  const CommunityNodes& nodes = d.community->nodes();
  const int today = d.player.dayOfYear;
  const TextList letters{"S", "T", "R", "E", "A", "M", "I", "N", "G"};
  const TextList numbers{"100", "75", "3", "6", "2", "9", "417"};
  for (int back = 0; back < 7; ++back) {
    // There is no wrap at New Year: day 100 gives keys 100 down to 94, and a day below 7 would
    // give zero or negative keys.
    const int day = today - back;
    for (Challenge kind : kDayGameChallenges) {
      const bool isLetters = challengeGame(kind) == Game::letters;
      TreeValue playersNode;
      for (int p = 0; p < players; ++p) {
        const std::string name = "Player" + std::to_string(p);
        // Word lengths cycle through 1 to 9, so player 9 has one letter again, like player 0. Both
        // numbers scores, 7 and 10, are above 4, which makes numbersResultLine() write the
        // calculation and not "Not Found".
        const std::string line =
            isLetters
                ? lettersResultLine(std::string(size_t(p % 9 + 1), 'A'), name, "GB")
                : numbersResultLine(p % 2 ? 10 : 7, "75*4+100+6+3+2", "411", false, name, "GB");
        playersNode.with(challengePlayerKey(name, "GB"), TreeValue::text(line));
      }
      nodes.challengeDay(kind, day).setValue(
          TreeValue()
              .with(isLetters ? "LettersToSubmit" : "NumbersToSubmit",
                    TreeValue::textList(isLetters ? letters : numbers))
              .with("players", std::move(playersNode)));
    }
    for (bool advanced : {false, true}) {
      TreeValue board;
      for (int p = 0; p < players; ++p)
        board.with(playerKey("Player" + std::to_string(p), "GB"),
                   TreeValue::text(comboScoreValue(p % 150)));
      nodes.comboDay(advanced, day).setValue(board);
    }
    // Settling after each day keeps one day's writes at most outstanding. On failure the days
    // already written stay stored.
    if (!d.device.settle()) return false;
  }
  TreeValue badges, percentages;
  for (int p = 0; p < players; ++p) {
    const std::string key = playerKey("Player" + std::to_string(p), "GB");
    badges.with(key, TreeValue::text(badgeValue(p)));
  }
  nodes.badgesDay(today).setValue(badges);
  for (int type = 0; type < 5; ++type) {
    TreeValue level;
    for (int p = 0; p < players; ++p)
      level.with(playerKey("Player" + std::to_string(p), "GB"),
                 TreeValue::text(percentageValue(Game(type), p * 3)));
    // Child "0" is the slot percentageLevelSlot() gives for level 1. Player 10 gets 30 percent,
    // stored as "0030%" for letters and "00030%" for numbers.
    nodes.percentageDay(today).child(std::to_string(type)).child("0").setValue(level);
  }
  for (Game kind : {Game::letters, Game::numbers}) {
    for (int g = 0; g < games; ++g) {
      TextList names, lines;
      for (int p = 0; p < gamePlayers; ++p) {
        // The name goes in first because the line below takes it from names.back(), which keeps
        // both lists in the same order.
        names.push_back("Player" + std::to_string(p));
        lines.push_back(kind == Game::letters
                            ? lettersResultLine("STREAMING", names.back(), "GB")
                            : numbersResultLine(10, "75*4", "300", false, names.back(), "GB"));
      }
      nodes.postedRoot(kind).push().setValue(
          postedGameValue(kind, lines, kind == Game::letters ? letters : numbers, names));
    }
  }
  // Twenty players enter each hall whatever `players` is, so a small seed has hall names that
  // appear on no board.
  for (Game kind : {Game::letters, Game::numbers, Game::conundrum})
    for (int p = 0; p < 20; ++p)
      nodes.hallOfFamePlayer(kind, playerKey("Player" + std::to_string(p), "GB")).setValue("");
  return d.device.settle();
}

}  // namespace quorvalle::community::testing
