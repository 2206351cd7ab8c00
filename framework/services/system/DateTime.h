#pragma once
// A small calendar value (gregorian day number and time of day), the current
// time, conversions from file times, three parsed text forms and formatting
// by a compact pattern language ("yyyyMMddThhmmss" and the like).

#include "framework/core/String.h"

#include <cstdint>

namespace boost::gregorian {
class date;
}
namespace boost::posix_time {
class ptime;
class time_duration;
}  // namespace boost::posix_time

namespace vorn {

class DateTime {
public:
    // The null value.
    DateTime() = default;
    DateTime(uint32_t dayNumber, int64_t timeOfDayNs) : m_day(dayNumber), m_timeNs(timeOfDayNs) {}
    DateTime(const boost::gregorian::date& date, const boost::posix_time::time_duration& timeOfDay);

    // Second resolution; throw std::runtime_error when the C library cannot
    // convert the current time.
    static DateTime nowUtc();
    static DateTime nowLocal();
    // UTC with microsecond resolution.
    static DateTime nowPrecise();
    // FILETIME units (100 ns since 1601-01-01 UTC); 0 gives the null value.
    static DateTime fromFileTime(uint64_t fileTime);
    static DateTime fromPtime(const boost::posix_time::ptime& time);

    // The gregorian day number (2000-01-01 is 2451545); 0 for no date.
    uint32_t dayNumber() const { return m_day; }
    // Nanoseconds, whole microseconds times 1000.
    int64_t timeOfDayNs() const { return m_timeNs; }
    bool isNull() const { return m_day == 0 && m_reserved == 0; }

    bool operator==(const DateTime& o) const { return m_day == o.m_day && m_timeNs == o.m_timeNs; }

private:
    uint32_t m_day = 0;
    uint32_t m_reserved = 0;
    int64_t m_timeNs = 0;
};

// The local time as the eight 16-bit fields of a system time record; the
// day-of-week slot is left 0.
struct LocalSystemTime {
    uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};

uint64_t nowFileTimeUtc();
LocalSystemTime localNowSystemTime();

// Formats by pattern (see the table in DateTime.cpp); a null pattern gives
// "5 Jan 2024, 9:07". A null value formats as 2000-01-01; a date outside the
// calendar gives an empty String.
void formatDateTime(const DateTime& value, String& out, const char* pattern);
String timestampNow();
String timestampText(const DateTime& value);
String nowText();
String localNowText();

// "5 Jan 2024", "05-january-2024 13:07", "5.jan.2024 13:07:05": the null
// value and false when the text does not parse; never throw.
DateTime parseDayMonthYear(const String& text, bool* ok = nullptr);
// "Jan 5, 2024" and the like.
DateTime parseMonthDayYear(const String& text, bool* ok = nullptr);
// Basic ISO form yyyyMMddThhmmss[.fff]; without ok a text that does not
// parse throws the parser's exception.
DateTime parseIsoDateTime(const String& text, bool* ok = nullptr);

// 1 to 12 for the three-letter and the full English names in any case, else 0.
int monthFromName(const char* name);
int monthFromName(const String& name);

// A file time as local date and time in the user's locale.
String fileTimeText(uint64_t fileTime);
// 45s, 01m05s, 1h01m01s, 1d1h01m01s, -01m05s.
String durationText(int64_t microseconds);

}  // namespace vorn
