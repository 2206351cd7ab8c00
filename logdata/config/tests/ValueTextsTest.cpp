/*
 * Checks how values become text and, for times and stored items, how they are read back. Times
 * pass through an XML archive, written by one helper and parsed by another, with a plain number
 * meaning microseconds. The remaining tests call the text and alarm functions directly on tables
 * of inputs, chosen around the points where the result changes.
 */
#include "logdata/config/ValueTexts.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "store/corvane5.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

using vorn::String;
using namespace yev;

namespace {

TimeValue secondsTime(int64_t s) { return TimeValue(s * 1000000000); }

String writtenTime(int64_t ns) {
    vorn::ArchiveXml archive(vorn::Archive::Save);
    {
        // Lives in its own block so that the element is finished before the archive is turned into
        // text.
        vorn::ArchiveElement root(archive, L"view");
        TimeValue t(ns);
        serializeTimeValue(archive, L"start", t);
    }
    String text;
    archive.toString(text, false);
    return text;
}

// The value passed as start goes in and comes back, so a caller can tell an attribute that was
// read from one that left it alone.
TimeValue readTime(const wchar_t* attribute, TimeValue start = TimeValue(-1)) {
    vorn::ArchiveXml archive(vorn::Archive::Load);
    archive.fromString(String(L"<view start=\"") + attribute + L"\"/>");
    vorn::ArchiveElement root(archive, L"view");
    serializeTimeValue(archive, L"start", start);
    return start;
}

}  // namespace

TEST(ValueTextsTest, RawTypeNames) {
    // Small codes are a size in bytes, with 64 added for floats and 128 for signed integers: 72 =
    // 64 + 8 is f64. Byte arrays start at 32768, where 32772 is u8[4] and sizes past 8 are
    // unknown.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "undefined"}, {1, "u8"},     {3, "u24"},        {8, "u64"},      {66, "f16"},   {72, "f64"},
        {129, "i8"},      {131, "i24"},  {136, "i64"},      {32768, "u8[N]"}, {32769, "u8[1]"}, {32772, "u8[4]"},
        {32776, "u8[8]"}, {32777, "unknown"}, {5, "unknown"}, {0x80, "unknown"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(rawTypeName(code), String(name)) << code;
}

TEST(ValueTextsTest, NumbersAndDurations) {
    EXPECT_EQ(numberText(std::nan("")), String(L"invalid"));
    EXPECT_EQ(numberText(2.5), String(L"2.5"));
    EXPECT_EQ(numberText(1234567.0), String(L"1.23457e+06"));

    // Fractions of a second are cut off, not rounded. The lowest 64-bit count has no positive
    // counterpart, so it has to be split without simply negating it.
    const std::pair<TimeValue, const char*> durations[] = {
        {secondsTime(5), "05s"},
        {secondsTime(65), "01m05s"},
        {secondsTime(3725), "1h02m05s"},
        {secondsTime(90000), "1d1h00m00s"},
        {secondsTime(-65), "-01m05s"},
        {TimeValue(1999999999), "01s"},
        {TimeValue(0), "00s"},
        {TimeValue(std::numeric_limits<int64_t>::min()), "-106751d23h47m16s"},
    };
    for (const auto& [time, text] : durations) EXPECT_EQ(durationText(time), String(text)) << text;
}

TEST(ValueTextsTest, TimeValuesInArchives) {
    // Whole microseconds are written bare, 1500000 ns as 1500; one nanosecond more needs the ns
    // suffix to lose nothing.
    EXPECT_NE(vorn::toStdWString(writtenTime(1500000)).find(L"start=\"1500\""), std::wstring::npos);
    EXPECT_NE(vorn::toStdWString(writtenTime(1500001)).find(L"start=\"1500001ns\""), std::wstring::npos);
    EXPECT_NE(vorn::toStdWString(writtenTime(-2000)).find(L"start=\"-2\""), std::wstring::npos);

    // Hexadecimal is accepted, 0x10 being 16 microseconds. Units finer than a nanosecond are cut
    // towards zero, so 2500ps gives 2 and -2500ps gives -2.
    const std::pair<const wchar_t*, int64_t> reads[] = {
        {L"1500", 1500000},  {L"2ms", 2000000}, {L"0x10", 16000}, {L"7ns", 7},         {L"3us", 3000},
        {L"2500ps", 2},      {L"-2500ps", -2},  {L"5000000fs", 5}, {L"-4", -4000},
    };
    for (const auto& [text, ns] : reads) EXPECT_EQ(readTime(text), TimeValue(ns)) << String(text).utf8_string();
    EXPECT_EQ(readTime(L"", TimeValue(42)), TimeValue(42));

    try {
        readTime(L"5s");
        // Reached only if nothing was thrown; without it the test would pass when the suffix is
        // quietly accepted.
        ADD_FAILURE() << "an unknown suffix was read";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), String(L"Timestamp: unknown suffix 's'"));
    }

    std::stringstream stream;
    vorn::Archive binary(static_cast<std::ostream*>(&stream), vorn::Archive::Save);
    TimeValue t(5);
    EXPECT_THROW(serializeTimeValue(binary, L"start", t), vorn::Exception);
}

TEST(ValueTextsTest, AlarmStates) {
    AlarmLimits onlyMax;
    onlyMax.maximum = BoundSetting{true, 100.0, 0};
    AlarmLimits both;
    both.minimum = BoundSetting{true, -5.0, 0};
    both.maximum = BoundSetting{true, 5.0, 0};
    EXPECT_FALSE(alarmsSet(AlarmLimits{}));
    EXPECT_TRUE(alarmsSet(onlyMax));
    struct Case {
        const AlarmLimits& limits;
        double value;
        int state;
    };
    // A value equal to a limit is still in range; 1 means below the minimum and 2 above the
    // maximum. A bound that is not set never raises an alarm, however extreme the value.
    for (const Case& c : {Case{onlyMax, 100.0, 0}, Case{onlyMax, 100.5, 2}, Case{onlyMax, -1e9, 0},
                          Case{both, -5.0, 0}, Case{both, -5.1, 1}, Case{both, 5.1, 2}, Case{AlarmLimits{}, 1e300, 0}})
        EXPECT_EQ(alarmState(c.limits, c.value), c.state) << c.value;
}

TEST(ValueTextsTest, ItemTextsEndAtTheFirstZeroByte) {
    QX5_Session* session = QX5_newSession();
    ASSERT_NE(session, nullptr);
    QX5_addRefCount(session);
    QX5_Item* root = QX5_getRoot(session);
    // Starts with text in it to show that a failed read empties the string as well as returning
    // false.
    std::string out = "old";
    EXPECT_FALSE(readItemText(root, out));
    EXPECT_TRUE(out.empty());

    const char text[] = "ID-12\0tail";
    // The size covers all 11 bytes, the inner zero, the tail and the closing zero included, yet
    // only the 5 before the first zero are read back.
    ASSERT_EQ(QX5_setValue(root, 2005, text, sizeof text), 0);
    EXPECT_TRUE(readItemText(root, out));
    EXPECT_EQ(out, "ID-12");

    ASSERT_EQ(QX5_setValue(root, 2005, "", 0), 0);
    // A value of no length still counts as present, unlike the unset one above.
    EXPECT_TRUE(readItemText(root, out));
    EXPECT_TRUE(out.empty());
    QX5_remRefCount(session);
}
