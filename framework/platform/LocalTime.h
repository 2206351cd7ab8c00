#pragma once
// The system clock and the C library's calendar conversions. Nothing here
// fails except the calendar conversions, which answer false (no last error).

#include <cstdint>
#include <ctime>
#include <string>

namespace vorn::platform {

// The current time: whole seconds, and microseconds, since 1970-01-01 UTC.
int64_t nowUnixSeconds();
int64_t nowUnixMicroseconds();
int64_t nowUnixNanoseconds();
// Calendar fields in UTC and in the local time zone; false when the C
// library cannot convert the value.
bool utcCalendar(int64_t unixSeconds, std::tm& out);
bool localCalendar(int64_t unixSeconds, std::tm& out);
// The short date and the time without seconds in the user's locale (LC_TIME).
std::string localeDateText(const std::tm& value);
std::string localeTimeText(const std::tm& value);

}  // namespace vorn::platform
