#include "community/formats.h"

#include <algorithm>
#include <chrono>

#include "community/alphanum_comparator.h"

namespace quorvalle::community {

namespace {

constexpr int64_t kMaxPercentage = 99'999'999;
constexpr int64_t kMaxWeeklyTotal = INT64_MAX / 2;

// The days since 1970-01-01 of `dayOfYear` in `year` (day 1 is 1 January).
std::chrono::sys_days dayInYear(int year, int dayOfYear) {
  using namespace std::chrono;
  // Adding days to 1 January needs no month table and handles leap years: day 100 of 2026 is 1
  // January plus 99 days, 10 April.
  return sys_days(std::chrono::year(year) / January / 1) + days(dayOfYear - 1);
}

}  // namespace

// Not padded, so day 7 is "7"; placeDay parses the key back to a number.
std::string dayKey(int dayOfYear) {
  return std::to_string(dayOfYear);
}

std::optional<int> parseCount(std::string_view text) {
  // Nine digits at most, so the largest value, 999,999,999, fits an int and the loop cannot
  // overflow. Signs and spaces are refused as well.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

DayPlace placeDay(int dayOfYear, std::string_view key) {
  const std::optional<int> day = parseCount(key);
  if (!day) return {};
  // Slot 0 is today and 6 is six days ago: on day 100, key "96" gives slot 4. Key "93" gives 7 and
  // key "101" gives -1, and both count as old.
  const int slot = dayOfYear - *day;
  if (slot >= 0 && slot < 7) return {DayPlace::Age::kInWindow, slot};
  return {DayPlace::Age::kOld, -1};
}

std::optional<int> challengeDaySlot(int dayOfYear, std::string_view key) {
  const DayPlace place = placeDay(dayOfYear, key);
  if (place.age != DayPlace::Age::kInWindow) return std::nullopt;
  return place.slot;
}

std::string weekOfYearKey(const Culture& culture, UtcTime now) {
  return std::to_string(culture.weekOfYear(now));
}

int yearOfDay(int dayOfYear, UtcTime now) {
  const UtcDate today = utcDate(now);
  return dayOfYear <= today.dayOfYear ? today.year : today.year - 1;
}

bool markedOtherYear(const std::optional<std::string>& marker, int year) {
  return marker && *marker != std::to_string(year);
}

int weeklyChallengeTotal(int previousTotal, int lastPlayedDay, int yourScore,
                         const Culture& culture, UtcTime now, int lastPlayedYear) {
  const UtcDate today = utcDate(now);
  const WeekRule rule = culture.weekRule();
  bool startAgain = today.weekday == rule.firstDay || lastPlayedDay <= 0 || lastPlayedDay > 366;
  if (!startAgain) {
    // Without its year, a day after today was played last year.
    const int year = lastPlayedYear > 0 ? lastPlayedYear : yearOfDay(lastPlayedDay, now);
    const std::chrono::sys_days last = dayInYear(year, lastPlayedDay);
    const std::chrono::sys_days current = dayInYear(today.year, today.dayOfYear);
    // The total belongs to the week the board is keyed by: the same week number, and no more
    // than six days back (week numbers come round again every year). At the turn of the year a
    // week may be cut in two keys, and the total starts again with the new key.
    startAgain = current < last || current - last >= std::chrono::days(7) ||
                 weekOfYear(utcDate(UtcTime(last)), rule) != weekOfYear(today, rule);
  }
  const int64_t total = int64_t(startAgain ? 0 : previousTotal) + yourScore;
  return int(std::clamp<int64_t>(total, 0, INT32_MAX));
}

std::string playerKey(std::string_view displayname, std::string_view localeVal) {
  return std::string(displayname) + std::string(localeVal);
}

std::string challengePlayerKey(std::string_view displayname, std::string_view localeVal) {
  return std::string(displayname) + " " + std::string(localeVal);
}

// Names become part of node keys, where a "/" would split the path into a further level. An empty
// name passes this check; isNamedPlayer rejects it.
bool hasForbiddenCharacter(std::string_view displayname) {
  return displayname.find_first_of("[]$#./") != std::string_view::npos;
}

bool isNamedPlayer(std::string_view displayname) {
  return !displayname.empty() && displayname != "Anon" && displayname != "notoleaderboards";
}

std::string lettersResultLine(std::string_view answer, std::string_view displayname,
                              std::string_view localeVal) {
  // The length is counted in UTF-16 units, not bytes, so an accented letter such as "é" counts as
  // one. Example: "9  STREAMING  Player0 GB".
  return std::to_string(utf16Length(answer)) + "  " + std::string(answer) + "  " +
         std::string(displayname) + " " + std::string(localeVal);
}

std::string numbersResultLine(int yourScore, std::string_view calculation, std::string_view result,
                              bool postersOwnLine, std::string_view displayname,
                              std::string_view localeVal) {
  std::string line;
  // A score of 4 or less hides the calculation. The poster's own line keeps the real score, as in
  // "3  Not Found", while other lines show 0 whatever the score was.
  if (yourScore > 4)
    line =
        std::to_string(yourScore) + "  " + std::string(calculation) + " = " + std::string(result);
  else if (postersOwnLine)
    line = std::to_string(yourScore) + "  Not Found";
  else
    line = "0 : Not Found";
  return line + "  " + std::string(displayname) + " " + std::string(localeVal);
}

std::string zeroPadded(int64_t value, int width) {
  const bool negative = value < 0;
  // The magnitude of INT64_MIN does not fit an int64_t: take it as unsigned.
  const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  std::string digits = std::to_string(magnitude);
  // The width counts digits only: -7 at width 3 becomes "-007". Longer numbers are kept whole,
  // never cut.
  if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::string badgeValue(int totalBadges) {
  return zeroPadded(totalBadges, 5) + " ";
}
std::string comboScoreValue(int yourComboScore) {
  return zeroPadded(yourComboScore, 3) + " ";
}

std::string weeklyBestText(int total, std::string_view playerKey) {
  return zeroPadded(total, 2) + std::string(playerKey);
}

std::optional<WeeklyBest> parseWeeklyBest(std::string_view text) {
  // The total is padded to two digits, so one that opens with "0" is below 10 and takes exactly
  // two; any other takes its whole run of digits. A name that itself opens with digits can make
  // the total read larger than it was, never smaller: a lower total still never replaces it.
  size_t length = 0;
  if (text.size() >= 2 && text[0] == '0') {
    length = 2;
  } else {
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') ++length;
  }
  if (length < 2 || text.size() < length) return std::nullopt;
  int64_t total = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    // Far beyond any real total: held at the top rather than overflowing.
    total = total > kMaxWeeklyTotal / 10 ? kMaxWeeklyTotal : total * 10 + (c - '0');
  }
  return WeeklyBest{std::min(total, kMaxWeeklyTotal), text.substr(length)};
}

std::optional<std::string> beatenWeeklyBest(std::string_view stored, int total,
                                            std::string_view playerKey) {
  const std::optional<WeeklyBest> best = parseWeeklyBest(stored);
  // A stored text that is no weekly best at all holds no total to beat.
  if (best && best->total >= total) return std::nullopt;
  return weeklyBestText(total, playerKey);
}

int64_t percentageAgainstDevice(Game type, int64_t yourScore, int64_t deviceScore,
                                int64_t wordmixSolved) {
  // Scores are far below 2^53; clamping first keeps every product inside 64 bits anyway.
  const auto clampScore = [](int64_t v) {
    return std::clamp<int64_t>(v, -(int64_t(1) << 40), int64_t(1) << 40);
  };
  yourScore = clampScore(yourScore);
  deviceScore = clampScore(deviceScore);
  wordmixSolved = clampScore(wordmixSolved);
  int64_t percentage = 0;
  if (deviceScore == 0) {
    switch (type) {
      case Game::letters:
        percentage = 0;
        break;
      case Game::numbers:
        percentage = 100;
        break;
      case Game::conundrum:
        percentage = yourScore * 10;
        break;
      case Game::wordMix:
        percentage = wordmixSolved * 100;
        break;
      case Game::combo:
        percentage = 100;
        break;
    }
  } else if (yourScore != 0) {
    percentage = yourScore * 100 / deviceScore;  // truncates toward zero
  }
  return std::clamp<int64_t>(percentage, 0, kMaxPercentage);
}

std::string percentageValue(Game type, int64_t percentage) {
  const int digits = type == Game::letters || type == Game::combo ? 4 : 5;
  return zeroPadded(percentage, digits) + "%";
}

int percentageLevelSlot(Game type, int level) {
  if (type == Game::wordMix || type == Game::combo) return 0;
  return std::clamp(level - 1, 0, 4);
}

bool wellFormedBoardValue(std::string_view value, BoardKind kind) {
  const char end = kind == BoardKind::kPercentage ? '%' : ' ';
  if (value.size() < 2 || value.back() != end) return false;
  const std::string_view digits = value.substr(0, value.size() - 1);
  return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// badgeValue already ends in a space, so badges get no extra one; a combo entry ends up with two.
std::string scoreEntry(std::string_view value, std::string_view key, bool badges) {
  return std::string(value) + (badges ? "" : " ") + std::string(key);
}

std::optional<std::string_view> comboEntryKey(std::string_view entry) {
  // Five characters precede the key: three digits, the space from comboScoreValue and the one from
  // scoreEntry, as in "007  Player0GB". An entry with nothing after them has no key.
  if (entry.size() <= 5) return std::nullopt;
  return entry.substr(5);
}

// Highest first, by sorting upwards and reversing. Lines the culture treats as equal come out in
// no guaranteed order, since std::sort is not stable.
void rankByCulture(TextList& lines, const Culture& culture) {
  std::sort(lines.begin(), lines.end(),
            [&](const std::string& a, const std::string& b) { return culture.compare(a, b) < 0; });
  std::reverse(lines.begin(), lines.end());
}

void rankNaturally(TextList& lines, const Culture& culture) {
  sortNaturally(lines, culture);
  std::reverse(lines.begin(), lines.end());
}

}  // namespace quorvalle::community
