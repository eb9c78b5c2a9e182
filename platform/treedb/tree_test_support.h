// Support for the tree database's tests and benchmark: test devices (a queue, a recording log and
// a client each), waiting for deliveries, the Redis test server named by the environment, and a
// private redis-server process that a test may stop and start again. No test framework here.
// A TestDevice is used from the one thread that drains its queue (the test's).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/treedb/redis_connection.h"
#include "platform/treedb/redis_tree_database.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/tree_database.h"

namespace quorvalle::testing {

inline constexpr std::chrono::milliseconds kPatience{15000};  // generous: sanitizers are slow

// One running copy of the game as far as the tree database is concerned.
struct TestDevice {
  MainThreadQueue queue;
  RecordingLog log;
  SystemClock clock;
  std::unique_ptr<TreeDatabase> db;

  // Settles the client, then runs what it delivered (one frame's drain). False on timeout.
  bool settle();
};

// Drains `queue` until `done` holds; false when `timeout` runs out first.
bool drainUntil(MainThreadQueue& queue, const std::function<bool()>& done,
                std::chrono::milliseconds timeout = kPatience);

// A top-level key no other test (or earlier run) uses: `hint` plus random letters.
std::string uniqueKey(std::string_view hint);

// The Redis server the tests use, from the environment that scripts/ci-redis.sh prints:
//   QUORVALLE_TEST_REDIS=HOST:PORT
//   QUORVALLE_TEST_REDIS_USER, QUORVALLE_TEST_REDIS_PASSWORD              (the game's user)
//   QUORVALLE_TEST_REDIS_ADMIN_USER (default "default"), QUORVALLE_TEST_REDIS_ADMIN_PASSWORD
struct RedisTestServer {
  RedisEndpoint endpoint;
  RedisCredentials game;
  RedisCredentials admin;
};
// Empty with `why` set when QUORVALLE_TEST_REDIS is not set or malformed.
std::optional<RedisTestServer> redisTestServer(std::string& why);

RedisTreeOptions redisTestOptions(const RedisEndpoint& endpoint, const RedisCredentials& credentials);

// The Redis Cluster the tests use, from the environment that scripts/local-cluster.sh prints:
//   QUORVALLE_TEST_REDIS_CLUSTER=HOST:PORT,HOST:PORT,...   (its nodes)
//   QUORVALLE_TEST_REDIS_CLUSTER_USER, QUORVALLE_TEST_REDIS_CLUSTER_PASSWORD    (the game's user)
//   QUORVALLE_TEST_REDIS_CLUSTER_ADMIN_USER (default "default"), ..._ADMIN_PASSWORD
struct RedisTestCluster {
  std::vector<RedisEndpoint> nodes;
  RedisCredentials game;
  RedisCredentials admin;
};
// Empty with `why` set when QUORVALLE_TEST_REDIS_CLUSTER is not set or malformed.
std::optional<RedisTestCluster> redisTestCluster(std::string& why);
// A cluster client that tries again quickly, knowing every node of `cluster`.
RedisTreeOptions redisClusterTestOptions(const RedisTestCluster& cluster, const RedisCredentials& credentials);

// A redis-server of the test's own, on a free loopback port in a folder of its own, keeping its
// data and users across a stop and a start (a restart of the server), on disk as the deployment
// keeps them (append-only file, synced on every write). The admin is Redis's
// default user with a random password; setUpGameUser() runs scripts/redis-setup.sh.
class RedisServerProcess {
 public:
  // Empty with `why` set when redis-server can't be started. `extraConfig`: more redis.conf lines.
  static std::unique_ptr<RedisServerProcess> launch(std::string& why, const std::string& extraConfig = "");
  RedisServerProcess(const RedisServerProcess&) = delete;
  RedisServerProcess& operator=(const RedisServerProcess&) = delete;
  ~RedisServerProcess();

  const RedisEndpoint& endpoint() const { return endpoint_; }
  const RedisCredentials& admin() const { return admin_; }
  // The server's own folder (removed with it), for files a test gives it.
  const std::filesystem::path& folder() const { return folder_; }

  // Loads the tree functions and creates (or updates) the game user `user` with a new random
  // password, which it returns. Empty on failure.
  std::optional<RedisCredentials> setUpGameUser(const std::string& user, std::string& why);

  // Runs one command as the admin. Empty when the server can't be reached.
  std::optional<RedisReply> admin(const std::vector<std::string>& command, std::string& why);

  // Stops the server (its data is on disk: append-only file, every write synced) and its users
  // (saved by setUpGameUser); start() brings it back with them on the same port.
  bool stop(std::string& why);
  bool start(std::string& why);
  // Kills it without warning (SIGKILL); start() brings it back from what was on disk.
  bool kill();
  // Freezes it (SIGSTOP): connections stay open and nothing answers; resume() thaws it.
  bool pause();
  bool resume();
  // Runs scripts/redis-setup.sh against it as the admin; its exit status.
  int runSetup(const std::string& user, const std::string& password);

 private:
  RedisServerProcess() = default;
  bool waitUntilServing(std::string& why);

  std::filesystem::path folder_;
  RedisEndpoint endpoint_;
  RedisCredentials admin_;
  pid_t pid_ = -1;
};

// A Redis Cluster of the test's own (scripts/local-cluster.sh: three primaries and a replica of
// each, in a folder of its own), for a test that kills its nodes; stopped and removed with it.
class RedisClusterProcess {
 public:
  static std::unique_ptr<RedisClusterProcess> launch(std::string& why);
  RedisClusterProcess(const RedisClusterProcess&) = delete;
  RedisClusterProcess& operator=(const RedisClusterProcess&) = delete;
  ~RedisClusterProcess();

  const RedisTestCluster& cluster() const { return cluster_; }
  // The port of the primary serving `top`'s slot now; 0 when no node tells.
  uint16_t primaryOf(const std::string& top, std::string& why);
  // One command to the node on `port` as the admin; empty with `why` when it can't be sent.
  std::optional<RedisReply> admin(uint16_t port, const std::vector<std::string>& command, std::string& why);
  // The port of the replica of the primary on `primary`; 0 when it has none.
  uint16_t replicaOf(uint16_t primary, std::string& why);
  // Sends the node on `port` `signal` (SIGKILL: dead without warning; SIGSTOP and SIGCONT: frozen
  // and thawed); false when it is not one of this cluster's.
  bool kill(uint16_t port, int signal = SIGKILL);
  // Starts the killed node on `port` again, with its configuration: it rejoins the cluster (as a
  // replica of whoever took over its slots) with an empty copy it fills from its primary. False
  // when it does not answer on its port.
  bool restart(uint16_t port);

 private:
  RedisClusterProcess() = default;
  // The folder of the node on `port`; empty when it is not one of this cluster's.
  std::filesystem::path nodeFolder(uint16_t port) const;
  std::filesystem::path folder_;
  RedisTestCluster cluster_;
};

// What a test may change about a service process itself, beside the server's options.
struct ServiceProcessSetup {
  // The most descriptors it may hold (its RLIMIT_NOFILE, set in the child before the server
  // starts); 0: the test process's own limit.
  unsigned descriptors = 0;
  // Where its log goes; empty: $QUORVALLE_TEST_SERVICE_LOG when that names a file, else nowhere.
  std::filesystem::path logFile;
};

// A quorvalle-server of the test's own on a loopback port, without TLS unless `extraArgs` give a
// certificate, serving `redis` as `credentials`, with no limit on what one address may take
// (`extraArgs` may give limits). Its log goes to $QUORVALLE_TEST_SERVICE_LOG when
// that names a file, unless `setup` names another.
class ServiceProcess {
 public:
  static std::unique_ptr<ServiceProcess> launch(const RedisEndpoint& redis, const RedisCredentials& credentials,
                                                std::string& why, std::vector<std::string> extraArgs = {},
                                                ServiceProcessSetup setup = {});
  // The same in front of a Redis Cluster, `node` one of its nodes.
  static std::unique_ptr<ServiceProcess> launchOnCluster(const RedisEndpoint& node, const RedisCredentials& credentials,
                                                         std::string& why, std::vector<std::string> extraArgs = {});
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;
  ~ServiceProcess();

  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Where a game finds it: 127.0.0.1 and its port, no TLS.
  ServiceEndpoint endpoint() const;

  // Kills it without warning (SIGKILL); start() brings it back on the same port.
  bool kill();
  bool start(std::string& why);

 private:
  ServiceProcess() = default;
  static std::unique_ptr<ServiceProcess> launchAt(std::string redisUrl, const RedisEndpoint& redis,
                                                  const RedisCredentials& credentials, std::string& why,
                                                  std::vector<std::string> extraArgs, ServiceProcessSetup setup);
  std::vector<std::string> argv_;
  ServiceProcessSetup setup_;
  std::vector<std::string> environment_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// The service every test of a process shares, serving the Redis test server as the game's user;
// started on first use, stopped when the process ends. nullptr with `why` set when there is no
// Redis test server or the service can't start.
ServiceProcess* sharedTestService(std::string& why);
// The same in front of the Redis Cluster the tests use (redisTestCluster()).
ServiceProcess* sharedClusterTestService(std::string& why);

// The administrator every service process of the tests knows (QUORVALLE_SERVICE_ADMINISTRATORS,
// by its secret's hash): one identity per test process, allowed any write, for the tests write
// nodes of their own that no game writes.
struct TestAdministrator {
  std::string id, secret, hash;
};
const TestAdministrator& testAdministrator();
// Writes the administrator's identity file (0600) for a game whose first process is `first`.
void writeAdministratorIdentity(const std::filesystem::path& file, const ServiceEndpoint& first);

// A client of the service's one process, or of its several processes in turn, that tries again
// quickly, as the administrator. A test of what the service lets an ordinary game do gives it an
// `identityFile` of its own (a missing file: a new device identity).
ServiceTreeOptions serviceTestOptions(const ServiceEndpoint& endpoint);
ServiceTreeOptions serviceTestOptions(std::vector<ServiceEndpoint> endpoints);

// A throwaway CA and a server certificate it signed for the address 127.0.0.1 only (ca.crt,
// server.crt, server.key), and a second CA that signed nothing here (other.crt), made by the
// openssl tool in a folder of their own, removed with them.
class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;
  std::string path(const char* name) const { return (folder_ / name).string(); }
  // False when the openssl tool could not make them.
  bool make();

 private:
  std::filesystem::path folder_;
};

// A loopback port nothing listens on right now.
uint16_t freeLoopbackPort();

// Runs a program (no shell) with extra environment entries; its exit status, -1 if it could not run.
int runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment);

}  // namespace quorvalle::testing
