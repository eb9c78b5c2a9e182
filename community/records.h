// The in-memory records of community games: one letters or numbers game of a daily challenge or
// of the posted games, with its players and result lines, and the texts that stand in the caches
// before a read has delivered. Plain values; the reads build them whole and publish them in one
// assignment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvalle::community {

using TextList = std::vector<std::string>;

struct lettersModel {
  std::string gameid;
  std::optional<std::vector<std::string>>
      lettersSubmitted;  // nine letters; absent in a placeholder
  std::vector<std::string> players;
  std::vector<std::string> words;  // result lines, best first
  bool operator==(const lettersModel&) const = default;
};

struct numbersModel {
  std::string gameid;
  std::optional<std::vector<std::string>> numbersSubmitted;  // six numbers then the target
  std::vector<std::string> players;
  std::vector<std::string> words;
  bool operator==(const numbersModel&) const = default;
};

inline constexpr const char* kNoPlayersYet = "No Players Yet";
inline constexpr const char* kNoPlayersYetLine = "0 No Players Yet";
inline constexpr const char* kWeeklyBestPlaceholder = "00 player AU";

// The record that holds a challenge slot before any read has filled it.
template <class Model>
Model placeholderRecord() {
  Model m;
  m.gameid = "0";
  m.players = {kNoPlayersYet};
  m.words = {kNoPlayersYetLine};
  return m;
}

}  // namespace quorvalle::community
