// AlphanumComparatorFast: the natural order of the numbers round's result lines ("10 ..." after
// "7 ..."): runs of decimal digits compare by their value, other runs by the device culture's text
// order. Stateless apart from the culture it borrows (which must outlive it); any thread, as the
// culture's compare is thread-safe.
#pragma once

#include <string_view>

#include "platform/culture.h"

namespace quorvalle::core {

class AlphanumComparatorFast {
 public:
  explicit AlphanumComparatorFast(const Culture& culture) : culture_(culture) {}

  // Negative when x sorts before y, 0 when equal in this order, positive after; only the sign
  // means anything. Texts are UTF-8. A digit run is a run of Unicode decimal digits of any
  // script; two digit runs compare by value however long (leading zeros do not count: 007 equals
  // 7). When one text runs out, the shorter (in UTF-16 units) comes first.
  int Compare(std::string_view x, std::string_view y) const;

  // For sorting: Compare(x, y) < 0.
  bool operator()(std::string_view x, std::string_view y) const { return Compare(x, y) < 0; }

 private:
  const Culture& culture_;
};

}  // namespace quorvalle::core
