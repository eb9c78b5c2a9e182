// Test helper: stores profile values in a loop and reports each finished round on stdout, so a
// test can kill it at any moment and check that everything it reported is still in the store.
//
//   preference_crash_writer FILE PREFIX COUNT    (COUNT 0: until killed)
//
// Round i stores "PREFIX.int.i" = i, "PREFIX.text.i" = "value i" and "PREFIX.last" = i, then
// prints "i\n". Exit status 2 when the store cannot be opened.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/sqlite_preference_store.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE PREFIX COUNT\n", argv[0]);
    return 2;
  }
  quorvalle::StderrLog log(quorvalle::LogLevel::kWarning);
  auto store = quorvalle::SqlitePreferenceStore::open(argv[1], log);
  if (!store) return 2;
  const std::string prefix = argv[2];
  const long count = std::strtol(argv[3], nullptr, 10);
  for (int32_t i = 1; count == 0 || i <= count; ++i) {
    store->setInt(prefix + ".int." + std::to_string(i), i);
    store->setString(prefix + ".text." + std::to_string(i), "value " + std::to_string(i));
    store->setInt(prefix + ".last", i);
    std::printf("%d\n", i);
    std::fflush(stdout);
  }
  return 0;
}
