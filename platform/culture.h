// Culture: the device culture's rules that boards and weekly keys depend on — the order of names
// and result lines, and how the weeks of a year are numbered — plus the culture-free date and text
// helpers the scenes use. IcuCulture (ICU data for one locale) is the game's; ByteOrderCulture
// // orders by bytes with a fixed week rule (the fallback when ICU cannot serve the locale). Every
// method is const and thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/log.h"

namespace quorvalle {

// How a culture numbers weeks: the day a week starts on, and how many days of the new year the
// first week must hold (1: the week of 1 January is week 1; 4: the first week with four days of
// the year; 7: the first full week).
struct WeekRule {
  int firstDay = 0;     // 0 = Sunday .. 6 = Saturday
  int minimalDays = 1;  // 1..7
};

// The week of the year of `date` under `rule`, counted within the date's own calendar year: days
// before the year's week 1 belong to the last week of the year before (52 or 53), and the last days
// of December are never week 1 of the next year. So every key of one week lies in one year.
int weekOfYear(const UtcDate& date, WeekRule rule);

// "Monday" .. "Sunday", whatever the culture.
std::string_view englishDayName(UtcTime t);

// Length of UTF-8 text in UTF-16 code units, the measure of display names: a character beyond the
// Basic Multilingual Plane counts 2. Each malformed byte counts as one replacement character.
size_t utf16Length(std::string_view utf8);

// The device's locale name from the environment (LC_ALL, then LC_COLLATE, then LANG), without
// codeset or modifier: "de_DE.UTF-8@euro" -> "de_DE". Empty for the "C"/"POSIX" locale or none.
std::string deviceLocaleName(const Environment& environment);

// The locale the game's culture and region follow: the configured one (culture.locale), else the
// device's.
std::string gameLocaleName(const std::optional<std::string>& configured, const Environment& environment);

class Culture {
 public:
  virtual ~Culture() = default;
  // Orders two UTF-8 texts: negative, zero or positive.
  virtual int compare(std::string_view a, std::string_view b) const = 0;
  virtual WeekRule weekRule() const = 0;

  bool less(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }
  // The week key of the weekly boards: the week of the UTC date of `t` under this culture's rule.
  int weekOfYear(UtcTime t) const { return quorvalle::weekOfYear(utcDate(t), weekRule()); }
};

class IcuCulture final : public Culture {
 public:
  // The culture of `localeName` ("de_DE"; empty: the root culture, as for a "C" locale). Empty,
  // with the reason logged as an error, when ICU has no collation for it; a locale ICU does not
  // know is served by its root data, with a warning.
  static std::unique_ptr<IcuCulture> create(std::string_view localeName, Log& log);
  ~IcuCulture() override;

  int compare(std::string_view a, std::string_view b) const override;
  WeekRule weekRule() const override { return rule_; }
  const std::string& localeName() const { return localeName_; }

 private:
  struct Icu;
  IcuCulture(std::string localeName, std::unique_ptr<Icu> icu, WeekRule rule);

  std::string localeName_;
  mutable std::mutex mutex_;  // one comparison at a time through the collator
  std::unique_ptr<Icu> icu_;
  WeekRule rule_;
};

// Orders by bytes (character codes), with a fixed week rule.
class ByteOrderCulture final : public Culture {
 public:
  explicit ByteOrderCulture(WeekRule rule = {}) : rule_(rule) {}
  int compare(std::string_view a, std::string_view b) const override { return a.compare(b); }
  WeekRule weekRule() const override { return rule_; }

 private:
  WeekRule rule_;
};

}  // namespace quorvalle
