// JSON replies from outside (the online dictionary): any bytes parse to a document or to nothing,
// a path lookup reads "" for whatever is missing or of the wrong kind, and the letters round's
// verdict on a challenged word comes out of any reply the service could send.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json_reader.h"
#include "rounds/letters/dictionary_lookup.h"

using namespace quorvalle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  HttpResponse reply;
  reply.status = 200;
  reply.body = std::string(text);
  (void)letters::challengeOutcome(reply, "WORD");
  auto document = JsonDocument::parse(text);
  if (!document) return 0;
  (void)document->text({"results", 0, "lexicalEntries", 0, "entries", 0, "senses", 0, "definitions", 0});
  (void)document->text({"error"});
  (void)document->text({0});
  (void)document->text({-1});
  (void)document->text({});
  (void)document->text({text.substr(0, 8), 1, text.substr(0, 2)});
  return 0;
}
