// Links from outside: a link the game receives (its command line or a later start's hand-over,
// unwrapped and checked by the deep links service), the "--open-link" argument, and the checks
// and escapes of the addresses and storage paths the game builds from player text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cloud_storage.h"
#include "platform/config.h"
#include "platform/deep_links.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/url_opener.h"

using namespace quorvalle;

namespace {

const Config::Invitation& invitation() {
  static const Config::Invitation settings = [] {
    RecordingLog log;
    auto load = loadConfig(std::string(QUORVALLE_SOURCE_DIR) + "/config/quorvalle.toml", log);
    return load.config ? load.config->invitation : Config::Invitation{};
  }();
  return settings;
}

class NoLog final : public Log {
 public:
  void write(LogLevel, std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)acceptReceivedLink(invitation(), text);
  (void)acceptReceivedLink(Config::Invitation{}, text);

  // Handed over or given on the command line: through the service, to a subscriber.
  static MainThreadQueue queue;
  static NoLog log;
  static LocalDeepLinks links(queue, log, invitation());
  static Subscription menu = links.subscribe([](const std::string& link) {
    if (link.size() > kMaxLinkLength) __builtin_trap();  // the service lets no longer link through
  });
  links.receive(text);
  queue.drain();

  // The command line, split where the input holds a NUL.
  std::vector<std::string> args{"quorvalle"};
  std::string current;
  for (char c : text) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  args.push_back(current);
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  (void)openLinkArgument(int(argv.size()), argv.data());

  (void)isOpenableUrl(text);
  (void)isOpenableUrl(escapeUriString(text));
  (void)isSafeStoragePath(text);
  (void)escapeDataString(text);
  if (auto built = buildInvitationLink(invitation(), text)) (void)acceptReceivedLink(invitation(), *built);
  return 0;
}
