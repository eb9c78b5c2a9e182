/*
 * Numbers weeks by plain calendar arithmetic and orders names through ICU. IcuCulture::create asks
 * ICU for a collator and a calendar, copies the two numbers of the week rule out of the calendar
 * and drops it, so later week numbers need no ICU call. The collator stays and is shared by every
 * compare() under the mutex. The locale helpers produce a name in the form create() takes, where
 * empty means the root culture.
 */
#include "platform/culture.h"

#include <unicode/calendar.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <chrono>

namespace quorvalle {

namespace {

using namespace std::chrono;

// The first day of week 1 of `year` under `rule`.
sys_days weekOneStart(int y, WeekRule rule) {
  const sys_days jan1{year{y} / January / 1};
  const int jan1Weekday = static_cast<int>(weekday{jan1}.c_encoding());
  // Adding 7 keeps the remainder from going negative when the week starts on a later weekday than
  // 1 January.
  const int intoWeek = (jan1Weekday - rule.firstDay + 7) % 7;  // days of the old year in that week
  sys_days start = jan1 - days{intoWeek};
  // 7 - intoWeek is how many days of the new year that week holds. For 2021, whose 1 January is a
  // Friday (5), a Monday start gives intoWeek 4 and a start on 28 December; its 3 new days are
  // fewer than 4, so week 1 moves to 4 January.
  if (7 - intoWeek < rule.minimalDays) start += days{7};
  return start;
}

}  // namespace

int weekOfYear(const UtcDate& date, WeekRule rule) {
  // std::chrono::day is spelled out because the variable being declared here already hides the
  // short name.
  const sys_days day{year{date.year} / month{unsigned(date.month)} / std::chrono::day{unsigned(date.day)}};
  const sys_days start = weekOneStart(date.year, rule);
  if (day < start) {
    // The last week of the year before.
    const sys_days prevStart = weekOneStart(date.year - 1, rule);
    // Under the German rule 1 January 2021 lies 368 days after 30 December 2019, the start of week
    // 1 of 2020: 368 / 7 = 52, so week 53.
    return static_cast<int>((day - prevStart).count() / 7) + 1;
  }
  return static_cast<int>((day - start).count() / 7) + 1;
}

std::string_view englishDayName(UtcTime t) {
  static constexpr std::string_view kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};
  return kNames[utcDate(t).weekday];
}

size_t utf16Length(std::string_view utf8) {
  // ICU counts in int32_t, so the text must be shorter than 2 GiB.
  return static_cast<size_t>(
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))).length());
}

std::string deviceLocaleName(const Environment& environment) {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    auto value = environment(variable);
    if (!value || value->empty()) continue;
    std::string name = value->substr(0, value->find_first_of(".@"));
    // Tested after the codeset is cut, so "C.UTF-8" matches too. Returning here ends the search:
    // LC_ALL=C hides a LANG that names a real locale.
    if (name == "C" || name == "POSIX") return {};
    return name;
  }
  return {};
}

std::string gameLocaleName(const std::optional<std::string>& configured, const Environment& environment) {
  // Presence decides, not content: a configured but empty text is returned as it is and selects
  // the root culture.
  return configured ? *configured : deviceLocaleName(environment);
}

struct IcuCulture::Icu {
  std::unique_ptr<icu::Collator> collator;
};

std::unique_ptr<IcuCulture> IcuCulture::create(std::string_view localeName, Log& log) {
  const std::string name(localeName);
  const icu::Locale locale = name.empty() ? icu::Locale::getRoot() : icu::Locale::createCanonical(name.c_str());
  if (locale.isBogus()) {
    log.error("culture: \"" + name + "\" is not a locale name");
    return nullptr;
  }
  UErrorCode status = U_ZERO_ERROR;
  auto icu = std::make_unique<Icu>();
  icu->collator.reset(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !icu->collator) {
    log.error("culture: no collation for \"" + name + "\": " + u_errorName(status));
    return nullptr;
  }
  // A warning status passes U_FAILURE, so the collator is usable here. The root culture asked for
  // by an empty name is no cause to warn.
  if (status == U_USING_DEFAULT_WARNING && !name.empty())
    log.warning("culture: ICU has no data for \"" + name + "\"; ordering names by the root culture");

  status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
  if (U_FAILURE(status) || !calendar) {
    log.error("culture: no calendar for \"" + name + "\": " + u_errorName(status));
    return nullptr;
  }
  WeekRule rule;
  // ICU counts Sunday as 1, so Monday's 2 becomes 1.
  rule.firstDay = static_cast<int>(calendar->getFirstDayOfWeek(status)) - UCAL_SUNDAY;
  rule.minimalDays = calendar->getMinimalDaysInFirstWeek();
  // weekOneStart() relies on these ranges.
  if (U_FAILURE(status) || rule.firstDay < 0 || rule.firstDay > 6 || rule.minimalDays < 1 || rule.minimalDays > 7) {
    log.error("culture: no week rule for \"" + name + "\"");
    return nullptr;
  }
  return std::unique_ptr<IcuCulture>(new IcuCulture(name, std::move(icu), rule));
}

IcuCulture::IcuCulture(std::string localeName, std::unique_ptr<Icu> icu, WeekRule rule)
    : localeName_(std::move(localeName)), icu_(std::move(icu)), rule_(rule) {}

// Defined here, where Icu is a complete type, as unique_ptr needs to delete it.
IcuCulture::~IcuCulture() = default;

int IcuCulture::compare(std::string_view a, std::string_view b) const {
  UErrorCode status = U_ZERO_ERROR;
  std::lock_guard lock(mutex_);
  const UCollationResult r = icu_->collator->compareUTF8(
      icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  // A failed comparison still gives an order, by bytes.
  if (U_FAILURE(status)) return a.compare(b);
  return r == UCOL_LESS ? -1 : r == UCOL_EQUAL ? 0 : 1;
}

}  // namespace quorvalle
