// What quorvalle-server and the game read from each other: any bytes as a message (its op, id
// and path), as a value a game writes (checked as a write is) and as a node the server sent (read
// leniently). Nothing a client or a server sends can crash the other side's reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/treedb/service_wire.h"

using namespace quorvalle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)isDeviceIdText(text);
  (void)isDeviceSecretText(text);
  const ServiceJson message = ServiceJson::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return 0;
  (void)messageOp(message);
  (void)messageId(message);
  std::string problem;
  (void)messagePath(message, problem);
  const ServiceJson& value =
      message.is_object() && message.contains("value") ? message["value"] : message;
  for (size_t pathKeys = 1; pathKeys <= 3; ++pathKeys) {
    problem.clear();
    if (auto written = writeFromJson(value, pathKeys, problem)) {
      // What the server accepted travels back to games as it was stored, and is accepted again.
      std::string again;
      if (!writeFromJson(nodeToJson(*written), pathKeys, again)) __builtin_trap();
      (void)dumpServiceMessage(nodeToJson(*written));
    }
    size_t skipped = 0;
    (void)nodeToJson(nodeFromJson(value, pathKeys, skipped));
  }
  return 0;
}
