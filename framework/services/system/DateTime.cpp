#include "framework/services/system/DateTime.h"

#include "framework/core/FromString.h"
#include "framework/core/Translator.h"
#include "framework/platform/LocalTime.h"
#include "framework/core/TextConversion.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/regex.hpp>

#include <stdexcept>

namespace vorn {

namespace bg = boost::gregorian;
namespace bpt = boost::posix_time;

namespace {

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kMicrosPerMinute = 60 * kMicrosPerSecond;
constexpr int64_t kMicrosPerHour = 60 * kMicrosPerMinute;
constexpr int64_t kMicrosPerDay = 24 * kMicrosPerHour;

DateTime fromCalendar(const std::tm& t) {
    return DateTime(bg::date(static_cast<unsigned short>(t.tm_year + 1900), static_cast<unsigned short>(t.tm_mon + 1),
                             static_cast<unsigned short>(t.tm_mday)),
                    bpt::time_duration(t.tm_hour, t.tm_min, t.tm_sec));
}

std::string zeroFilled(int64_t value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

std::string formatPattern(const bg::date& date, int64_t timeUs, const char* pattern) {
    const auto ymd = date.year_month_day();
    const int month = ymd.month.as_number();
    const int64_t hours = timeUs / kMicrosPerHour;  // not reduced modulo 24
    const int64_t minutes = (timeUs / kMicrosPerMinute) % 60;
    const int64_t seconds = (timeUs / kMicrosPerSecond) % 60;
    const int64_t micros = timeUs % kMicrosPerSecond;
    std::string out;
    for (const char* p = pattern; *p;) {
        const char c = *p;
        if (!std::strchr("Mdfhmsy", c)) {
            out += c;
            ++p;
            continue;
        }
        std::size_t run = 0;
        while (p[run] == c) ++run;
        p += run;
        auto number = [&](int64_t value) {
            if (run == 1) out += std::to_string(value);
            else if (run == 2) out += zeroFilled(value, 2);
        };
        switch (c) {
        case 'M':
            if (run <= 2) number(month);
            else if (run == 3) out += kShortMonths[month - 1];
            else if (run == 4) out += kLongMonths[month - 1];
            break;
        case 'd': number(ymd.day); break;
        case 'h': number(hours); break;
        case 'm': number(minutes); break;
        case 's': number(seconds); break;
        case 'f': {
            std::string digits = zeroFilled(micros, 6);
            if (run == 1)
                while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
            out += digits;
            break;
        }
        case 'y': out += std::to_string(static_cast<int>(ymd.year)); break;
        }
    }
    return out;
}

// Both forms read day, month name and year (in their own order) and an
// optional time of day.
DateTime parseWithRegex(const String& text, bool* ok, const boost::regex& re, int dayGroup, int monthGroup) {
    if (ok) *ok = false;
    const std::string ansi = text.toAnsi();
    boost::smatch m;
    if (!boost::regex_match(ansi, m, re)) return DateTime();
    auto number = [&](int group, unsigned& value) {
        if (!m[group].matched) {
            value = 0;
            return true;
        }
        bool good = false;
        value = fromString<unsigned int>(String(m[group].str().c_str()), &good);
        return good;
    };
    unsigned day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!number(dayGroup, day) || !number(3, year) || !number(4, hour) || !number(5, minute) || !number(6, second))
        return DateTime();
    const int month = monthFromName(m[monthGroup].str().c_str());
    if (month == 0) return DateTime();
    try {
        const bg::date date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                            static_cast<unsigned short>(day));
        const DateTime result(date, bpt::time_duration(hour, minute, second));
        if (ok) *ok = true;
        return result;
    } catch (const std::exception&) {
        return DateTime();
    }
}

}  // namespace

DateTime::DateTime(const bg::date& date, const bpt::time_duration& timeOfDay)
    : m_day(date.day_number()), m_timeNs(timeOfDay.total_microseconds() * 1000) {}

DateTime DateTime::nowUtc() {
    std::tm t{};
    if (!platform::utcCalendar(platform::nowUnixSeconds(), t))
        throw std::runtime_error("could not convert calendar time to UTC time");
    return fromCalendar(t);
}

DateTime DateTime::nowLocal() {
    std::tm t{};
    if (!platform::localCalendar(platform::nowUnixSeconds(), t))
        throw std::runtime_error("could not convert calendar time to local time");
    return fromCalendar(t);
}

DateTime DateTime::nowPrecise() {
    const int64_t us = platform::nowUnixMicroseconds();
    const bpt::ptime epoch(bg::date(1970, 1, 1));
    return fromPtime(epoch + bpt::seconds(us / kMicrosPerSecond) + bpt::microseconds(us % kMicrosPerSecond));
}

DateTime DateTime::fromFileTime(uint64_t fileTime) {
    if (fileTime == 0) return DateTime();
    const bpt::ptime base(bg::date(1601, 1, 1));
    const uint64_t us = fileTime / 10;
    return fromPtime(base + bpt::seconds(static_cast<long>(us / kMicrosPerSecond)) +
                     bpt::microseconds(static_cast<int64_t>(us % kMicrosPerSecond)));
}

DateTime DateTime::fromPtime(const bpt::ptime& time) { return DateTime(time.date(), time.time_of_day()); }

uint64_t nowFileTimeUtc() {
    return static_cast<uint64_t>(platform::nowUnixMicroseconds()) * 10 + 116444736000000000ull;
}

LocalSystemTime localNowSystemTime() {
    const int64_t us = platform::nowUnixMicroseconds();
    std::tm t{};
    LocalSystemTime out;
    if (!platform::localCalendar(us / kMicrosPerSecond, t)) return out;
    out.year = static_cast<uint16_t>(t.tm_year + 1900);
    out.month = static_cast<uint16_t>(t.tm_mon + 1);
    out.day = static_cast<uint16_t>(t.tm_mday);
    out.hour = static_cast<uint16_t>(t.tm_hour);
    out.minute = static_cast<uint16_t>(t.tm_min);
    out.second = static_cast<uint16_t>(t.tm_sec);
    out.milliseconds = static_cast<uint16_t>((us % kMicrosPerSecond) / 1000);
    return out;
}

void formatDateTime(const DateTime& value, String& out, const char* pattern) {
    try {
        const bg::date date = value.isNull() ? bg::date(2000, 1, 1)
                                             : bg::date(bg::gregorian_calendar::from_day_number(value.dayNumber()));
        if (date.is_special()) {
            out.clear();
            return;
        }
        const int64_t timeUs = value.timeOfDayNs() / 1000;
        if (!pattern) {
            const auto ymd = date.year_month_day();
            out = String("%1 %2 %3, %4:%5")
                      .arg(static_cast<int>(ymd.day))
                      .arg(kShortMonths[ymd.month.as_number() - 1])
                      .arg(static_cast<int>(ymd.year))
                      .arg(timeUs / kMicrosPerHour)
                      .arg(String(zeroFilled((timeUs / kMicrosPerMinute) % 60, 2).c_str()));
            return;
        }
        out = String(formatPattern(date, timeUs, pattern).c_str());
    } catch (const std::out_of_range&) {
        out.clear();
    }
}

String timestampNow() { return timestampText(DateTime::nowPrecise()); }

String timestampText(const DateTime& value) {
    String out;
    formatDateTime(value, out, "yyyyMMddThhmmss");
    return out;
}

String nowText() {
    String out;
    formatDateTime(DateTime::nowUtc(), out, nullptr);
    return out;
}

String localNowText() {
    String out;
    formatDateTime(DateTime::nowLocal(), out, nullptr);
    return out;
}

DateTime parseDayMonthYear(const String& text, bool* ok) {
    static const boost::regex re(
        R"((\d{1,2})[,-\/\\\s]+(\w+)[,-\/\\\s]+(\d{4})(?:[,-\/\\\s]+(\d{1,2})[:\s]+(\d{1,2})(?:[:\s]+(\d{1,2}))?)?)");
    return parseWithRegex(text, ok, re, 1, 2);
}

DateTime parseMonthDayYear(const String& text, bool* ok) {
    static const boost::regex re(
        R"((\w+)[,-\/\\\s]+(\d{1,2})[,-\/\\\s]+(\d{4})(?:[,-\/\\\s]+(\d{1,2})[:\s]+(\d{1,2})(?:[:\s]+(\d{1,2}))?)?)");
    return parseWithRegex(text, ok, re, 2, 1);
}

DateTime parseIsoDateTime(const String& text, bool* ok) {
    try {
        const DateTime result = DateTime::fromPtime(bpt::from_iso_string(text.toAnsi()));
        if (ok) *ok = true;
        return result;
    } catch (const std::exception&) {
        if (!ok) throw;
        *ok = false;
        return DateTime();
    }
}

int monthFromName(const char* name) {
    if (!name) return 0;
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 12; ++i) {
        std::string shortName = kShortMonths[i], longName = kLongMonths[i];
        for (char& c : shortName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : longName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == shortName || lower == longName) return i + 1;
    }
    return 0;
}

int monthFromName(const String& name) { return monthFromName(name.toAnsi().c_str()); }

String fileTimeText(uint64_t fileTime) {
    const int64_t seconds = static_cast<int64_t>(fileTime / 10000000ull) - 11644473600ll;
    std::tm t{};
    if (!platform::localCalendar(seconds, t)) return String();
    return String("%0 %1")
        .arg(DecodeString(platform::localeDateText(t), 65001))
        .arg(DecodeString(platform::localeTimeText(t), 65001));
}

String durationText(int64_t microseconds) {
    const bool negative = microseconds < 0;
    // Made positive in unsigned arithmetic, so the most negative value is safe.
    const uint64_t us = negative ? 0 - static_cast<uint64_t>(microseconds) : static_cast<uint64_t>(microseconds);
    std::string out = negative ? "-" : "";
    if (us < static_cast<uint64_t>(kMicrosPerMinute)) return String((out + std::to_string(us / kMicrosPerSecond) + "s").c_str());
    const uint64_t days = us / kMicrosPerDay;
    const uint64_t hours = (us % kMicrosPerDay) / kMicrosPerHour;
    const uint64_t minutes = (us % kMicrosPerHour) / kMicrosPerMinute;
    const uint64_t seconds = (us % kMicrosPerMinute) / kMicrosPerSecond;
    if (days > 0) out += std::to_string(days) + "d";
    if (us >= static_cast<uint64_t>(kMicrosPerHour)) out += std::to_string(hours) + "h";
    out += zeroFilled(static_cast<int64_t>(minutes), 2) + "m" + zeroFilled(static_cast<int64_t>(seconds), 2) + "s";
    return String(out.c_str());
}

}  // namespace vorn
