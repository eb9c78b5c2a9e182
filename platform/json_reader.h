// JsonDocument: a parsed JSON reply from outside (the online dictionary) and a path lookup that
// never throws: any missing step, wrong type or odd value reads as "". Any thread; a document is
// not shared between threads.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvalle {

// One step of a path: an object member by name, or an array element by index.
class JsonStep {
 public:
  JsonStep(const char* key) : step_(std::string_view(key)) {}  // NOLINT: paths read as literals
  JsonStep(std::string_view key) : step_(key) {}               // NOLINT
  JsonStep(int index) : step_(static_cast<size_t>(index < 0 ? -1 : index)) {}  // NOLINT
  const std::variant<std::string_view, size_t>& step() const { return step_; }

 private:
  std::variant<std::string_view, size_t> step_;
};

class JsonDocument {
 public:
  // Empty when `text` is not valid JSON (or not valid UTF-8 inside its strings).
  static std::optional<JsonDocument> parse(std::string_view text);

  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;
  ~JsonDocument();

  // The text at `path`, e.g. text({"results", 0, "lexicalEntries", 0, "entries", 0, "senses", 0,
  // "definitions", 0}). "" when a step is missing, a step meets the wrong kind of value (an index
  // into an object, a name into an array, anything into a text), or the last value is not a text.
  std::string text(std::initializer_list<JsonStep> path) const;

 private:
  struct Value;
  explicit JsonDocument(std::unique_ptr<Value> root);
  std::unique_ptr<Value> root_;
};

}  // namespace quorvalle
