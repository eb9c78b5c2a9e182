/*
 * Looks up and records writes' answers in a map of runs kept in step with a recency list, where
 * each entry's iterator finds its name without a search.
 */
#include "server/recent_writes.h"

#include <algorithm>

namespace quorvalle::server {

std::optional<bool> RecentWrites::answered(const std::string& run, uint64_t id) const {
  auto it = runs_.find(run);
  if (it == runs_.end()) return std::nullopt;
  const auto& writes = it->second.writes;
  auto found = std::find_if(writes.rbegin(), writes.rend(), [id](const auto& w) { return w.first == id; });
  if (found == writes.rend()) return std::nullopt;
  return found->second;
}

void RecentWrites::remember(const std::string& run, uint64_t id, bool stored) {
  if (maxRuns_ == 0) return;
  auto it = runs_.find(run);
  if (it == runs_.end()) {
    if (runs_.size() >= maxRuns_) {
      // Erase comes first: its key is read from the node that pop_back destroys.
      runs_.erase(ages_.back());
      ages_.pop_back();
    }
    ages_.push_front(run);
    it = runs_.emplace(run, Run{{}, ages_.begin()}).first;
  } else {
    // Splicing relinks the node, so the stored iterator stays valid.
    ages_.splice(ages_.begin(), ages_, it->second.age);
  }
  auto& writes = it->second.writes;
  writes.emplace_back(id, stored);
  if (writes.size() > kPerRun) writes.pop_front();
}

}  // namespace quorvalle::server
