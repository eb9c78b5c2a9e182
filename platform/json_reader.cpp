/*
 * Parses JSON with nlohmann::json and reads single texts out of it by path. parse() keeps the tree
 * behind a pointer, so users of the class do not need the library's header, and text() walks that
 * tree one step at a time.
 */
#include "platform/json_reader.h"

#include <nlohmann/json.hpp>

namespace quorvalle {

struct JsonDocument::Value {
  nlohmann::json json;
};

JsonDocument::JsonDocument(std::unique_ptr<Value> root) : root_(std::move(root)) {}
// A moved-from document has no root_, so text() may not be called on it.
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;
JsonDocument::~JsonDocument() = default;

std::optional<JsonDocument> JsonDocument::parse(std::string_view text) {
  // Without exceptions: an invalid document comes back "discarded". The parser is iterative, so
  // deep nesting cannot exhaust the stack.
  auto value = std::make_unique<Value>();
  value->json = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value->json.is_discarded()) return std::nullopt;
  return JsonDocument(std::move(value));
}

std::string JsonDocument::text(std::initializer_list<JsonStep> path) const {
  const nlohmann::json* at = &root_->json;
  for (const JsonStep& step : path) {
    if (const auto* key = std::get_if<std::string_view>(&step.step())) {
      if (!at->is_object()) return "";
      const auto it = at->find(*key);
      if (it == at->end()) return "";
      at = &*it;
    } else {
      const size_t index = std::get<size_t>(step.step());
      // JsonStep turns a negative index into the largest size_t, so this bound refuses it as well.
      if (!at->is_array() || index >= at->size()) return "";
      at = &(*at)[index];
    }
  }
  // get_ref would throw on another type, so the type is tested first.
  if (!at->is_string()) return "";
  return at->get_ref<const std::string&>();
}

}  // namespace quorvalle
