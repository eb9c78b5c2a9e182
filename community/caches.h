// Caches: what the community reads have delivered — the daily challenges of the last seven days,
// the posted games, today's boards, the combo boards, the halls of fame and the week's best
// players. One object per device, owned by whoever composes the device; Community fills it.
// Main thread only: reads deliver there, and each delivery replaces a whole field or one slot
// with a value built completely first, so a reader never sees a half-built list.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "community/formats.h"
#include "community/nodes.h"
#include "community/records.h"

namespace quorvalle::community {

using SlotLists = std::vector<std::optional<TextList>>;

// The device's event (engine/events.h) raised once delivered values are in the caches: the
// scenes showing what the caches hold take it and look again, none of them looks every frame.
inline constexpr std::string_view kCachesFilled = "cachesFilled";

struct Caches {
  // Posted games, in key order (oldest first), and the keys beyond the newest 50.
  std::optional<std::vector<lettersModel>> letterData;
  std::optional<std::vector<numbersModel>> numberData;
  std::optional<TextList> gamestoDelete, numbergamestoDelete;

  // Daily challenges by day slot (0 today .. 6; 14 slots, 7..13 keep their placeholders). Absent
  // until writePlaceholders() makes them.
  std::optional<std::vector<lettersModel>> letterChallengeData, advancedLetterChallengeData;
  std::optional<std::vector<numbersModel>> numberChallengeData, advancedNumberChallengeData,
      supremeNumberChallengeData, advancedSupremeNumberChallengeData;

  // Combo boards by day slot; today's badges; percentages by level slot; halls of fame.
  SlotLists comboData = SlotLists(7);
  SlotLists advancedComboData = SlotLists(7);
  TextList badgesData;
  SlotLists letterspercentageData = SlotLists(5);
  SlotLists numberspercentageData = SlotLists(5);
  SlotLists conundrumpercentageData = SlotLists(5);
  SlotLists wordmixpercentageData = SlotLists(1);
  SlotLists combopercentageData = SlotLists(1);
  TextList hallOfFameLetters, hallOfFameNumbers, hallOfFameConundrum;

  // This week's best player per kind; each keeps its value until its read delivers.
  std::string bestWeeklyLetterChallengePlayer = kWeeklyBestPlaceholder;
  std::string bestWeeklyAdvancedLetterChallengePlayer = kWeeklyBestPlaceholder;
  std::string bestWeeklyNumberChallengePlayer = kWeeklyBestPlaceholder;
  std::string bestWeeklyAdvancedNumberChallengePlayer = kWeeklyBestPlaceholder;
  std::string bestWeeklySupremeNumberChallengePlayer = kWeeklyBestPlaceholder;
  std::string bestWeeklyAdvancedSupremeNumberChallengePlayer = kWeeklyBestPlaceholder;
  // The week key each of those was last read for ("" = never read): a post replaces the week's
  // best only when it knows the stored one, so a failed read never overwrites the real champion.
  std::array<std::string, 6> bestWeeklyReadForWeek;

  bool updatedYesterdaysPlayers = false, updatedYesterdaysAdvancedPlayers = false;

  // By kind, for code that serves all six.
  std::string& bestWeekly(Challenge kind);
  const std::string& bestWeekly(Challenge kind) const;
  SlotLists& combo(bool advanced) { return advanced ? advancedComboData : comboData; }
  const SlotLists& combo(bool advanced) const { return advanced ? advancedComboData : comboData; }
  SlotLists& percentages(Game type);
  // Requires: hasHallOfFame(game).
  TextList& hallOfFame(Game game);
  const TextList& hallOfFame(Game game) const;
};

// The challenge arrays by kind.
std::optional<std::vector<lettersModel>>& lettersChallengeCache(Caches& caches, Challenge kind);
std::optional<std::vector<numbersModel>>& numbersChallengeCache(Caches& caches, Challenge kind);
const std::optional<std::vector<lettersModel>>& lettersChallengeCache(const Caches& caches,
                                                                      Challenge kind);
const std::optional<std::vector<numbersModel>>& numbersChallengeCache(const Caches& caches,
                                                                      Challenge kind);

}  // namespace quorvalle::community
