/*
 * Turns scores, names and dates into the keys and text lines the community data is stored under,
 * and reads some of them back. Writers pad numbers with zeros to a minimum width, so that
 * comparing text also ranks the scores and a reader can cut an entry at a fixed position. Changing
 * a width or separator therefore means changing the matching reader and any data already stored.
 * The day and week functions decide which stored days still count and when a weekly total starts
 * again. The functions keep no state; time and culture are passed in.
 */
#include "community/formats.h"

#include <algorithm>
#include <chrono>

#include "community/alphanum_comparator.h"

namespace quorvalle::community {

namespace {

// Upper limit for a computed percentage, which stays reachable when the device's score is tiny; it
// is wider than the padding in percentageValue.
constexpr int64_t kMaxPercentage = 99'999'999;

// The days since 1970-01-01 of `dayOfYear` in `year` (day 1 is 1 January).
std::chrono::sys_days dayInYear(int year, int dayOfYear) {
  using namespace std::chrono;
  // Adding days to 1 January needs no month table and handles leap years: day 100 of 2026 is 1
  // January plus 99 days, 10 April.
  return sys_days(std::chrono::year(year) / January / 1) + days(dayOfYear - 1);
}

// The first day of the week that holds `day`, under the culture's first day of the week.
std::chrono::sys_days weekStart(std::chrono::sys_days day, int firstDay) {
  const int weekday = int(std::chrono::weekday(day).c_encoding());  // 0 = Sunday
  // Adding 7 keeps the remainder from going negative: a Sunday (0) in a week starting on Monday
  // (1) gives 6, the Monday before.
  return day - std::chrono::days((weekday - firstDay + 7) % 7);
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

int weeklyChallengeTotal(int previousTotal, int lastPlayedDay, int yourScore,
                         const Culture& culture, UtcTime now) {
  const UtcDate today = utcDate(now);
  const int firstDay = culture.weekRule().firstDay;
  // The first day of the week always starts a new total, whatever day was played last. A last day
  // outside 1 to 366 means there is no usable earlier play.
  bool startAgain = today.weekday == firstDay || lastPlayedDay <= 0 || lastPlayedDay > 366;
  if (!startAgain) {
    // Days of the year carry no year: one after today was played last year.
    const int year = lastPlayedDay <= today.dayOfYear ? today.year : today.year - 1;
    const auto last = dayInYear(year, lastPlayedDay);
    const auto now = dayInYear(today.year, today.dayOfYear);
    // Comparing week starts works across New Year too. With weeks from Monday, on Friday day 100
    // the week starts on day 96, so a last play on day 97 keeps the total and one on day 95 resets
    // it.
    startAgain = weekStart(last, firstDay) != weekStart(now, firstDay);
  }
  // Summed in 64 bits so that a large previous total cannot overflow before the clamp.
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

// Reads the leading digits written by weeklyBestText: "07Player0GB" gives 7. The cut is by
// position because a player's name may itself begin with a digit.
std::optional<int> weeklyBestTotal(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  return parseCount(text.substr(0, 2));
}

int64_t percentageAgainstDevice(PercentageType type, int64_t yourScore, int64_t deviceScore,
                                int64_t wordmixSolved) {
  // Scores are far below 2^53; clamping first keeps every product inside 64 bits anyway.
  const auto clampScore = [](int64_t v) {
    return std::clamp<int64_t>(v, -(int64_t(1) << 40), int64_t(1) << 40);
  };
  yourScore = clampScore(yourScore);
  deviceScore = clampScore(deviceScore);
  wordmixSolved = clampScore(wordmixSolved);
  int64_t percentage = 0;
  // Division by zero is avoided by giving each type its own answer when the device scored nothing.
  if (deviceScore == 0) {
    switch (type) {
      case PercentageType::kLetters:
        percentage = 0;
        break;
      case PercentageType::kNumbers:
        percentage = 100;
        break;
      case PercentageType::kConundrum:
        percentage = yourScore * 10;
        break;
      case PercentageType::kWordmix:
        percentage = wordmixSolved * 100;
        break;
      case PercentageType::kCombo:
        percentage = 100;
        break;
    }
  } else if (yourScore != 0) {
    // 45 against 60 gives 75. A zero score skips this and stays at 0, and a negative result is
    // raised to 0 below.
    percentage = yourScore * 100 / deviceScore;  // truncates toward zero
  }
  return std::clamp<int64_t>(percentage, 0, kMaxPercentage);
}

std::string percentageValue(PercentageType type, int64_t percentage) {
  // 75 becomes "0075%" for letters and combo, and "00075%" for the other types.
  const int digits = type == PercentageType::kLetters || type == PercentageType::kCombo ? 4 : 5;
  return zeroPadded(percentage, digits) + "%";
}

int percentageLevelSlot(PercentageType type, int level) {
  if (type == PercentageType::kWordmix || type == PercentageType::kCombo) return 0;
  // Levels 1 to 5 map to slots 0 to 4; anything outside is pulled to the nearest end, so level 0
  // gives 0 and level 9 gives 4.
  return std::clamp(level - 1, 0, 4);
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
