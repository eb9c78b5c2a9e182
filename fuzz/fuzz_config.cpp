// The configuration file: any text is a configuration or an error naming the key and place, never
// a crash, and never one that shows a secret's characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/config.h"

using namespace quorvalle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const Environment none = [](std::string_view) { return std::nullopt; };
  static const Environment secrets = [](std::string_view name) -> std::optional<std::string> {
    if (name == kDatabasePasswordVariable) return "from-the-environment";
    return std::nullopt;
  };
  ConfigLoad load = parseConfig(text, "fuzz.toml", size % 2 ? secrets : none);
  // A password line "password = \"QVSECRET..." (nothing else spelt so) never shows its value in
  // an error. Only a line that starts so is one: elsewhere the text may be part of a quoted key.
  const size_t secret = text.find("password = \"QVSECRET");
  const bool startsLine = secret != std::string_view::npos && (secret == 0 || text[secret - 1] == '\n');
  if (!load.config && startsLine && text.find("QVSECRET", secret + 13) == std::string_view::npos &&
      text.substr(0, secret).find("QVSECRET") == std::string_view::npos &&
      load.error.find("QVSECRET") != std::string::npos)
    std::abort();
  return 0;
}
