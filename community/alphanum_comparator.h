// AlphanumComparatorFast: the natural order of the numbers round's result lines ("10 ..." after
// "7 ..."): runs of decimal digits compare by their value, other runs by the device culture's text
// order. Stateless apart from the culture it borrows (which must outlive it); any thread, as the
// culture's compare is thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/culture.h"

namespace quorvalle::community {

class AlphanumComparatorFast {
 public:
  explicit AlphanumComparatorFast(const Culture& culture) : culture_(culture) {}

  // Negative when x sorts before y, 0 when equal in this order, positive after; only the sign
  // means anything. Texts are UTF-8; a missing text is passed as the empty one. A digit run is a
  // run of Unicode decimal digits of any script; two digit runs compare by value however long
  // (leading zeros do not count: 007 equals 7). A digit run against a run of other characters
  // compares as text by the culture: its own text (digits of another script as their value in
  // ASCII digits) against that run, digits first where the culture cannot tell. The texts compare
  // run by run; a text that runs out first comes first; texts whose runs are all equal come in
  // the order of their lengths in UTF-16 units ("a1" before "a01"), then of their bytes.
  // A strict weak ordering unless the culture sorts a character that is no decimal digit among
  // the digits (ICU puts a superscript two between "10" and "3"): texts holding one can make the
  // order cycle. sortNaturally stays safe on those; a sort that relies on a strict order may not.
  int Compare(std::string_view x, std::string_view y) const;

  // For sorting: Compare(x, y) < 0.
  bool operator()(std::string_view x, std::string_view y) const { return Compare(x, y) < 0; }

 private:
  const Culture& culture_;
};

// Sorts `texts` ascending in this order, cutting each text into its runs once (a board of
// hundreds of result lines sorts in a fraction of the time of a sort by Compare). Stable; on
// texts whose order cycles it still reads only inside the list and keeps every text.
void sortNaturally(std::vector<std::string>& texts, const Culture& culture);

}  // namespace quorvalle::community
