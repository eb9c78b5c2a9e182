// Clock: the device's idea of "now" in UTC. Injected so tests replay exactly.
// Thread-safe. SystemClock reads the real time; ManualClock holds a time its owner sets and
// advances (the headless driver and the scenario runner advance it with every frame they step).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalle {

using UtcTime = std::chrono::sys_time<std::chrono::milliseconds>;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual UtcTime now() const = 0;
};

class SystemClock final : public Clock {
 public:
  UtcTime now() const override;
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(UtcTime start) : millis_(start.time_since_epoch().count()) {}
  UtcTime now() const override { return UtcTime(std::chrono::milliseconds(millis_.load())); }
  void set(UtcTime t) { millis_ = t.time_since_epoch().count(); }
  void advance(std::chrono::milliseconds by) { millis_ += by.count(); }

 private:
  std::atomic<int64_t> millis_;
};

// Calendar fields of a UTC time.
struct UtcDate {
  int year;
  int month;      // 1..12
  int day;        // 1..31
  int dayOfYear;  // 1..366
  int weekday;    // 0 = Sunday .. 6 = Saturday
};
UtcDate utcDate(UtcTime t);

// Parses "YYYY-MM-DDTHH:MM:SSZ" (also without the time part). Empty when malformed.
std::optional<UtcTime> parseUtcTime(std::string_view text);
std::string formatUtcTime(UtcTime t);

}  // namespace quorvalle
