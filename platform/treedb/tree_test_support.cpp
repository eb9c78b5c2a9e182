/*
 * Starts and steers the real processes the tree tests talk to (a private redis-server, a private
 * Redis Cluster run by a script, the service binary) and makes the options, credentials and
 * certificates needed to reach them. Launch functions return null and put the reason in `why`; the
 * half-made object is then destroyed, so its destructor cleans up after a failed start too. Ports
 * are picked before the child binds them, so a child counts as started only once it proves itself:
 * Redis by answering an admin PING, the service by owning the listening socket. One administrator
 * is made per process, and both the service's environment and the clients' identity files draw on
 * it.
 */
#include "platform/treedb/tree_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace quorvalle::testing {

namespace {

// Draws each character from the random device rather than from a seeded engine, so tests running
// side by side get different names and passwords. Only lower-case letters and digits come out,
// which need no quoting in a path, redis.conf or the ACL file.
std::string randomLetters(size_t n) {
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<size_t> pick(0, kLetters.size() - 1);
  std::string out;
  for (size_t i = 0; i < n; ++i) out += kLetters[pick(device)];
  return out;
}

// An unset variable and one set to nothing read the same, so callers only test for empty. The null
// check is needed: a std::string can't be made from a null pointer.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// Binds to port 0, which makes the kernel choose a free port, reads the choice back and closes the
// socket. Nothing holds the port after that, so whoever starts a server on it must cope with
// another process having taken it. Returns 0 when any step fails.
uint16_t freeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  uint16_t port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (s >= 0) close(s);
  return port;
}

namespace {

bool writePrivateFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // Closing flushes the buffer, and a failed flush sets the stream's fail bit, so good() below
  // also notices a disk that filled up at the end.
  out.close();
  return out.good() && chmod(path.c_str(), S_IRUSR | S_IWUSR) == 0;
}

}  // namespace

// The queue is drained after the wait, and also when the wait failed, so what was queued by then
// is handled on the calling thread before this returns. The result speaks of the wait alone.
bool TestDevice::settle() {
  const bool ok = db->settle(kPatience);
  queue.drain();
  return ok;
}

// Drains before testing `done`, and tests `done` before the deadline. So the condition is checked
// at least once even with a zero timeout, and one that came true during the last sleep still
// counts.
bool drainUntil(MainThreadQueue& queue, const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    queue.drain();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Deliveries come from another thread and the queue can't be waited on: look again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The hint stays in front so that a leftover key or folder can be recognised: "quorvalle-tls"
// becomes "quorvalle-tls_" and ten random characters.
std::string uniqueKey(std::string_view hint) { return std::string(hint) + "_" + randomLetters(10); }

// Only reads the environment and never connects, so a result means that an address was given, not
// that a server answers there. Without one, `why` holds a text a test can show.
std::optional<RedisTestServer> redisTestServer(std::string& why) {
  const std::string address = env("QUORVALLE_TEST_REDIS");
  if (address.empty()) {
    why = "QUORVALLE_TEST_REDIS is not set: run `eval \"$(scripts/ci-redis.sh start)\"` to test against Redis";
    return std::nullopt;
  }
  auto endpoint = parseRedisUrl(address);
  if (!endpoint) {
    why = "QUORVALLE_TEST_REDIS is not HOST:PORT: " + address;
    return std::nullopt;
  }
  RedisTestServer server;
  server.endpoint = *endpoint;
  server.game = {env("QUORVALLE_TEST_REDIS_USER"), env("QUORVALLE_TEST_REDIS_PASSWORD")};
  server.admin = {env("QUORVALLE_TEST_REDIS_ADMIN_USER"), env("QUORVALLE_TEST_REDIS_ADMIN_PASSWORD")};
  // "default" is the user Redis itself has from the start. The game user gets no such fallback and
  // stays empty when unset.
  if (server.admin.user.empty()) server.admin.user = "default";
  return server;
}

std::optional<RedisTestCluster> redisTestCluster(std::string& why) {
  const std::string addresses = env("QUORVALLE_TEST_REDIS_CLUSTER");
  if (addresses.empty()) {
    why = "QUORVALLE_TEST_REDIS_CLUSTER is not set: run `eval \"$(scripts/local-cluster.sh start DIR)\"` to test "
          "against a Redis Cluster";
    return std::nullopt;
  }
  RedisTestCluster cluster;
  size_t from = 0;
  // With "h:1,h:2" the first piece ends at 3 and `from` becomes 4; no further comma is found, so
  // the second ends at the length, 7, and `from` becomes 8, which ends the loop. Because of <=, a
  // trailing comma yields an empty last piece that goes to the parser instead of being dropped.
  while (from <= addresses.size()) {
    const size_t comma = std::min(addresses.find(',', from), addresses.size());
    auto endpoint = parseRedisUrl(addresses.substr(from, comma - from));
    if (!endpoint) {
      why = "QUORVALLE_TEST_REDIS_CLUSTER is not HOST:PORT,HOST:PORT,...: " + addresses;
      return std::nullopt;
    }
    cluster.nodes.push_back(*endpoint);
    from = comma + 1;
  }
  cluster.game = {env("QUORVALLE_TEST_REDIS_CLUSTER_USER"), env("QUORVALLE_TEST_REDIS_CLUSTER_PASSWORD")};
  cluster.admin = {env("QUORVALLE_TEST_REDIS_CLUSTER_ADMIN_USER"), env("QUORVALLE_TEST_REDIS_CLUSTER_ADMIN_PASSWORD")};
  if (cluster.admin.user.empty()) cluster.admin.user = "default";
  return cluster;
}

// The first node is the endpoint and the others become seeds. The list must hold at least one
// node, which redisTestCluster ensures by failing on an empty variable.
RedisTreeOptions redisClusterTestOptions(const RedisTestCluster& cluster, const RedisCredentials& credentials) {
  RedisTreeOptions options = redisTestOptions(cluster.nodes.front(), credentials);
  options.clusterSeeds.assign(cluster.nodes.begin() + 1, cluster.nodes.end());
  return options;
}

// The object is made before anything can fail, so each early return destroys it and thereby runs
// the stop script on its folder.
std::unique_ptr<RedisClusterProcess> RedisClusterProcess::launch(std::string& why) {
  std::unique_ptr<RedisClusterProcess> cluster(new RedisClusterProcess());
  cluster->folder_ = std::filesystem::temp_directory_path() / ("quorvalle-cluster-" + randomLetters(12));
  // A port of the ephemeral range may be taken by a client socket between the script's check and
  // the node's bind — the cluster's own nodes open such sockets to each other while the later
  // ones start, and one in three private clusters failed so. So the ports lie below that range:
  // the machine's own (QUORVALLE_LOCAL_CLUSTER_PORT) when given, else 20000–25999, at an offset
  // of its own for each cluster (the script skips ports in use and those another cluster holds).
  std::random_device random;
  // The steps of 20 keep the port ranges of different clusters apart. A given base of 7000 leads
  // to a port from 7020 to 7400; without a base the highest is 20000 + 20 * 299 = 25980.
  uint32_t port = 0;
  if (const std::string base = env("QUORVALLE_LOCAL_CLUSTER_PORT"); !base.empty())
    port = uint32_t(std::strtoul(base.c_str(), nullptr, 10)) + 20 * (1 + random() % 20);
  else
    port = 20000 + 20 * (random() % 300);
  // Judged after the offset is added: a base of 64600 passes even with the largest offset, 400,
  // while 64700 is refused when its offset exceeds 300.
  if (port == 0 || port > 65000) {
    why = "no port for a private Redis Cluster";
    return nullptr;
  }
  const int status = runProgram({"bash", std::string(QUORVALLE_SOURCE_DIR) + "/scripts/local-cluster.sh", "start",
                                 cluster->folder_.string()},
                                {"QUORVALLE_LOCAL_CLUSTER_PORT=" + std::to_string(port)});
  // From here to the end of the function `env` is this stream and hides the helper of the same
  // name.
  std::ifstream env(cluster->folder_ / "env");
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(env, line);) {
    const size_t eq = line.find('=');
    // "export " has 7 characters, so in "export A=b" the '=' is at 8, the name is the one
    // character from 7 and the value is "b". The split is at the first '=': later ones stay in the
    // value, and so would quotes.
    if (line.rfind("export ", 0) == 0 && eq != std::string::npos) values[line.substr(7, eq - 7)] = line.substr(eq + 1);
  }
  // Indexing the map adds an empty value for a name the file lacks, so a missing address and an
  // empty one are caught alike.
  if (status != 0 || values["QUORVALLE_TEST_REDIS_CLUSTER"].empty()) {
    why = "scripts/local-cluster.sh start failed with status " + std::to_string(status);
    return nullptr;
  }
  const std::string& nodes = values["QUORVALLE_TEST_REDIS_CLUSTER"];
  // Unlike redisTestCluster, this passes over an address that can't be parsed, and < instead of <=
  // means a trailing comma adds no empty piece.
  for (size_t from = 0; from < nodes.size();) {
    const size_t comma = std::min(nodes.find(',', from), nodes.size());
    if (auto endpoint = parseRedisUrl(nodes.substr(from, comma - from))) cluster->cluster_.nodes.push_back(*endpoint);
    from = comma + 1;
  }
  cluster->cluster_.game = {values["QUORVALLE_TEST_REDIS_CLUSTER_USER"], values["QUORVALLE_TEST_REDIS_CLUSTER_PASSWORD"]};
  cluster->cluster_.admin = {values["QUORVALLE_TEST_REDIS_CLUSTER_ADMIN_USER"],
                             values["QUORVALLE_TEST_REDIS_CLUSTER_ADMIN_PASSWORD"]};
  return cluster;
}

// Waits for the script to finish and ignores its status, as a destructor has nobody to tell.
RedisClusterProcess::~RedisClusterProcess() {
  runProgram({"bash", std::string(QUORVALLE_SOURCE_DIR) + "/scripts/local-cluster.sh", "stop", folder_.string()}, {});
}

// Works out the slot of `top` and asks the nodes in turn who serves it. Nodes that can't be
// reached or don't reply are passed over, so this still works after a test has killed some. The
// first node that names an owner decides; 0 means that none did.
uint16_t RedisClusterProcess::primaryOf(const std::string& top, std::string& why) {
  const uint16_t slot = redisSlotOf(top);
  for (const RedisEndpoint& node : cluster_.nodes) {
    auto connection = RedisConnection::open(node, cluster_.admin, std::chrono::seconds(1), std::chrono::seconds(2), why);
    if (!connection) continue;
    const auto reply = connection->command({"CLUSTER", "SLOTS"}, why);
    if (!reply) continue;
    // Both ends of a range belong to it: slot 5460 lies in a range from 0 to 5460.
    if (const auto ranges = parseClusterSlots(*reply))
      for (const auto& range : *ranges)
        if (range.first <= slot && slot <= range.last) return range.port;
  }
  return 0;
}

// Reuses the first node's host and other settings and changes only the port, which relies on all
// nodes running on one machine. Each command gets a new connection, so a node's restart between
// two commands does no harm.
std::optional<RedisReply> RedisClusterProcess::admin(uint16_t port, const std::vector<std::string>& command,
                                                     std::string& why) {
  RedisEndpoint node = cluster_.nodes.front();
  node.port = port;
  auto connection = RedisConnection::open(node, cluster_.admin, std::chrono::seconds(1), std::chrono::seconds(2), why);
  if (!connection) return std::nullopt;
  return connection->command(command, why);
}

uint16_t RedisClusterProcess::replicaOf(uint16_t primary, std::string& why) {
  // ROLE on a primary: "master", its offset, then [host, port, offset] for each replica.
  const auto reply = admin(primary, {"ROLE"}, why);
  // A primary without replicas has an empty list here. A node that is itself a replica has its
  // primary's port as the third element, which is no list, so it gives 0 as well.
  if (!reply || reply->elements.size() < 3 || reply->elements[2].elements.empty()) return 0;
  const auto& replica = reply->elements[2].elements.front();
  if (replica.elements.size() < 2) return 0;
  // Redis sends a replica's port as text in this reply. Only the first replica listed is used.
  return uint16_t(std::stoi(replica.elements[1].text));
}

// Finds a node by its configuration, in the folders node1 to node6. Whole lines are compared, so
// port 7001 matches neither "port 70010" nor "tls-port 7001". An empty path means that no node has
// the port.
std::filesystem::path RedisClusterProcess::nodeFolder(uint16_t port) const {
  for (int i = 1; i <= 6; ++i) {
    const std::filesystem::path node = folder_ / ("node" + std::to_string(i));
    std::ifstream config(node / "redis.conf");
    std::string line;
    while (std::getline(config, line))
      if (line == "port " + std::to_string(port)) return node;
  }
  return {};
}

// Reads the pid file at each call, so after a restart it finds the new process. The nodes run in
// the background and are not children of this process, so they can't be waited for: true means the
// signal was sent, not that the node has ended.
bool RedisClusterProcess::kill(uint16_t port, int signal) {
  const std::filesystem::path node = nodeFolder(port);
  if (node.empty()) return false;
  std::ifstream pidFile(node / "redis.pid");
  pid_t pid = 0;
  if (!(pidFile >> pid) || pid <= 0) return false;
  return ::kill(pid, signal) == 0;
}

bool RedisClusterProcess::restart(uint16_t port) {
  const std::filesystem::path node = nodeFolder(port);
  if (node.empty() || runProgram({"redis-server", (node / "redis.conf").string()}, {}) != 0) return false;
  // The node goes to the background before it takes its port, so its start said nothing yet:
  // it is back once it answers as one of this cluster's (the admin's password).
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string why;
    const auto pong = admin(port, {"PING"}, why);
    // An error reply counts as not ready: Redis answers PING with an error while it is still
    // loading its data.
    if (pong && !pong->isError()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // it is starting: nothing to wait on
  }
  return false;
}

// The short delay lets tests that cut the connection see it come back quickly.
RedisTreeOptions redisTestOptions(const RedisEndpoint& endpoint, const RedisCredentials& credentials) {
  RedisTreeOptions options;
  options.endpoint = endpoint;
  options.credentials = credentials;
  options.reconnectDelay = std::chrono::milliseconds(50);
  return options;
}

// Blocks until the program ends and returns its exit status. It returns -1 when the program could
// not be spawned or waited for, or was ended by a signal. `argv` needs at least the program's
// name, which is looked up in PATH.
int runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The extra variables replace the process's own of the same names.
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    // The name keeps its '=', so an extra "PATH=/x" replaces PATH but leaves PATHS alone.
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(),
                     [&](const std::string& extra) { return extra.starts_with(name); }))
      envStrings.emplace_back(entry);
  }
  for (const auto& e : extraEnvironment) envStrings.push_back(e);
  std::vector<char*> envp;
  // The pointers are taken only once envStrings is complete. Adding a string later could move the
  // others and leave these pointers dangling.
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes a folder with configuration and ACL file, then starts the server on it. Both files must
// be there first, since redis.conf names the ACL file and Redis loads it at start.
std::unique_ptr<RedisServerProcess> RedisServerProcess::launch(std::string& why, const std::string& extraConfig) {
  std::unique_ptr<RedisServerProcess> server(new RedisServerProcess());
  server->folder_ = std::filesystem::temp_directory_path() / ("quorvalle-redis-" + randomLetters(12));
  std::error_code ec;
  std::filesystem::create_directories(server->folder_, ec);
  const uint16_t port = freeLoopbackPort();
  if (ec || port == 0) {
    why = "no folder or port for a private redis-server";
    return nullptr;
  }
  server->endpoint_.host = "127.0.0.1";
  server->endpoint_.port = port;
  server->admin_ = {"default", randomLetters(32)};
  const auto folder = server->folder_.string();
  // "daemonize no" keeps the server a direct child, so pid_ is the server's own and signals and
  // waitpid reach it. The empty "save" turns snapshots off, which leaves the append-only file as
  // the store that a restart reads.
  const std::string config = "port " + std::to_string(port) + "\nbind 127.0.0.1\ndaemonize no\n" +
                             "dir " + folder + "\ndbfilename dump.rdb\nsave \"\"\n" +
                             // As deployed: every write is on disk before it is confirmed.
                             "appendonly yes\nappendfsync always\n" +
                             "aclfile " + folder + "/users.acl\nlogfile " + folder + "/redis.log\n" + extraConfig;
  if (!writePrivateFile(server->folder_ / "redis.conf", config) ||
      !writePrivateFile(server->folder_ / "users.acl", "user default on >" + server->admin_.password + " ~* &* +@all\n")) {
    why = "can't write the private redis-server's files";
    return nullptr;
  }
  if (!server->start(why)) return nullptr;
  return server;
}

RedisServerProcess::~RedisServerProcess() {
  // A server stopped by pause() does not act on SIGTERM until it is continued, and the wait below
  // would then never end; hence SIGCONT first.
  if (pid_ > 0) {
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // Only after the wait, when the server can no longer write into the folder.
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

// Uses the folder and port the object keeps, so a start after kill() or stop() brings back the
// same server with the data of its append-only file. It overwrites pid_, so it must not be called
// while a server runs.
bool RedisServerProcess::start(std::string& why) {
  const std::string config = (folder_ / "redis.conf").string();
  char* args[] = {const_cast<char*>("redis-server"), const_cast<char*>(config.c_str()), nullptr};
  // Not on the test's output: a server outliving a killed test would hold its pipe open.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "redis-server", &files, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    // posix_spawnp leaves the pid unspecified when it fails, and the destructor must not signal a
    // stranger.
    pid_ = -1;
    why = "redis-server is not installed (scripts/install-deps.sh installs it)";
    return false;
  }
  return waitUntilServing(why);
}

// The PING logs in with this server's random password, so another server that took the port is not
// mistaken for it. After a timeout pid_ stays set, and the destructor still ends the process.
bool RedisServerProcess::waitUntilServing(std::string& why) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string error;
    auto reply = admin({"PING"}, error);
    if (reply && !reply->isError()) return true;
    int status = 0;
    // WNOHANG only looks. If the child has exited this also reaps it, after which the system may
    // reuse its pid, so pid_ must be forgotten at once.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      why = "the private redis-server exited at start; see its log in " + folder_.string();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // it is starting: nothing to wait on
  }
  why = "the private redis-server did not start in time";
  return false;
}

// Opens a connection for each command, so calls work across restarts. No value means no reply was
// had; an error sent by Redis is a reply, which callers test with isError().
std::optional<RedisReply> RedisServerProcess::admin(const std::vector<std::string>& command, std::string& why) {
  auto connection = RedisConnection::open(endpoint_, admin_, std::chrono::milliseconds(1000),
                                          std::chrono::milliseconds(5000), why);
  if (!connection) return std::nullopt;
  return connection->command(command, why);
}

// The passwords go through the environment rather than the arguments, which show in the machine's
// process list.
int RedisServerProcess::runSetup(const std::string& user, const std::string& password) {
  return runProgram(
      {"bash", std::string(QUORVALLE_SOURCE_DIR) + "/scripts/redis-setup.sh", endpoint_.host, std::to_string(endpoint_.port)},
      {"REDIS_ADMIN_USER=" + admin_.user, "REDIS_ADMIN_PASSWORD=" + admin_.password, "QUORVALLE_REDIS_USER=" + user,
       "QUORVALLE_REDIS_PASSWORD=" + password});
}

std::optional<RedisCredentials> RedisServerProcess::setUpGameUser(const std::string& user, std::string& why) {
  RedisCredentials game{user, randomLetters(32)};
  const int status = runSetup(user, game.password);
  if (status != 0) {
    why = "scripts/redis-setup.sh failed with status " + std::to_string(status);
    return std::nullopt;
  }
  // The script changes the users of the running server. ACL SAVE writes them to users.acl, without
  // which the game user would be gone after a kill() and start().
  auto saved = admin({"ACL", "SAVE"}, why);
  if (!saved || saved->isError()) {
    if (saved) why = saved->text;
    return std::nullopt;
  }
  return game;
}

// SIGKILL gives the server no chance to finish anything, and it also works on a paused one. The
// wait makes sure the process is gone before this returns; the folder stays for a later start().
bool RedisServerProcess::kill() {
  if (pid_ <= 0) return false;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return true;
}

// A stopped process keeps its port and connections but answers nothing, so clients meet silence
// rather than a closed connection.
bool RedisServerProcess::pause() { return pid_ > 0 && ::kill(pid_, SIGSTOP) == 0; }

bool RedisServerProcess::resume() { return pid_ > 0 && ::kill(pid_, SIGCONT) == 0; }

// The orderly counterpart of kill(): Redis shuts itself down. A server that isn't running counts
// as stopped. If the admin connection can't be opened, nothing has changed and the server is still
// this object's.
bool RedisServerProcess::stop(std::string& why) {
  if (pid_ <= 0) return true;
  auto connection = RedisConnection::open(endpoint_, admin_, std::chrono::milliseconds(1000),
                                          std::chrono::milliseconds(5000), why);
  if (!connection) return false;
  connection->command({"SHUTDOWN"}, why);  // the server closes the connection: no reply
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) {
    why = "the private redis-server did not stop";
    return false;
  }
  pid_ = -1;
  return true;
}

}  // namespace quorvalle::testing

namespace quorvalle::testing {

namespace {

// Whether process `pid` itself listens on the TCP port: another test's server that took the
// port between the look for a free one and this one's listen accepts connections there too.
bool listensOn(pid_t pid, uint16_t port) {
  // The kernel's table gives the inode of each listening socket but not its process. So the inodes
  // for the port are collected first and then looked for among the open descriptors of `pid`.
  std::set<std::string> sockets;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const auto colon = local.find(':');
    if (state != "0A" || colon == std::string::npos) continue;  // 0A: listening
    // The address is in hexadecimal, such as "0100007F:1F90", whose port 1F90 is 8080. Only the
    // port is compared, so several sockets on different addresses can match.
    if (std::stoul(local.substr(colon + 1), nullptr, 16) == port) sockets.insert("socket:[" + inode + "]");
  }
  if (sockets.empty()) return false;
  // With an error code, a process that has already ended gives an empty listing instead of an
  // exception.
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    // A descriptor closed since the listing gives an empty path, which matches no socket.
    std::error_code linkError;
    if (sockets.count(std::filesystem::read_symlink(fd.path(), linkError).string())) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<ServiceProcess> ServiceProcess::launch(const RedisEndpoint& redis, const RedisCredentials& credentials,
                                                       std::string& why, std::vector<std::string> extraArgs,
                                                       ServiceProcessSetup setup) {
  return launchAt(std::string(redis.tls ? "rediss://" : "redis://") + redis.host + ":" + std::to_string(redis.port), redis,
                  credentials, why, std::move(extraArgs), std::move(setup));
}

// A single node goes into the URL; the "+cluster" in its scheme is what sets this apart from
// launch().
std::unique_ptr<ServiceProcess> ServiceProcess::launchOnCluster(const RedisEndpoint& node,
                                                                const RedisCredentials& credentials, std::string& why,
                                                                std::vector<std::string> extraArgs) {
  return launchAt(std::string(node.tls ? "rediss+cluster://" : "redis+cluster://") + node.host + ":" +
                      std::to_string(node.port),
                  node, credentials, why, std::move(extraArgs), {});
}

std::unique_ptr<ServiceProcess> ServiceProcess::launchAt(std::string redisUrl, const RedisEndpoint& redis,
                                                         const RedisCredentials& credentials, std::string& why,
                                                         std::vector<std::string> extraArgs, ServiceProcessSetup setup) {
  std::unique_ptr<ServiceProcess> service(new ServiceProcess());
  service->setup_ = std::move(setup);
  service->port_ = freeLoopbackPort();
  if (service->port_ == 0) {
    why = "no free loopback port for the service";
    return nullptr;
  }
  // Element 2 is the listen address, which the retry below replaces by its index, so it has to
  // stay in that place.
  service->argv_ = {QUORVALLE_SERVER_BIN, "--listen", "127.0.0.1:" + std::to_string(service->port_), "--redis",
                    std::move(redisUrl), "--redis-clients", "2",
                    // Every test device comes from 127.0.0.1, and a whole test run makes thousands
                    // of identities: the per-address limits are for the tests of the limits.
                    "--new-devices-per-address-hour", "1000000", "--connections-per-address", "100000"};
  if (!redis.caFile.empty()) service->argv_.insert(service->argv_.end(), {"--redis-ca", redis.caFile});
  service->argv_.insert(service->argv_.end(), extraArgs.begin(), extraArgs.end());
  // These names share the prefix that start() strips from the inherited environment, so settings
  // of the test's own can't mix with them. The service gets the hash of the administrator's
  // secret, not the secret.
  service->environment_ = {"QUORVALLE_SERVICE_REDIS_USER=" + credentials.user,
                           "QUORVALLE_SERVICE_REDIS_PASSWORD=" + credentials.password,
                           "QUORVALLE_SERVICE_ADMINISTRATORS=" + testAdministrator().id + ":" + testAdministrator().hash};
  // A port another test took meanwhile ends the server at once: it is started again on another.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (service->start(why)) return service;
    // Only an exit at start is worth another port. The words are matched against the message
    // start() writes, so the two must change together; any other failure ends the launch.
    if (why.find("ended at once") == std::string::npos) return nullptr;
    service->port_ = freeLoopbackPort();
    service->argv_[2] = "127.0.0.1:" + std::to_string(service->port_);
  }
  return nullptr;
}

ServiceProcess::~ServiceProcess() {
  // The check is essential: after kill() or a failed start pid_ is -1, and signalling -1 would
  // reach every process this user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

ServiceEndpoint ServiceProcess::endpoint() const {
  ServiceEndpoint endpoint;
  endpoint.host = "127.0.0.1";
  endpoint.port = port_;
  endpoint.tls = false;
  return endpoint;
}

// Ends the service without warning and reaps it. The port, arguments and environment stay in the
// object, so start() can bring it back at the same address.
bool ServiceProcess::kill() {
  if (pid_ <= 0) return false;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return true;
}

// Arguments, environment and log path are all prepared before the fork. The test can have other
// threads, and a child that allocated memory after the fork could hang on a lock one of them held.
bool ServiceProcess::start(std::string& why) {
  std::vector<char*> args;
  for (auto& a : argv_) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> envStrings;
  // 18 is the length of "QUORVALLE_SERVICE_". Other variables, those starting with
  // "QUORVALLE_TEST_" among them, are passed on.
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 18) != "QUORVALLE_SERVICE_") envStrings.emplace_back(*e);
  envStrings.insert(envStrings.end(), environment_.begin(), environment_.end());
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string logFile = setup_.logFile.empty() ? env("QUORVALLE_TEST_SERVICE_LOG") : setup_.logFile.string();
  // Forked rather than spawned so the service ends with the test even when the test is killed.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Survives the execve below. Linux ties this signal to the thread that forked, so start()
    // belongs on a thread that lives as long as the service should.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Had the parent died before the prctl, no signal would ever come; the changed parent pid
    // gives that away.
    if (getppid() != parent) _exit(127);
    const int quiet = open("/dev/null", O_WRONLY);
    // Appends, so a service started again adds to the log of the one before. A file that can't be
    // opened leaves stderr on /dev/null.
    const int log = logFile.empty() ? quiet : open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(quiet, 1);
    dup2(log < 0 ? quiet : log, 2);
    if (setup_.descriptors > 0) {
      rlimit limit{};
      getrlimit(RLIMIT_NOFILE, &limit);
      // Lowers the soft limit only and never asks for more than the hard one, which setrlimit
      // would refuse: 64 wanted with a hard limit of 4096 gives 64, while 10000 gives 4096.
      limit.rlim_cur = std::min<rlim_t>(setup_.descriptors, limit.rlim_max);
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
    }
    execve(args[0], args.data(), envp.data());
    // Reached only when execve failed. _exit skips the exit handlers and buffered output copied
    // from the test, which must run only in the test itself.
    _exit(127);
  }
  if (pid_ < 0) {
    pid_ = -1;
    why = std::string("can't start ") + QUORVALLE_SERVER_BIN;
    return false;
  }
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // This is the raw wait status, not the exit code: a child that left with 127 shows as 127 *
      // 256 = 32512.
      why = "quorvalle-server ended at once (status " + std::to_string(status) + ")";
      return false;
    }
    if (listensOn(pid_, port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // 300 looks with 20 ms between them make the 6 s. The child may still be running, so pid_ is
  // kept for the destructor.
  why = "quorvalle-server did not listen within 6 s";
  return false;
}

// The service is launched by the first call and shared by the whole process, which ends it at
// exit; callers don't own the pointer. A failed launch is not tried again: `failure` is kept, and
// later calls report the same reason.
ServiceProcess* sharedTestService(std::string& why) {
  static std::string failure;
  static std::unique_ptr<ServiceProcess> shared = [&]() -> std::unique_ptr<ServiceProcess> {
    auto redis = redisTestServer(failure);
    if (!redis) return nullptr;
    return ServiceProcess::launch(redis->endpoint, redis->game, failure);
  }();
  if (!shared) why = failure;
  return shared.get();
}

// Has statics of its own, so a process can use this service and the one on a single server
// together.
ServiceProcess* sharedClusterTestService(std::string& why) {
  static std::string failure;
  static std::unique_ptr<ServiceProcess> shared = [&]() -> std::unique_ptr<ServiceProcess> {
    auto cluster = redisTestCluster(failure);
    if (!cluster) return nullptr;
    return ServiceProcess::launchOnCluster(cluster->nodes.front(), cluster->game, failure);
  }();
  if (!shared) why = failure;
  return shared.get();
}

ServiceTreeOptions serviceTestOptions(const ServiceEndpoint& endpoint) {
  return serviceTestOptions(std::vector<ServiceEndpoint>{endpoint});
}

// Made once per process, because launchAt hands out its hash and writeAdministratorIdentity its
// secret, and the two must belong together. The id is 16 random bytes as 32 hex digits, the secret
// 32 bytes as 64.
const TestAdministrator& testAdministrator() {
  static const TestAdministrator admin = [] {
    std::random_device random;
    const auto hex = [&](size_t bytes) {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string out;
      for (size_t i = 0; i < bytes; ++i) {
        const unsigned byte = random() & 0xFF;
        // High half first: byte 175 gives 'a' for 10 and then 'f' for 15.
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
      }
      return out;
    };
    TestAdministrator a{hex(16), hex(32), ""};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The digest is taken over the secret's 64 hex characters, not over the 32 bytes they stand
    // for.
    EVP_Digest(a.secret.data(), a.secret.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned i = 0; i < length; ++i) {
      a.hash += kHex[digest[i] >> 4];
      a.hash += kHex[digest[i] & 15];
    }
    return a;
  }();
  return admin;
}

// Writes three lines: the address of the first process, the id and the secret. The file is created
// with access for its owner only. If it can't be opened, the function returns without a word.
void writeAdministratorIdentity(const std::filesystem::path& file, const ServiceEndpoint& first) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  const std::string text = "qvs://" + first.host + ":" + std::to_string(first.port) + "\n" + testAdministrator().id +
                           "\n" + testAdministrator().secret + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  // A partly written identity is removed, so a reader finds a whole file or none.
  if (!written) std::filesystem::remove(file);
}

ServiceTreeOptions serviceTestOptions(std::vector<ServiceEndpoint> endpoints) {
  // The administrator's identity files, one per first process, in a folder of this process's.
  struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / uniqueKey("quorvalle-admin");
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  // Static, so the files last until the process exits and are then removed with their folder.
  static Folder folder;
  ServiceTreeOptions options;
  options.endpoints = std::move(endpoints);
  options.reconnectDelay = std::chrono::milliseconds(50);
  if (!options.endpoints.empty()) {
    const ServiceEndpoint& first = options.endpoints.front();
    options.identityFile = folder.path / (first.host + "_" + std::to_string(first.port));
    writeAdministratorIdentity(options.identityFile, first);
  }
  return options;
}

}  // namespace quorvalle::testing

namespace quorvalle::testing {

// Only makes the folder; the certificates exist once make() has returned true.
TestCertificates::TestCertificates() : folder_(std::filesystem::temp_directory_path() / uniqueKey("quorvalle-tls")) {
  std::filesystem::create_directories(folder_);
}

TestCertificates::~TestCertificates() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

// Makes a CA, a second CA that signs nothing here, and a server certificate signed by the first,
// so tests can trust either the right or the wrong one. They are valid for one day.
bool TestCertificates::make() {
  // The unnamed stream closes at the end of this statement, so the file is complete before openssl
  // reads it. Clients that connect to an IP address check it against this kind of entry.
  std::ofstream(path("server.ext")) << "subjectAltName=IP:127.0.0.1\n";
  const std::vector<std::string> curve = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  // Each call makes a new key on the same curve; -nodes leaves it unencrypted, so openssl never
  // stops to ask for a passphrase.
  auto req = [&](std::vector<std::string> args) {
    std::vector<std::string> all = {"openssl", "req"};
    all.insert(all.end(), curve.begin(), curve.end());
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(all, {}) == 0;
  };
  // The order matters: signing needs the CA's key and certificate and the server's request from
  // the steps before. The first step that fails ends the chain.
  return req({"-x509", "-days", "1", "-subj", "/CN=Quorvalle test CA", "-keyout", path("ca.key"), "-out", path("ca.crt")}) &&
         req({"-x509", "-days", "1", "-subj", "/CN=Another CA", "-keyout", path("other.key"), "-out", path("other.crt")}) &&
         req({"-subj", "/CN=127.0.0.1", "-keyout", path("server.key"), "-out", path("server.csr")}) &&
         runProgram({"openssl", "x509", "-req", "-days", "1", "-in", path("server.csr"), "-CA", path("ca.crt"), "-CAkey",
                     path("ca.key"), "-CAcreateserial", "-extfile", path("server.ext"), "-out", path("server.crt")},
                    {}) == 0;
}

}  // namespace quorvalle::testing
