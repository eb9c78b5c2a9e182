// quorvalle-server: serves the tree database to games over WebSocket, holding the Redis
// credentials itself (server_options.h lists its settings).
#include <cstdlib>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "platform/log.h"
#include "platform/treedb/redis_connection.h"
#include "server/server_options.h"
#include "server/tree_service.h"

// Exits with 2 on refused settings, 1 when listening fails, and 0 after help or once run returns.
int main(int argc, char** argv) {
  using namespace quorvalle;
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = server::parseServerOptions(args, [](const char* name) { return std::getenv(name); });
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "quorvalle-server: " << *problem << "\n" << server::kServerUsage << server::kQuotaUsage;
    return 2;
  }
  auto& options = std::get<server::ServerOptions>(parsed);
  if (options.help) {
    std::cout << server::kServerUsage << server::kQuotaUsage;
    return 0;
  }
  blockBrokenPipeSignal();
  StderrLog log;
  // The options are moved out of parsed here, so nothing below may read them; log is declared
  // first and so outlives the service that is given it.
  server::TreeService service(std::move(options), log);
  if (!service.listen()) return 1;
  service.run();
  return 0;
}
