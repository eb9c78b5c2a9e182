// TreeValue: what the game writes with a set — a text, an integer, or a node with named
// children (a list is stored as the children "0", "1", ... in list order). A plain value type
// built on the caller's thread; the database checks its keys and size when it is written.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/treedb/tree_node.h"

namespace quorvalle {

class TreeValue {
 public:
  // Nothing: writing it removes the node.
  TreeValue() = default;
  static TreeValue text(std::string_view text);
  static TreeValue integer(int64_t value);
  // A node whose children are `items` under the keys "0", "1", ...
  static TreeValue list(std::vector<TreeValue> items);
  static TreeValue textList(const std::vector<std::string>& texts);

  // Makes this a node with children (dropping a text or integer it held) and sets one child.
  // Returns *this, so children chain: TreeValue().with("game", TreeValue::text("none")).
  TreeValue& with(std::string key, TreeValue child);

  bool isNothing() const { return std::holds_alternative<std::monostate>(value_); }

  // Builds the immutable node. Children that are nothing are left out, and a node left without
  // children is nothing (nullptr). Keys are not checked here: the database checks them.
  NodePtr toNode() const;

 private:
  std::variant<std::monostate, std::string, int64_t, std::map<std::string, TreeValue>> value_;
};

}  // namespace quorvalle
