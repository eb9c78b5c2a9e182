/*
 * Builds values for writing and turns them into immutable nodes. The factories fill one variant,
 * with() makes it a map of children, and toNode() walks that map recursively, leaving the value
 * itself unchanged.
 */
#include "platform/treedb/tree_value.h"

namespace quorvalle {

TreeValue TreeValue::text(std::string_view text) {
  TreeValue v;
  v.value_ = std::string(text);
  return v;
}

TreeValue TreeValue::integer(int64_t value) {
  TreeValue v;
  v.value_ = value;
  return v;
}

TreeValue TreeValue::list(std::vector<TreeValue> items) {
  TreeValue v;
  // The key is the item's position, so an item that is nothing leaves a gap: of three items with
  // an empty second, toNode() keeps "0" and "2". An empty list never reaches with() and stays
  // nothing.
  for (size_t i = 0; i < items.size(); ++i) v.with(std::to_string(i), std::move(items[i]));
  return v;
}

TreeValue TreeValue::textList(const std::vector<std::string>& texts) {
  std::vector<TreeValue> items;
  items.reserve(texts.size());
  for (const auto& t : texts) items.push_back(text(t));
  return list(std::move(items));
}

TreeValue& TreeValue::with(std::string key, TreeValue child) {
  // Only a value that isn't a map yet is reset; children set earlier stay, and a repeated key
  // replaces its child.
  if (!std::holds_alternative<std::map<std::string, TreeValue>>(value_))
    value_ = std::map<std::string, TreeValue>();
  std::get<std::map<std::string, TreeValue>>(value_)[std::move(key)] = std::move(child);
  return *this;
}

NodePtr TreeValue::toNode() const {
  if (const auto* s = std::get_if<std::string>(&value_)) return makeTextNode(*s);
  if (const auto* i = std::get_if<int64_t>(&value_)) return makeIntegerNode(*i);
  if (const auto* m = std::get_if<std::map<std::string, TreeValue>>(&value_)) {
    TreeChildren children;
    for (const auto& [key, child] : *m)
      if (NodePtr node = child.toNode()) children.set(key, std::move(node));
    return makeBranchNode(std::move(children));
  }
  return nullptr;
}

}  // namespace quorvalle
