// RecentWrites: the writes this process answered lately, by the game run that sent them (a run is
// one start of a game's client; its hello names it, and its requests' ids are its issue numbers).
// A game sends again every write whose answer it did not have when its connection broke, marked
// "again"; one this process answered already is answered as it was, without judging it again
// (the rules would judge it against what it wrote itself).
//
// That a write lands at most once does not rest on this: the store keeps each run's record by
// its issue numbers and applies a write only past the run's last one (tree_service.cpp's
// WriteOrigin), so a write sent again to another process, or to this one before its first send
// was answered, is not applied twice either. Per process and in memory, bounded: the last
// kPerRun writes of each run (more than that are seldom unanswered at once) and the `runs` runs
// heard from last. One thread (the service's I/O thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace quorvalle::server {

class RecentWrites {
 public:
  static constexpr size_t kPerRun = 256;
  static constexpr size_t kDefaultRuns = 16'384;

  RecentWrites() = default;
  explicit RecentWrites(size_t runs) : maxRuns_(runs) {}

  // Whether write `id` of `run` was stored, when this process answered it and still remembers.
  std::optional<bool> answered(const std::string& run, uint64_t id) const;
  void remember(const std::string& run, uint64_t id, bool stored);

 private:
  struct Run {
    std::deque<std::pair<uint64_t, bool>> writes;  // oldest first
    std::list<std::string>::iterator age;
  };

  size_t maxRuns_ = kDefaultRuns;
  std::unordered_map<std::string, Run> runs_;
  std::list<std::string> ages_;  // the runs, the one heard from last first
};

}  // namespace quorvalle::server
