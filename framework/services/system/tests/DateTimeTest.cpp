#include "framework/services/system/DateTime.h"

#include <gtest/gtest.h>

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

namespace vorn {
namespace {

namespace bg = boost::gregorian;
namespace bpt = boost::posix_time;

String format(const DateTime& value, const char* pattern) {
    String out(L"stale");
    formatDateTime(value, out, pattern);
    return out;
}

TEST(DateTimeTest, FormatsByPatternRuns) {
    const DateTime t(bg::date(2024, 1, 5), bpt::time_duration(9, 7, 5) + bpt::microseconds(250000));
    struct Case {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"yyyyMMddThhmmss", "20240105T090705"},
        {"d.M.yy", "5.1.2024"},
        {"ddd|MMMMM|hhh", "||"},
        {"MMM MMMM", "Jan January"},
        {"hh:mm:ss.f", "09:07:05.25"},
        {"hh:mm:ss.ff", "09:07:05.250000"},
        {"h:m:s", "9:7:5"},
        {"[x] yyy", "[x] 2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(format(t, c.pattern), String(c.text));
    }
    EXPECT_EQ(format(t, nullptr), String("5 Jan 2024, 9:07"));
    EXPECT_EQ(format(DateTime(), "yyyy-MM-dd"), String("2000-01-01"));
    EXPECT_EQ(format(DateTime(bg::date(2000, 1, 1), bpt::time_duration(0, 0, 0)), "f"), String("0"));
    // Hours are not reduced to a day.
    EXPECT_EQ(format(DateTime(2451545, int64_t(30) * 3600 * 1000000000), "h"), String("30"));
    EXPECT_EQ(format(DateTime(0xFFFFFFF0u, 0), "yyyy"), String());
    EXPECT_EQ(DateTime(bg::date(2000, 1, 1), bpt::time_duration(0, 0, 0)).dayNumber(), 2451545u);
    EXPECT_EQ(timestampText(t), String("20240105T090705"));
}

TEST(DateTimeTest, ParsesDayMonthYearAndMonthDayYear) {
    const struct {
        const char* text;
        bool dayFirst;
        int year, month, day, hour, minute, second;
    } good[] = {
        {"5 Jan 2024", true, 2024, 1, 5, 0, 0, 0},
        {"05-january-2024 13:07", true, 2024, 1, 5, 13, 7, 0},
        {"5.jan.2024", true, 2024, 1, 5, 0, 0, 0},
        {"29/Feb/2024, 1:02:03", true, 2024, 2, 29, 1, 2, 3},
        {"Jan 5, 2024", false, 2024, 1, 5, 0, 0, 0},
        {"DECEMBER 31 1999 23 59 58", false, 1999, 12, 31, 23, 59, 58},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        const DateTime t = c.dayFirst ? parseDayMonthYear(String(c.text), &ok) : parseMonthDayYear(String(c.text), &ok);
        EXPECT_TRUE(ok);
        const DateTime expected(bg::date(c.year, c.month, c.day), bpt::time_duration(c.hour, c.minute, c.second));
        EXPECT_EQ(t, expected);
    }
    for (const char* text : {"31 Feb 2024", "5 Foo 2024", "5 Sept 2024", "5 Jan 24", "5 Jan 2024 extra", "",
                             "99999999999 Jan 2024", "5 Jan 2024 1:99x"}) {
        SCOPED_TRACE(text);
        bool ok = true;
        EXPECT_TRUE(parseDayMonthYear(String(text), &ok).isNull());
        EXPECT_FALSE(ok);
    }
    EXPECT_TRUE(parseDayMonthYear(String("nonsense")).isNull());  // no flag: still no exception
}

TEST(DateTimeTest, IsoParserThrowsOnlyWithoutAFlag) {
    bool ok = false;
    const DateTime t = parseIsoDateTime(String("20240105T090705.5"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(format(t, "yyyy-MM-dd hh:mm:ss.f"), String("2024-01-05 09:07:05.5"));
    EXPECT_TRUE(parseIsoDateTime(String("garbage"), &ok).isNull());
    EXPECT_FALSE(ok);
    EXPECT_ANY_THROW(parseIsoDateTime(String("garbage")));
}

TEST(DateTimeTest, MonthNamesAndDurations) {
    EXPECT_EQ(monthFromName("SEP"), 9);
    EXPECT_EQ(monthFromName("september"), 9);
    EXPECT_EQ(monthFromName("Sept"), 0);
    EXPECT_EQ(monthFromName(String("May")), 5);
    EXPECT_EQ(monthFromName(static_cast<const char*>(nullptr)), 0);
    const struct {
        int64_t us;
        const char* text;
    } cases[] = {
        {0, "0s"},
        {59999999, "59s"},
        {60000000, "01m00s"},
        {65000000, "01m05s"},
        {-65000000, "-01m05s"},
        {3661000000, "1h01m01s"},
        {-3723000000, "-1h02m03s"},
        {90061000000, "1d1h01m01s"},
        {86400000000, "1d0h00m00s"},
        {INT64_MIN, "-106751991d4h00m54s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.us);
        EXPECT_EQ(durationText(c.us), String(c.text));
    }
}

TEST(DateTimeTest, FileTimesAndTheClock) {
    EXPECT_TRUE(DateTime::fromFileTime(0).isNull());
    // 1e9 seconds after 1970: 2001-09-09 01:46:40 UTC.
    const DateTime t = DateTime::fromFileTime(116444736000000000ull + 10000000000000000ull + 1234567);
    EXPECT_EQ(format(t, "yyyy-MM-dd hh:mm:ss.ff"), String("2001-09-09 01:46:40.123456"));
    const DateTime before = DateTime::nowUtc();
    const DateTime precise = DateTime::fromFileTime(nowFileTimeUtc());
    EXPECT_LE(before.dayNumber(), precise.dayNumber());
    EXPECT_EQ(timestampNow().length(), 15);
    EXPECT_FALSE(fileTimeText(nowFileTimeUtc()).empty());
    const LocalSystemTime local = localNowSystemTime();
    EXPECT_GE(local.year, 2024);
    EXPECT_EQ(local.dayOfWeek, 0);
}

}  // namespace
}  // namespace vorn
