// The behaviours the game relies on, run against every backend: the embedded store, a Redis
// server, and quorvalle-server in front of that Redis server (both skipped unless
// QUORVALLE_TEST_REDIS names one; scripts/ci-redis.sh starts one), and a Redis Cluster, straight
// and with quorvalle-server in front of it (skipped unless QUORVALLE_TEST_REDIS_CLUSTER names one;
// scripts/local-cluster.sh starts one).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/treedb/embedded_tree_database.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/tree_test_support.h"

namespace quorvalle {
namespace {

using testing::TestDevice;

// ---- backends --------------------------------------------------------------------------------

class EmbeddedBackend {
 public:
  // There is no precondition to check, so `why` is left untouched and the suite runs on this
  // backend with no environment set.
  bool available(std::string&) { return true; }
  std::unique_ptr<TreeDatabase> connect(TestDevice& device) {
    // Each device gets a database of its own over the one store_, which is how two devices of a
    // test come to see each other's writes. The next test has a fresh fixture, and so an empty
    // store.
    return std::make_unique<EmbeddedTreeDatabase>(store_, device.queue, device.log, device.clock);
  }

 private:
  // The databases made by connect() are given this store, so it has to outlive them. The fixture
  // sees to that by declaring backend_ before devices_.
  EmbeddedTreeStore store_;
};

// available() has to run, and return true, before connect(): connect() dereferences server_, which
// stays empty until then. SetUp() keeps that order by skipping the test when no server is found.
class RedisBackend {
 public:
  bool available(std::string& why) {
    // On failure the helper's `why` becomes the skip message the fixture prints.
    server_ = testing::redisTestServer(why);
    return server_.has_value();
  }
  std::unique_ptr<TreeDatabase> connect(TestDevice& device) {
    // The same endpoint and game go to every device of the test, so they all meet in the same
    // data. What separates one test from another is the top-level key chosen in SetUp(), not the
    // connection.
    return std::make_unique<RedisTreeDatabase>(testing::redisTestOptions(server_->endpoint, server_->game),
                                               device.queue, device.log, device.clock);
  }

 private:
  std::optional<testing::RedisTestServer> server_;
};

// Works as RedisBackend does, with the same rule that available() comes before connect(), but
// through the cluster client, RedisClusterTreeDatabase. The two clients are separate types, so
// each needs its own run of the suite.
class RedisClusterBackend {
 public:
  bool available(std::string& why) {
    cluster_ = testing::redisTestCluster(why);
    return cluster_.has_value();
  }
  std::unique_ptr<TreeDatabase> connect(TestDevice& device) {
    return std::make_unique<RedisClusterTreeDatabase>(testing::redisClusterTestOptions(*cluster_, cluster_->game),
                                                      device.queue, device.log, device.clock);
  }

 private:
  std::optional<testing::RedisTestCluster> cluster_;
};

// The client under test is ServiceTreeDatabase in both variants; the flag picks just which running
// service it talks to. A difference between the two runs therefore comes from what stands behind
// the service, not from the client.
template <bool kOnCluster>
class ServiceBackendOn {
 public:
  bool available(std::string& why) {
    // A null pointer is the sign that no service could be had, with the reason in `why`.
    service_ = kOnCluster ? testing::sharedClusterTestService(why) : testing::sharedTestService(why);
    return service_ != nullptr;
  }
  std::unique_ptr<TreeDatabase> connect(TestDevice& device) {
    // The client is given the service's endpoint and nothing about Redis, so whatever the tests
    // see has passed through the service.
    return std::make_unique<ServiceTreeDatabase>(testing::serviceTestOptions(service_->endpoint()), device.queue,
                                                 device.log, device.clock);
  }

 private:
  // Borrowed, not owned: the helpers hand out a shared process, and this class never stops or
  // deletes it.
  testing::ServiceProcess* service_ = nullptr;
};
using ServiceBackend = ServiceBackendOn<false>;
using ServiceOnClusterBackend = ServiceBackendOn<true>;

// ---- what listeners saw ----------------------------------------------------------------------

struct Seen {
  // The last key of the path alone, as TreeSnapshot::key() gives it: a listener on "match/chat"
  // records "chat".
  std::string key;
  bool exists = false;
  // Empty for a missing node and for a node with children alike, so a comparison needs `exists`
  // and `children` to tell the two apart.
  std::string text;
  // Keys of the direct children, without their values. Two records of a node compare equal when
  // just a value below a child differs: "match" with exitGame "No" and with exitGame "yes" are
  // both branch("match", {"exitGame"}).
  std::vector<std::string> children;
  // Compares the four fields, and the order of `children` counts, so an expectation on a Seen also
  // checks key order.
  bool operator==(const Seen&) const = default;
};

// GoogleTest finds this operator through the namespace of Seen and uses it in failure messages. A
// branch prints as match="" [chat exitGame ] and a missing node as match (missing)"". The quotes
// make trailing spaces in a text visible.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  out << s.key << (s.exists ? "=" : " (missing)") << '"' << s.text << '"';
  if (!s.children.empty()) {
    out << " [";
    for (const auto& c : s.children) out << c << ' ';
    out << ']';
  }
  return out;
}

// Copies what the tests compare out of the snapshot, so a record does not depend on the snapshot
// living longer than the callback.
Seen seenOf(const TreeSnapshot& s) {
  Seen seen{s.key(), s.exists(), s.text(), {}};
  for (const auto& child : s.children()) seen.children.push_back(child.key());
  return seen;
}

// With text() and branch() below, builds the expected record for one of the three states a node
// can be in: missing, holding a text, or holding children.
Seen missing(std::string key) { return Seen{std::move(key), false, "", {}}; }
Seen text(std::string key, std::string value) { return Seen{std::move(key), true, std::move(value), {}}; }
Seen branch(std::string key, std::vector<std::string> children) {
  return Seen{std::move(key), true, "", std::move(children)};
}

// Collects what a listener was given, in order of delivery. The function from fn() holds a pointer
// to this object, so a Recorder must not move and must outlive its listeners; the tests declare it
// before the ListenerHandle, which is then destroyed first.
struct Recorder {
  std::vector<Seen> seen;
  ListenerFn fn() {
    return [this](const TreeSnapshot& s) { seen.push_back(seenOf(s)); };
  }
  // Empties the list as it returns it, so the next take() covers just the events since this one.
  // Tests also call it for that effect alone, to drop the event that attaching raises.
  std::vector<Seen> take() { return std::exchange(seen, {}); }
};

// ---- the fixture -----------------------------------------------------------------------------

template <typename Backend>
class TreeDatabaseConformance : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp() and keeps the test body from running, so no test reaches
  // connect() on a backend that is not available.
  void SetUp() override {
    std::string why;
    if (!backend_.available(why)) GTEST_SKIP() << why;
    // A server keeps its data from one test to the next, and the fixture removes nothing
    // afterwards. A top-level key of its own lets each test start from a missing node.
    top_ = testing::uniqueKey("conformance");
  }

  // Devices are made on first use, and asking for device 1 also makes device 0. Growing the vector
  // takes no lock, so a test that uses threads has to make its devices before starting them.
  TestDevice& device(size_t i = 0) {
    while (devices_.size() <= i) {
      // The device must exist before connect(), which passes its queue, log and clock to the
      // database. Holding it by unique_ptr keeps its address the same when the vector grows.
      auto d = std::make_unique<TestDevice>();
      d->db = backend_.connect(*d);
      devices_.push_back(std::move(d));
    }
    return *devices_[i];
  }
  TreeDatabase& db(size_t i = 0) { return *device(i).db; }

  // This test's own top-level node, or a node below it.
  DatabaseReference node(size_t dev = 0, std::string_view below = "") {
    // The same `below` with another `dev` names the same place in the tree, reached through
    // another client. That is how a test writes on one device and listens on the other.
    DatabaseReference ref = db(dev).reference(top_);
    return below.empty() ? ref : db(dev).reference(top_ + "/" + std::string(below));
  }

  // Every device has received everything every device issued so far: two rounds, so a device
  // settled early also sees what a later one wrote.
  void settleAll() {
    // Covers the devices made so far. The tests count on TestDevice::settle() to run the queued
    // callbacks too, unlike the database's own settle(), which leaves them in the queue. A failed
    // ASSERT here leaves this helper, but the calling test goes on.
    for (int round = 0; round < 2; ++round)
      for (auto& d : devices_) ASSERT_TRUE(d->settle());
  }

  // Reads once everything issued so far has landed, and waits for the continuation.
  ReadResult readNow(const DatabaseReference& ref) {
    // Lets writes still on their way from other devices land first; the order of writes and reads
    // is only a matter of issue order within one device.
    settleAll();
    ReadResult out;
    bool called = false;
    // The continuation writes to locals of this function by reference, so it has to run before
    // readNow() returns. The settleAll() after it is what brings that about.
    ref.read([&](const ReadResult& r) {
      out = r;
      called = true;
    });
    settleAll();
    EXPECT_TRUE(called) << "the read's continuation did not run";
    return out;
  }

  // Whether `log` got an error line holding `fragment` after its first `mark` lines.
  static bool loggedSince(const RecordingLog& log, size_t mark, std::string_view fragment) {
    // Takes a copy of the lines, so the loop works on a fixed list. A caller reads lines().size()
    // just before the step it tests and passes it as `mark`, which keeps an earlier error with the
    // same words from passing for the new one.
    const auto lines = log.lines();
    for (size_t i = mark; i < lines.size(); ++i)
      if (lines[i].level == LogLevel::kError && lines[i].text.find(fragment) != std::string::npos) return true;
    return false;
  }

  // Members are destroyed in reverse order, so the devices and their databases go before the
  // backend that holds the embedded store. Moving this below devices_ would turn that round.
  Backend backend_;
  std::string top_;
  std::vector<std::unique_ptr<TestDevice>> devices_;
};

using Backends =
    ::testing::Types<EmbeddedBackend, RedisBackend, RedisClusterBackend, ServiceBackend, ServiceOnClusterBackend>;
// Gives each instance of the suite a readable suffix in test names and filters in place of a bare
// index.
class BackendNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    // Whatever type is not listed here falls through to "Service", so a backend added to Backends
    // needs a line of its own or it shares that name.
    if constexpr (std::is_same_v<T, EmbeddedBackend>) return "Embedded";
    if constexpr (std::is_same_v<T, RedisBackend>) return "Redis";
    if constexpr (std::is_same_v<T, RedisClusterBackend>) return "RedisCluster";
    if constexpr (std::is_same_v<T, ServiceOnClusterBackend>) return "ServiceOnRedisCluster";
    return "Service";
  }
};
// Each TYPED_TEST below is compiled and run once per type in Backends. The tests are members of a
// class template, which is why they reach the fixture through `this->`.
TYPED_TEST_SUITE(TreeDatabaseConformance, Backends, BackendNames);

// ---- reads -----------------------------------------------------------------------------------

TYPED_TEST(TreeDatabaseConformance, MissingNodeReadsAsNotExistingWithNoChildren) {
  // A missing node is a successful read: the result has a value, and the snapshot in it says the
  // node does not exist. A failed read, as of the root, has no value at all.
  const ReadResult r = this->readNow(this->node(0, "nobody/here"));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->key(), "here");
  EXPECT_FALSE(r->exists());
  EXPECT_EQ(r->text(), "");
  EXPECT_EQ(r->childCount(), 0u);
  EXPECT_TRUE(r->children().empty());
  EXPECT_FALSE(r->hasChild("x"));
  // Asking a missing node for a child gives another missing snapshot, so a reader can go down a
  // path without testing each step.
  EXPECT_FALSE(r->child("x").exists());
}

TYPED_TEST(TreeDatabaseConformance, SnapshotGivesKeyTextChildrenCountAndChildByKey) {
  // The shape of a posted letters game: lists stored as children "0", "1", ...
  this->node(0, "game").setValue(TreeValue()
                                     .with("LettersToSubmit", TreeValue::textList({"Q", "U", "A"}))
                                     .with("players", TreeValue::textList({"Wordsmith"}))
                                     .with("gameid", TreeValue::integer(17)));
  this->settleAll();
  const ReadResult r = this->readNow(this->node(0, "game"));
  ASSERT_TRUE(r && r->exists());
  EXPECT_EQ(r->key(), "game");
  // Counts direct children: the three letters and the one player inside the lists add nothing to
  // it.
  EXPECT_EQ(r->childCount(), 3u);
  EXPECT_TRUE(r->hasChild("players"));
  EXPECT_FALSE(r->hasChild("words"));
  const TreeSnapshot letters = r->child("LettersToSubmit");
  ASSERT_EQ(letters.childCount(), 3u);
  EXPECT_EQ(letters.child("0").text(), "Q");
  EXPECT_EQ(letters.child("2").text(), "A");
  EXPECT_EQ(r->child("gameid").text(), "17");
  // The key order differs from the order of writing: "LettersToSubmit" comes before "gameid"
  // because upper-case letters have lower character codes.
  EXPECT_EQ(seenOf(*r), branch("game", {"LettersToSubmit", "gameid", "players"}));
}

TYPED_TEST(TreeDatabaseConformance, ChildrenListInKeyOrder) {
  // Integer-like keys numerically first, then every other key by character code.
  const std::vector<std::string> written = {"b", "10", "a", "9", "B", "0", "010", "a b", "-x", "_z", "2", "\xC3\xA9"};
  TreeValue value;
  // with() changes `value` in place, so its result can be dropped. The keys go in out of order, so
  // the listing below cannot come out right by keeping the order of writing.
  for (const auto& k : written) value.with(k, TreeValue::text("v"));
  this->node(0, "order").setValue(value);
  const ReadResult r = this->readNow(this->node(0, "order"));
  ASSERT_TRUE(r);
  // "9" comes before "10" because both count as integers. "010" does not, because of its leading
  // zero, so it is sorted by character code: after "-x" ('-' is 0x2D, '0' is 0x30) and before "B"
  // (0x42). "a" precedes "a b" as its prefix, and the two-byte key, starting with 0xC3, comes
  // last.
  EXPECT_EQ(seenOf(*r).children,
            (std::vector<std::string>{"0", "2", "9", "10", "-x", "010", "B", "_z", "a", "a b", "b", "\xC3\xA9"}));
}

TYPED_TEST(TreeDatabaseConformance, PushKeysListInCreationOrder) {
  std::vector<std::string> pushed;
  for (int i = 0; i < 40; ++i) {  // many within one millisecond
    // push() hands out the key on the device itself: it can be read here before anything has been
    // written.
    DatabaseReference child = this->node(0, "posted").push();
    pushed.push_back(child.key());
    child.setValue(TreeValue().with("players", TreeValue::textList({std::string("p").append(std::to_string(i))})));
  }
  // Read through a second device, so the order has to follow from the keys as stored and not from
  // what the pushing device remembers.
  const ReadResult r = this->readNow(this->node(1, "posted"));
  ASSERT_TRUE(r);
  EXPECT_EQ(seenOf(*r).children, pushed);
  EXPECT_EQ(r->children().back().child("players").child("0").text(), "p39");
}

// The two extremes need all 64 bits. A backend that passed integers through a double, exact only
// up to 2^53, would give other digits for them.
TYPED_TEST(TreeDatabaseConformance, IntegersReadAsDecimalText) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "0"}, {10, "10"}, {-7, "-7"}, {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"}};
  for (size_t i = 0; i < cases.size(); ++i) this->node(0, "n/" + std::to_string(i)).setValue(cases[i].first);
  const ReadResult r = this->readNow(this->node(0, "n"));
  ASSERT_TRUE(r);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(r->child(std::to_string(i)).text(), cases[i].second);
}

TYPED_TEST(TreeDatabaseConformance, NodeWithChildrenReadsAsEmptyText) {
  // gamePicked between games holds {game: "none"}: a listener reading it as text gets no game.
  this->node(0, "gamePicked").setValue(TreeValue().with("game", TreeValue::text("none")));
  const ReadResult r = this->readNow(this->node(0, "gamePicked"));
  ASSERT_TRUE(r && r->exists());
  // An empty text here does not mean an empty node: hasChildren() is what tells the two apart.
  EXPECT_EQ(r->text(), "");
  EXPECT_TRUE(r->hasChildren());
  EXPECT_EQ(r->child("game").text(), "none");
}

TYPED_TEST(TreeDatabaseConformance, OddShapesReadAsTextsWithoutFailing) {
  // A reader expecting a list finds a text, and one expecting a text finds a list.
  this->node(0, "odd/numbers").setValue("none");
  this->node(0, "odd/letters").setValue(TreeValue::textList({"A", "B"}));
  const ReadResult r = this->readNow(this->node(0, "odd"));
  ASSERT_TRUE(r);
  const TreeSnapshot numbers = r->child("numbers");
  EXPECT_EQ(numbers.childCount(), 0u);
  // A text has no children, so child() on it gives a missing snapshot, and the next step down from
  // that gives one too.
  EXPECT_FALSE(numbers.child("6").exists());
  EXPECT_EQ(numbers.child("6").child("deeper").text(), "");
  EXPECT_EQ(r->child("letters").text(), "");
  EXPECT_EQ(r->child("letters").child("1").text(), "B");
}

TYPED_TEST(TreeDatabaseConformance, AReadGivesTheNodeAsItWasWhenIssuedWhateverTheDeviceWritesNext) {
  // Over 5,000 values: on Redis a node that size is read in more than one piece.
  for (int part = 0; part < 6; ++part) {
    // Six writes of 1,000 values make the 6,000. They are split because a single write may hold no
    // more than kMaxLeavesPerWrite values.
    TreeValue values;
    for (int i = 0; i < 1000; ++i) values.with(std::to_string(i), TreeValue::text("v" + std::to_string(i)));
    this->node(0, "big/" + std::to_string(part)).setValue(values);
  }
  this->settleAll();
  ReadResult big, top;
  int called = 0;
  // Both reads are issued before the two writes below, with no settling in between, so reads and
  // writes are under way together. The reads must still show the state from before either write.
  this->node(0, "big").read([&](const ReadResult& r) { big = r, ++called; });
  this->node(0).read([&](const ReadResult& r) { top = r, ++called; });
  this->node(0, "big/5/999").setValue("changed");
  this->node(0, "late").setValue("x");
  this->settleAll();
  // Both continuations must have run exactly once; without this check a read that never answered
  // would be judged on an untouched result.
  ASSERT_EQ(called, 2);
  ASSERT_TRUE(big && top);
  ASSERT_EQ(big->childCount(), 6u);
  // A full count in each part shows that no piece of the long read was dropped or read twice.
  for (const TreeSnapshot& part : big->children()) EXPECT_EQ(part.childCount(), 1000u) << part.key();
  // The value from before the write of "changed", even though 999 is in the last part and so
  // likely to be read late.
  EXPECT_EQ(big->child("5").child("999").text(), "v999");
  // "late" is absent although it was written before the reads were settled.
  EXPECT_EQ(seenOf(*top), branch(this->top_, {"big"}));
  EXPECT_EQ(top->child("big").child("0").child("7").text(), "v7");
  // A text at the top-level node is all it holds.
  this->node(0).setValue("alone");
  const ReadResult alone = this->readNow(this->node(1));
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->text(), "alone");
  EXPECT_FALSE(alone->hasChildren());
}

// Every value below a read node, as "place=text" in key order, for comparing whole reads.
std::string leavesOf(const TreeSnapshot& node, const std::string& at = "") {
  // At the top of a read this tells a node that is gone from one that holds a text: the first
  // gives "(missing)", the second "=closed " with nothing before the equals sign, since `at` is
  // still empty.
  if (!node.exists()) return "(missing)";
  if (!node.hasChildren()) return at + "=" + node.text() + " ";
  std::string out;
  // Builds the place one key at a time: "day", then "day/players", then "day/players/p1", where
  // the text ends it as "day/players/p1=a ". The test for an empty `at` keeps a slash from the
  // front.
  for (const TreeSnapshot& child : node.children()) out += leavesOf(child, at.empty() ? child.key() : at + "/" + child.key());
  return out;
}

// A node read again with nothing changed is served from one kept copy on Redis: whatever change
// comes at, above or below it (or elsewhere in its top-level node), the next read is the node as
// it is now, never the copy made before.
TYPED_TEST(TreeDatabaseConformance, AReadAfterAChangeNeverGivesTheNodeAsItWasBefore) {
  const TreeValue day = TreeValue()
                            .with("players", TreeValue()
                                                 .with("p1", TreeValue::text("a"))
                                                 .with("p2", TreeValue::text("b"))
                                                 .with("p3", TreeValue::text("c")))
                            .with("year", TreeValue::text("2027"));
  // Each value ends with a space, the last one included, because leavesOf() adds it after every
  // text.
  const std::string asWritten = "players/p1=a players/p2=b players/p3=c year=2027 ";
  struct Case {
    const char* name;
    // Run later, in the loop, after the node has been written and read. The lambdas reach the
    // fixture by reference, which holds as `cases` lives no longer than the test.
    std::function<void()> change;
    std::string day;  // the day's values after the change
    std::string top;  // the top-level node's
  };
  const std::vector<Case> cases = {
      {"a value below it changes", [&] { this->node(0, "day/players/p1").setValue("changed"); },
       "players/p1=changed players/p2=b players/p3=c year=2027 ",
       "day/players/p1=changed day/players/p2=b day/players/p3=c day/year=2027 "},
      {"a value is added below it", [&] { this->node(0, "day/players/p4").setValue("d"); },
       "players/p1=a players/p2=b players/p3=c players/p4=d year=2027 ",
       "day/players/p1=a day/players/p2=b day/players/p3=c day/players/p4=d day/year=2027 "},
      {"a value below it is removed", [&] { this->node(0, "day/players/p2").removeValue(); },
       "players/p1=a players/p3=c year=2027 ", "day/players/p1=a day/players/p3=c day/year=2027 "},
      {"it is written anew", [&] { this->node(0, "day").setValue(TreeValue().with("year", TreeValue::text("2028"))); },
       "year=2028 ", "day/year=2028 "},
      {"a text takes the place of a value below it", [&] { this->node(0, "day/players").setValue("none"); },
       "players=none year=2027 ", "day/players=none day/year=2027 "},
      {"an update changes a value below it",
       [&] {
         // The update's own result is ignored here: the reads that follow show whether it landed,
         // and any failure would surface in settleAll().
         this->node(0, "day/year").update(
             [](const TreeSnapshot&) -> std::optional<TreeValue> { return TreeValue::text("2029"); },
             [](const UpdateResult&) {});
       },
       "players/p1=a players/p2=b players/p3=c year=2029 ",
       "day/players/p1=a day/players/p2=b day/players/p3=c day/year=2029 "},
      {"the node above it becomes a text", [&] { this->node(0).setValue("closed"); }, "(missing)", "=closed "},
      {"the top-level node is removed and written again",
       [&] {
         this->node(0).removeValue();
         // Lets the removal land and reach the other device before the node comes back, so the
         // case is a node that went away and returned, not one written over.
         this->settleAll();
         this->node(0, "day").setValue(TreeValue().with("year", TreeValue::text("2027")));
       },
       "year=2027 ", "day/year=2027 "},
      {"another node of the top-level node changes", [&] { this->node(0, "elsewhere").setValue("x"); }, asWritten,
       "day/players/p1=a day/players/p2=b day/players/p3=c day/year=2027 elsewhere=x "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one top-level node, so it is cleared first. Otherwise "elsewhere" or "p4"
    // from one case would still be there in the next.
    this->node(0).removeValue();
    this->node(0, "day").setValue(day);
    // Read twice with nothing changed between (the second read keeps a copy), then once more.
    for (int read = 0; read < 3; ++read) {
      // Changes come from device 0 and reads from device 1, so the reader has no knowledge of its
      // own that something changed. Reading both the day and the node above it puts copies at two
      // levels to the test.
      const ReadResult before = this->readNow(this->node(1, "day"));
      const ReadResult whole = this->readNow(this->node(1));
      ASSERT_TRUE(before && whole);
      ASSERT_EQ(leavesOf(*before), asWritten);
      ASSERT_EQ(leavesOf(*whole), "day/players/p1=a day/players/p2=b day/players/p3=c day/year=2027 ");
    }
    c.change();
    // The first read shows that the old copy is not used; the later ones show that a copy made
    // after the change holds the new values.
    for (int read = 0; read < 3; ++read) {
      const ReadResult after = this->readNow(this->node(1, "day"));
      const ReadResult whole = this->readNow(this->node(1));
      ASSERT_TRUE(after && whole);
      EXPECT_EQ(leavesOf(*after), c.day) << "read " << read;
      EXPECT_EQ(leavesOf(*whole), c.top) << "read " << read;
    }
  }
}

// ---- value-changed ---------------------------------------------------------------------------

TYPED_TEST(TreeDatabaseConformance, ValueChangedFiresOnAttachThenOnEveryChangeAtOrBelow) {
  this->node(0, "match/exitGame").setValue("No");
  this->settleAll();
  Recorder seen;
  // The listener sits on a device other than the writer's, so its events have to travel through
  // the backend.
  ListenerHandle handle = this->node(1, "match").onValueChanged(seen.fn());
  this->settleAll();
  EXPECT_EQ(seen.take(), (std::vector<Seen>{branch("match", {"exitGame"})}));

  this->node(0, "match/exitGame").setValue("yes");            // a child
  this->node(0, "match/chat/player1").setValue("hello");      // deeper
  this->node(0, "elsewhere").setValue("x");                   // a sibling: not this node
  this->settleAll();
  // Three writes give two events, as "elsewhere" is no part of this node. The first record lacks
  // "chat" although that was written before settling: an event carries the node as it was after
  // its own write, not the latest state.
  EXPECT_EQ(seen.take(), (std::vector<Seen>{branch("match", {"exitGame"}), branch("match", {"chat", "exitGame"})}));
}

TYPED_TEST(TreeDatabaseConformance, ValueChangedOnMissingNodeFiresWithDoesNotExist) {
  Recorder seen;
  ListenerHandle handle = this->node(0, "waitingPlayers").onValueChanged(seen.fn());
  this->settleAll();
  // Attaching raises an event even when there is nothing there, so a listener can count on a first
  // call.
  EXPECT_EQ(seen.take(), (std::vector<Seen>{missing("waitingPlayers")}));
  this->node(1, "waitingPlayers/player1").setValue("Wordsmith GB");
  this->settleAll();
  EXPECT_EQ(seen.take(), (std::vector<Seen>{branch("waitingPlayers", {"player1"})}));
}

TYPED_TEST(TreeDatabaseConformance, WritingAboveOrBelowALeafReachesTheListener) {
  this->node(0, "gamePicked").setValue("letters");
  this->settleAll();
  Recorder seen;
  ListenerHandle handle = this->node(0, "gamePicked").onValueChanged(seen.fn());
  this->settleAll();
  this->node(1, "gamePicked/game").setValue("none");  // the text becomes a node with a child
  this->node(1, "gamePicked").setValue("numbers");    // and back to a text
  this->settleAll();
  // Both writes were issued before settling, yet the short-lived state with a child is reported
  // too. The first record is the event from attaching.
  EXPECT_EQ(seen.take(), (std::vector<Seen>{text("gamePicked", "letters"), branch("gamePicked", {"game"}),
                                            text("gamePicked", "numbers")}));
}

// ---- child-changed and child-added ------------------------------------------------------------

TYPED_TEST(TreeDatabaseConformance, ChildChangedFiresOnlyWhenAnExistingChildChanges) {
  this->node(0, "playAgain/playAgain").setValue("No");
  this->settleAll();
  Recorder seen;
  ListenerHandle handle = this->node(1, "playAgain").onChildChanged(seen.fn());
  this->settleAll();
  EXPECT_TRUE(seen.take().empty()) << "nothing on attach";

  this->node(0, "playAgain/other").setValue("new");       // created: not a change
  this->node(0, "playAgain/playAgain").setValue("yes");   // changed
  this->node(0, "playAgain/other/deep").setValue("x");    // changed below the child
  this->node(0, "playAgain/other").removeValue();         // removed: not a change
  this->settleAll();
  // Four writes give two events. The write to "other/deep" is reported as a change of "other", the
  // direct child, which by then has turned from a text into a branch.
  EXPECT_EQ(seen.take(), (std::vector<Seen>{text("playAgain", "yes"), branch("other", {"deep"})}));
}

TYPED_TEST(TreeDatabaseConformance, ChildAddedReportsExistingChildrenThenEachNewOne) {
  this->node(0, "board/Bob US").setValue("007 ");
  this->node(0, "board/Ann GB").setValue("012 ");
  this->settleAll();
  Recorder seen;
  ListenerHandle handle = this->node(1, "board").onChildAdded(seen.fn());
  this->settleAll();
  // Existing children arrive in key order, not in the order of writing: Bob was written first, but
  // Ann comes first.
  EXPECT_EQ(seen.take(), (std::vector<Seen>{text("Ann GB", "012 "), text("Bob US", "007 ")}));

  this->node(0, "board/Cat FR").setValue("003 ");
  this->node(0, "board/Ann GB").setValue("013 ");  // changed, not added
  this->settleAll();
  EXPECT_EQ(seen.take(), (std::vector<Seen>{text("Cat FR", "003 ")}));
}

// ---- what raises events ----------------------------------------------------------------------

TYPED_TEST(TreeDatabaseConformance, AnEqualWriteRaisesNoEvent) {
  struct Case {
    const char* name;
    std::function<void(const DatabaseReference&)> write;
  };
  const std::vector<Case> cases = {
      {"text", [](const DatabaseReference& r) { r.setValue("yes"); }},
      {"integer", [](const DatabaseReference& r) { r.setValue(int64_t(10)); }},
      {"subtree", [](const DatabaseReference& r) { r.setValue(TreeValue::textList({"A", "B", "C"})); }},
      {"nothing", [](const DatabaseReference& r) { r.removeValue(); }},
  };
  // In the "nothing" case the first removal already finds no node, so it shows that removing what
  // is missing counts as an equal write as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DatabaseReference at = this->node(0, std::string("equal/") + c.name);
    c.write(at);
    this->settleAll();
    Recorder value, changed;
    ListenerHandle h1 = this->node(1, std::string("equal/") + c.name).onValueChanged(value.fn());
    // Listens one level up, because an equal write must not count as a change of the child either.
    // This kind of listener raises nothing on attach, so just `value` is emptied below.
    ListenerHandle h2 = this->node(1, "equal").onChildChanged(changed.fn());
    this->settleAll();
    value.take();
    // Repeated by the device that made the first write and then by the other, which covers both a
    // backend that compares on the device and one that compares at the store.
    c.write(at);
    c.write(this->node(1, std::string("equal/") + c.name));
    this->settleAll();
    EXPECT_TRUE(value.take().empty());
    EXPECT_TRUE(changed.take().empty());
  }
}

TYPED_TEST(TreeDatabaseConformance, TextAndIntegerOfTheSameDigitsAreDifferentValues) {
  this->node(0, "score").setValue(int64_t(10));
  this->settleAll();
  Recorder seen;
  ListenerHandle handle = this->node(0, "score").onValueChanged(seen.fn());
  this->node(0, "score").setValue("10");
  this->settleAll();
  // The two records look alike because Seen holds no type: the first is the integer 10 seen on
  // attaching, the second the event raised by the text "10". Were the two values taken as equal,
  // there would be one record.
  EXPECT_EQ(seen.take(), (std::vector<Seen>{text("score", "10"), text("score", "10")}));
}

TYPED_TEST(TreeDatabaseConformance, ADevicesOwnWritesReachItsOwnListeners) {
  Recorder mine, theirs;
  ListenerHandle h1 = this->node(0, "exitGame").onValueChanged(mine.fn());
  ListenerHandle h2 = this->node(1, "exitGame").onValueChanged(theirs.fn());
  this->settleAll();
  // Drops the events from attaching, which reported the node as missing.
  mine.take();
  theirs.take();
  this->node(0, "exitGame").setValue("yes");
  this->settleAll();
  // Exactly one event: a device must not report its own write when it issues it and again when it
  // comes back from the backend.
  EXPECT_EQ(mine.take(), (std::vector<Seen>{text("exitGame", "yes")}));
  EXPECT_EQ(theirs.take(), (std::vector<Seen>{text("exitGame", "yes")}));
}

TYPED_TEST(TreeDatabaseConformance, RemovingAnAncestorReachesListenersBelowAsMissing) {
  this->node(0, "wordSubmitted/playerOneWord").setValue("QUARTZ");
  this->settleAll();
  Recorder seen, children;
  ListenerHandle h1 = this->node(1, "wordSubmitted/playerOneWord").onValueChanged(seen.fn());
  // Watches the parent of the removed value, to show that a child that goes away is not reported
  // as a changed child.
  ListenerHandle h2 = this->node(1, "wordSubmitted").onChildChanged(children.fn());
  this->settleAll();
  seen.take();
  this->node(0).removeValue();  // the whole match node, as leaving the lobby does
  this->settleAll();
  // The write named just the top-level node, two levels up, so the backend has to work out which
  // listeners below it are touched.
  EXPECT_EQ(seen.take(), (std::vector<Seen>{missing("playerOneWord")}));
  EXPECT_TRUE(children.take().empty());
}

TYPED_TEST(TreeDatabaseConformance, EachWriteIsOneEventInWriteOrderNeverMerged) {
  this->node(0, "calc/playerTwoCalc").setValue("waiting for opponent...");
  this->settleAll();
  Recorder value, changed;
  ListenerHandle h1 = this->node(1, "calc/playerTwoCalc").onValueChanged(value.fn());
  ListenerHandle h2 = this->node(1, "calc").onChildChanged(changed.fn());
  this->settleAll();
  value.take();
  // The second text is the one the node started with and the third equals the first. A backend
  // that reported just the final state would give one event; each step differs from the one
  // before, so none is dropped as an equal write.
  for (const char* v : {"100 = 25 * 4 : 10", "waiting for opponent...", "100 = 25 * 4 : 10"})
    this->node(0, "calc/playerTwoCalc").setValue(v);
  this->settleAll();
  const std::vector<Seen> expected = {text("playerTwoCalc", "100 = 25 * 4 : 10"),
                                      text("playerTwoCalc", "waiting for opponent..."),
                                      text("playerTwoCalc", "100 = 25 * 4 : 10")};
  EXPECT_EQ(value.take(), expected);
  EXPECT_EQ(changed.take(), expected);
}

// ---- attaching and detaching -----------------------------------------------------------------

TYPED_TEST(TreeDatabaseConformance, DetachingTakesEffectAtOnceAlsoForQueuedEvents) {
  Recorder seen;
  ListenerHandle handle = this->node(0, "menuPicked").onChildChanged(seen.fn());
  this->node(0, "menuPicked/menu").setValue("No");
  this->settleAll();
  // The earlier "No" created the child, which is no change, so this write is the first that raises
  // a child-changed event.
  this->node(0, "menuPicked/menu").setValue("yes");
  // Uses the database's settle() and not settleAll(), because the latter would run the queued
  // event before the handle is detached.
  ASSERT_TRUE(this->db(0).settle(testing::kPatience));  // the event is queued, not yet drained
  handle.detach();
  EXPECT_FALSE(handle.attached());
  // The event is still in the queue and is reached here, after the detach, and must not be
  // delivered.
  this->device(0).queue.drain();
  this->node(0, "menuPicked/menu").setValue("No");
  this->settleAll();
  EXPECT_TRUE(seen.take().empty());
}

TYPED_TEST(TreeDatabaseConformance, TheSameHandlerAttachedTwiceIsDeliveredTwiceAndADetachRemovesOne) {
  Recorder seen;
  const ListenerFn handler = seen.fn();
  ListenerHandle first = this->node(0, "chat/player2").onValueChanged(handler);
  ListenerHandle second = this->node(0, "chat/player2").onValueChanged(handler);
  this->settleAll();
  // One event from attaching for each of the two, though both hold the same function.
  EXPECT_EQ(seen.take().size(), 2u);
  first = ListenerHandle();  // assigning over a handle detaches it
  this->node(1, "chat/player2").setValue("good game");
  this->settleAll();
  // One record, not two and not none: dropping the first handle left the second attached.
  EXPECT_EQ(seen.take(), (std::vector<Seen>{text("player2", "good game")}));
}

TYPED_TEST(TreeDatabaseConformance, AMovedHandleKeepsTheListenerAndItsOwnerDetachesIt) {
  Recorder seen;
  {
    std::vector<ListenerHandle> sceneListeners;  // what a scene holds; destroyed when it goes
    ListenerHandle h = this->node(0, "nextRound").onChildChanged(seen.fn());
    sceneListeners.push_back(std::move(h));
    EXPECT_FALSE(h.attached());  // NOLINT(bugprone-use-after-move): moved-from handles are empty
    this->node(0, "nextRound/nextRound").setValue("No");
    this->settleAll();
    this->node(0, "nextRound/nextRound").setValue("yes");
    this->settleAll();
    // The write of "No" created the child and raised nothing; "yes" is the one change. take() also
    // empties the recorder, so the check after the scope sees just the last write.
    EXPECT_EQ(seen.take().size(), 1u);
  }
  this->node(0, "nextRound/nextRound").setValue("No");
  this->settleAll();
  EXPECT_TRUE(seen.take().empty());
}

TYPED_TEST(TreeDatabaseConformance, ListenersOfADeviceThatGoesAreDetached) {
  Recorder seen;
  ListenerHandle handle = this->node(1, "exitGame").onValueChanged(seen.fn());
  this->settleAll();
  seen.take();
  this->devices_[1]->db.reset();  // the device's client goes first; the handle outlives it
  this->node(0, "exitGame").setValue("yes");
  // settleAll() would call on device 1, whose database is gone, so device 0 is settled by itself.
  // Device 1's queue is still there and is drained by hand, to show that nothing is delivered from
  // it.
  this->devices_[0]->settle();
  this->devices_[1]->queue.drain();
  EXPECT_TRUE(seen.take().empty());
  handle.detach();  // harmless now
}

// ---- refused writes --------------------------------------------------------------------------

TYPED_TEST(TreeDatabaseConformance, KeysWithRefusedCharactersAreLoggedAndNothingIsWritten) {
  const std::vector<std::string> refused = {"a.b", "a$", "#1", "[x", "x]", std::string("a\x01"), "a\x7f", "\n", ""};
  Recorder seen;
  ListenerHandle handle = this->node(0).onValueChanged(seen.fn());
  this->settleAll();
  seen.take();
  RecordingLog& log = this->device(0).log;
  for (const auto& key : refused) {
    // PrintToString() escapes the control characters, which would otherwise garble the trace.
    SCOPED_TRACE(::testing::PrintToString(key));
    size_t mark = log.lines().size();
    // Each key is tried in three places: as a child, as a key inside a value, and in the middle of
    // a path. With the empty key the path becomes ".../ok//end", so an empty part between two
    // slashes is refused as well.
    this->node(0).child(key).setValue("x");
    // Checked with no settling in between: the refusal is logged during the call itself.
    EXPECT_TRUE(this->loggedSince(log, mark, "refused"));
    mark = log.lines().size();
    this->node(0).setValue(TreeValue().with(key, TreeValue::text("x")));  // a key inside a value
    EXPECT_TRUE(this->loggedSince(log, mark, "refused"));
    mark = log.lines().size();
    this->db(0).reference(this->top_ + "/ok/" + key + "/end").setValue("x");
    EXPECT_TRUE(this->loggedSince(log, mark, "refused"));
  }
  const size_t mark = log.lines().size();
  this->node(0).child("a/b").setValue("x");  // a child takes one key, never a path
  EXPECT_TRUE(this->loggedSince(log, mark, "refused"));
  // This call also uses up the failure: settle() reports a failed write once. Without it, the
  // settleAll() below would be the one to fail.
  EXPECT_FALSE(this->db(0).settle(testing::kPatience)) << "a refused write is not settled";
  this->settleAll();
  EXPECT_TRUE(seen.take().empty());
  const ReadResult r = this->readNow(this->node(0));
  ASSERT_TRUE(r);
  // Nothing at all is left behind, not even the "ok" node on the way to a refused key.
  EXPECT_FALSE(r->exists());
}

TYPED_TEST(TreeDatabaseConformance, ValuesOverTheLimitsAreRefused) {
  TreeValue tooDeep = TreeValue::text("bottom");
  // Each turn wraps the value in one more level, so "bottom" ends kMaxDepth keys below the node it
  // is written to. That node is itself two keys deep, which takes the whole path past the limit.
  for (size_t i = 0; i < kMaxDepth; ++i) tooDeep = TreeValue().with("d", std::move(tooDeep));
  std::vector<TreeValue> many(kMaxLeavesPerWrite + 1, TreeValue::text("x"));
  // Every text is exactly as long as a text may be, so none of them is refused for its own length;
  // it is their sum, 100 times kMaxTextBytes, that is too large.
  std::vector<TreeValue> large(100, TreeValue::text(std::string(kMaxTextBytes, 'x')));
  const std::vector<std::pair<const char*, TreeValue>> cases = {
      {"too deep", tooDeep},
      {"text too long", TreeValue::text(std::string(kMaxTextBytes + 1, 'x'))},
      {"too many values", TreeValue::list(many)},
      {"too large", TreeValue::list(large)},
  };
  RecordingLog& log = this->device(0).log;
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    const size_t mark = log.lines().size();
    this->node(0, "limits").setValue(value);
    EXPECT_TRUE(this->loggedSince(log, mark, "refused"));
    // Takes up the failure of this case, so that it is not carried into the next one or into
    // readNow() below.
    EXPECT_FALSE(this->db(0).settle(testing::kPatience));
  }
  // A text of exactly the limit is accepted, while one byte more was refused above: the limit
  // itself is allowed.
  this->node(0, "limits/fits").setValue(std::string(kMaxTextBytes, 'x'));
  const ReadResult r = this->readNow(this->node(0, "limits"));
  ASSERT_TRUE(r);
  // "fits" is the one child, so none of the refused values was stored in part.
  EXPECT_EQ(r->childCount(), 1u);
  EXPECT_EQ(r->child("fits").text().size(), kMaxTextBytes);
}

TYPED_TEST(TreeDatabaseConformance, TheRootCanBeNeitherWrittenNorRead) {
  this->db(0).root().setValue("x");
  EXPECT_TRUE(this->device(0).log.contains("root", LogLevel::kError));
  // Has to come before readNow(), whose settleAll() expects no failure to be outstanding.
  EXPECT_FALSE(this->db(0).settle(testing::kPatience));
  const ReadResult r = this->readNow(this->db(0).root());
  // No value, as opposed to a snapshot that does not exist: the read was refused, which says
  // nothing about whether the tree is empty.
  EXPECT_FALSE(r.has_value());
}

TYPED_TEST(TreeDatabaseConformance, AWritesCompletionSaysWhetherItWasStored) {
  DatabaseReference at = this->node(0, "entry");
  // The second case stores what is already there. It answers true although such a write raises no
  // event, so true means that the node holds the value, not that it changed.
  const std::vector<std::pair<const char*, std::function<void(WriteDone)>>> cases = {
      {"a write", [&](WriteDone d) { at.setValue("x", std::move(d)); }},
      {"the same again", [&](WriteDone d) { at.setValue("x", std::move(d)); }},
      {"a removal", [&](WriteDone d) { at.removeValue(std::move(d)); }},
      {"a refused key", [&](WriteDone d) { this->node(0).child("a.b").setValue(int64_t{1}, std::move(d)); }},
      {"over the limits", [&](WriteDone d) { at.setValue(std::string(kMaxTextBytes + 1, 'x'), std::move(d)); }},
  };
  const std::vector<bool> expected = {true, true, true, false, false};  // a refused one may answer first
  std::vector<bool> stored(cases.size());
  // Each completion writes to its own index, so the order in which the answers come does not
  // matter.
  for (size_t i = 0; i < cases.size(); ++i) cases[i].second([&stored, i](bool s) { stored[i] = s; });
  // The result is not checked, as the two refused writes may well make it false. Draining the
  // queue afterwards runs the completions.
  this->db(0).settle(testing::kPatience);
  this->device(0).queue.drain();
  EXPECT_EQ(stored, expected);
}

// ---- atomic updates ----------------------------------------------------------------------------

// The texts of a list node ("0", "1", ... in order), as the game stores lists.
std::vector<std::string> listTexts(const TreeSnapshot& node) {
  // children() gives "9" before "10", so the texts keep list order beyond ten entries, where plain
  // character order would not.
  std::vector<std::string> texts;
  for (const auto& child : node.children()) texts.push_back(child.text());
  return texts;
}

// An update that appends `entry` to the list the node holds.
UpdateFn appending(std::string entry) {
  // The function may run again when another device wrote the node in the meantime, so it works
  // from the `now` it is given and copies `entry` instead of moving it out. A missing node gives
  // an empty list, and the result is then a list of one.
  return [entry = std::move(entry)](const TreeSnapshot& now) -> std::optional<TreeValue> {
    std::vector<std::string> texts = listTexts(now);
    texts.push_back(entry);
    return TreeValue::textList(texts);
  };
}

// Plays the part of Recorder for updates: fn() holds a pointer to this object, so it has to stay
// in place until the last answer has come.
struct UpdateOutcomes {
  std::vector<UpdateResult> results;
  UpdateDone fn() {
    return [this](const UpdateResult& r) { results.push_back(r); };
  }
};

// Read-modify-writes lost each other's answers: ten players posting to one game kept a few.
TYPED_TEST(TreeDatabaseConformance, ConcurrentUpdatesOfOneNodeFromManyDevicesAllLand) {
  constexpr int kDevices = 4, kUpdates = 25;
  std::vector<UpdateOutcomes> outcomes(kDevices);
  // Makes the four devices before the threads start, as device() may grow the vector without a
  // lock. Inside the threads node() then just looks them up.
  for (int d = 0; d < kDevices; ++d) this->device(d);
  // Each device issues from a thread of its own, all at once, as the game's devices would.
  std::vector<std::thread> threads;
  for (int d = 0; d < kDevices; ++d)
    threads.emplace_back([this, d, &outcomes] {
      // Each thread uses its own device and its own outcomes entry, so what they contend for is
      // the node, not anything in the test.
      for (int u = 0; u < kUpdates; ++u)
        this->node(d, "results").update(appending("d" + std::to_string(d) + "u" + std::to_string(u)), outcomes[d].fn());
    });
  // All updates have been issued once the threads have joined; only then can settleAll() wait for
  // the whole of them.
  for (auto& t : threads) t.join();
  this->settleAll();

  // A multiset, so that an entry stored twice shows up as surely as one that was lost. The 4
  // devices with 25 updates each make 100 entries, from "d0u0" to "d3u24".
  std::multiset<std::string> expected;
  for (int d = 0; d < kDevices; ++d) {
    ASSERT_EQ(outcomes[d].results.size(), size_t(kUpdates)) << "device " << d;
    for (int u = 0; u < kUpdates; ++u) {
      expected.insert("d" + std::to_string(d) + "u" + std::to_string(u));
      EXPECT_TRUE(outcomes[d].results[u].stored) << "device " << d << " update " << u;
    }
  }
  const ReadResult r = this->readNow(this->node(0, "results"));
  ASSERT_TRUE(r);
  const std::vector<std::string> stored = listTexts(*r);
  EXPECT_EQ(std::multiset<std::string>(stored.begin(), stored.end()), expected);
  // One device's updates land in the order it issued them.
  for (int d = 0; d < kDevices; ++d) {
    std::vector<std::string> own;
    for (const auto& s : stored)
      if (s.starts_with("d" + std::to_string(d) + "u")) own.push_back(s);
    // The comparison above has already shown that each device's 25 entries are there, so this loop
    // checks just their order: "d1u0", "d1u1" and so on, with other devices' entries in between.
    for (size_t u = 0; u < own.size(); ++u) EXPECT_EQ(own[u], "d" + std::to_string(d) + "u" + std::to_string(u));
  }
}

TYPED_TEST(TreeDatabaseConformance, AnUpdateSeesTheNodeAsItIsAndKeepsItsPlaceAmongWrites) {
  UpdateOutcomes outcomes;
  DatabaseReference best = this->node(0, "best");
  // None of the calls on "best" waits for the one before, so the results below rest on the device
  // keeping its writes and updates in one order.
  best.setValue("12");
  // The change sees "12", and the write after it lands after it.
  best.update([](const TreeSnapshot& now) -> std::optional<TreeValue> { return TreeValue::text(now.text() + "+1"); },
              outcomes.fn());
  best.setValue("later");
  // Left as it is: stored, with the value it saw.
  best.update([](const TreeSnapshot&) -> std::optional<TreeValue> { return std::nullopt; }, outcomes.fn());
  // A missing node is seen as missing, and an answer of nothing removes the node.
  DatabaseReference gone = this->node(0, "gone");
  gone.update([](const TreeSnapshot& now) -> std::optional<TreeValue> {
    return TreeValue::text(now.exists() ? "was there" : "was missing");
  }, outcomes.fn());
  // An optional holding a default TreeValue, which stands for nothing and so removes the node. It
  // is not the same as std::nullopt, which leaves the node as it is.
  gone.update([](const TreeSnapshot&) -> std::optional<TreeValue> { return std::optional<TreeValue>(std::in_place); }, outcomes.fn());
  this->settleAll();

  ASSERT_EQ(outcomes.results.size(), 4u);
  for (const auto& r : outcomes.results) EXPECT_TRUE(r.stored);
  // The result carries the value this update stored, not "later", which had replaced it by the
  // time the answers were checked.
  EXPECT_EQ(outcomes.results[0].value.text(), "12+1");
  EXPECT_EQ(outcomes.results[1].value.text(), "later");
  EXPECT_EQ(outcomes.results[2].value.text(), "was missing");
  // The removal counts as stored, and the value it reports is the node as missing.
  EXPECT_FALSE(outcomes.results[3].value.exists());
  EXPECT_EQ(this->readNow(this->node(1, "best"))->text(), "later");
  EXPECT_FALSE(this->readNow(this->node(1, "gone"))->exists());
}

TYPED_TEST(TreeDatabaseConformance, AnUpdateThatCanNotLandReportsFailureAndWritesNothing) {
  // Made here so that the change function, which runs while the update is under way, does not have
  // to add a device to the fixture.
  this->device(1);
  UpdateOutcomes outcomes;
  // Another device writes the node every time the change has worked out its answer: the update
  // never finds the node as it saw it, and gives up.
  int runs = 0;
  TreeDatabase* other = &this->db(1);
  const std::string path = this->node(0, "contested").pathText();
  this->node(0, "contested").update(
      [&runs, other, path](const TreeSnapshot&) -> std::optional<TreeValue> {
        ++runs;
        // The number makes each text differ from the last, so every run leaves the node changed.
        // An equal write might not count as a change, and the update could then land.
        other->reference(path).setValue("other " + std::to_string(runs));
        // Waits until the other device's write has landed before the answer goes back, so the node
        // has changed by the time the update tries to store "mine".
        other->settle(testing::kPatience);
        return TreeValue::text("mine");
      },
      outcomes.fn());
  // An answer over the limits is refused like a write.
  this->node(0, "huge").setValue("small");
  this->node(0, "huge").update(
      [](const TreeSnapshot&) -> std::optional<TreeValue> { return TreeValue::text(std::string(kMaxTextBytes + 1, 'x')); },
      outcomes.fn());
  EXPECT_FALSE(this->db(0).settle(testing::kPatience)) << "settle() says these updates did not land";
  // Runs the completions; the database's settle() above leaves them in the queue.
  this->device(0).queue.drain();

  ASSERT_EQ(outcomes.results.size(), 2u);
  EXPECT_FALSE(outcomes.results[0].stored);
  EXPECT_FALSE(outcomes.results[1].stored);
  // The function ran once per attempt and not again after the last one.
  EXPECT_EQ(runs, kMaxUpdateAttempts);
  EXPECT_TRUE(this->device(0).log.contains("gave up the update of " + path, LogLevel::kError));
  EXPECT_TRUE(this->device(0).log.contains("a text is longer than", LogLevel::kError));
  // The last attempt's write by the other device is what remains, so "mine" never got in.
  EXPECT_EQ(this->readNow(this->node(1, "contested"))->text(), "other " + std::to_string(kMaxUpdateAttempts));
  EXPECT_EQ(this->readNow(this->node(1, "huge"))->text(), "small");
  // The earlier settle() returned false for these two failures; with nothing new gone wrong, the
  // next one is true again.
  EXPECT_TRUE(this->db(0).settle(testing::kPatience)) << "each failure is reported once";
}

}  // namespace
}  // namespace quorvalle
