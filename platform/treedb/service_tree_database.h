// The service backend: the game talks to quorvalle-server (server/) over one long-lived
// WebSocket, through TLS unless the server is on this machine, and never holds a database
// password. The server carries each operation out on Redis; this client keeps a synced copy of
// every node it listens to (the server sends the node's value after each write that changes it)
// and derives the three listener kinds from it, as the Redis backend does. The messages are
// written down in docs/service.md.
//
// It behaves offline as the Redis backend does (redis_tree_database.h): writes and updates wait
// (up to maxWaitingWrites / maxWaitingBytes) and are sent in their order when the server is back,
// reads fail at once, listeners go quiet and, once the server is back, every listened node is read
// anew and what changed meanwhile arrives as events. A write the server may have applied before
// the connection broke is sent again. A server that stops answering for commandTimeout counts as
// gone; the client tries again every reconnectDelay.
//
// The service may run as several processes on one Redis, each as good as another: the client
// connects to one, and each attempt after a lost connection (or one that could not be made) goes
// to the next in the list, round and round. Writes, listeners and the device identity carry over:
// the processes keep nothing a game needs.
//
// On first contact the service gives the game a device identity (an id and a random secret); the
// game keeps it in identityFile and names it on every later connection. An identity the service
// does not know (its store was emptied, the file was changed) is forgotten, and the game asks for
// a new one.
//
// Threads: one I/O thread per client owns the connection; any thread hands it operations, and it
// posts every delivery and continuation to the device's MainThreadQueue.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/treedb/remote_tree_client.h"

namespace quorvalle {

struct ServiceEndpoint {
  std::string host;
  uint16_t port = 0;
  bool tls = true;     // the server's certificate is checked against caFile (or the system's CAs)
  std::string caFile;  // empty: the system's
};

// An address of this machine only: 127.0.0.0/8, ::1 or "localhost".
bool isLoopbackHost(std::string_view host);

// The most processes one service address may list.
inline constexpr size_t kMaxServiceProcesses = 16;

// "qvs://HOST:PORT", or "qvs://HOST:PORT,HOST:PORT,..." for a service run as several processes
// (at most kMaxServiceProcesses, no spaces, the scheme once): each HOST a name, an IPv4 address
// or a bracketed IPv6 one, through TLS unless it is a loopback address, where the server may run
// without a certificate. The processes in the order given; empty when it is not that form.
std::optional<std::vector<ServiceEndpoint>> parseServiceUrl(std::string_view url);

struct ServiceTreeOptions {
  std::vector<ServiceEndpoint> endpoints;  // the service's processes, tried in this order (at least one)
  std::chrono::milliseconds connectTimeout{2000};
  std::chrono::milliseconds commandTimeout{5000};  // a server that stops answering this long is gone
  std::chrono::milliseconds reconnectDelay{1000};
  std::chrono::milliseconds quitGrace{2000};       // destruction waits this long for waiting writes
  size_t maxWaitingWrites = 10'000;
  size_t maxWaitingBytes = 32u << 20;
  // Where the game keeps the device identity the service gave it (0600, in the data folder);
  // empty: kept in memory only, a new one each run. The file names the first process of the
  // list it was given with; a later run takes it when that process is any of its own.
  std::filesystem::path identityFile;
};

class ServiceTreeDatabase final : public RemoteTreeDatabase {
 public:
  // Starts the I/O thread, which connects at once. Destruction waits up to quitGrace for the
  // waiting writes.
  ServiceTreeDatabase(ServiceTreeOptions options, MainThreadQueue& queue, Log& log, const Clock& clock);

  // Asks the service whose the key is (docs/service.md, "claim"). While a connection is being
  // made the claim waits for it; a service known to be away is kCannotAsk at once (posted).
  void claimPlayerKey(const std::string& playerKey, KeyClaimDone done) override;
  // Also waits for the answers to the claims asked before.
  bool awaitAnswers(std::chrono::milliseconds timeout) override;

 private:
  class Link;
  ServiceTreeDatabase(std::shared_ptr<Link> link, MainThreadQueue& queue, Log& log, const Clock& clock);
  std::shared_ptr<Link> link_;
};

}  // namespace quorvalle
