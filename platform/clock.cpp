/*
 * Converts UTC instants in milliseconds to calendar fields and to text, and parses that text back.
 * The conversions keep no state and use no local time zone.
 */
#include "platform/clock.h"

#include <cstdio>

namespace quorvalle {

using namespace std::chrono;

UtcTime SystemClock::now() const { return time_point_cast<milliseconds>(system_clock::now()); }

UtcDate utcDate(UtcTime t) {
  const auto days = floor<std::chrono::days>(t);
  const year_month_day ymd{days};
  // The day of the year is the distance from 1 January plus one: 2025-03-01 lies 59 days after it,
  // giving 60.
  const auto jan1 = sys_days{ymd.year() / January / 1};
  const weekday wd{days};
  return UtcDate{int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
                 int((days - jan1).count()) + 1, int(wd.c_encoding())};
}

std::optional<UtcTime> parseUtcTime(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  const std::string str(text);
  char tail = 0;
  const int n = std::sscanf(str.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
  // Three fields are a bare date, read as midnight; a time needs the seventh, the closing Z.
  if (n != 3 && !(n == 7 && tail == 'Z')) return std::nullopt;
  const year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  return time_point_cast<milliseconds>(sys_days{ymd} + hours{h} + minutes{mi} + seconds{s});
}

std::string formatUtcTime(UtcTime t) {
  const auto days = floor<std::chrono::days>(t);
  const year_month_day ymd{days};
  // The time since midnight, cut to whole seconds: 12:34:56.789 prints as 12:34:56.
  const hh_mm_ss hms{floor<seconds>(t - days)};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()),
                unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                int(hms.minutes().count()), int(hms.seconds().count()));
  return buf;
}

}  // namespace quorvalle
