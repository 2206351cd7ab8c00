/*
 * Turns log values into short display texts, moves times to and from text archives, compares
 * values with alarm limits and reads item texts from the tree store. The functions keep no state
 * between calls. Times count nanoseconds: durationText() drops the fraction of a second, while
 * serializeTimeValue() writes every nanosecond. Reading a time goes through leadingInteger(),
 * whose end position tells where the unit suffix starts, and for units coarser than a nanosecond
 * through scaled(), which clamps instead of overflowing.
 */
#include "logdata/config/ValueTexts.h"

#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using vorn::String;

namespace yev {

String rawTypeName(uint32_t code) {
    const char* name = "unknown";
    switch (code) {
    case 0: name = "undefined"; break;
    case 1: name = "u8"; break;
    case 2: name = "u16"; break;
    case 3: name = "u24"; break;
    case 4: name = "u32"; break;
    case 8: name = "u64"; break;
    case 66: name = "f16"; break;
    case 68: name = "f32"; break;
    case 72: name = "f64"; break;
    case 129: name = "i8"; break;
    case 130: name = "i16"; break;
    case 131: name = "i24"; break;
    case 132: name = "i32"; break;
    case 136: name = "i64"; break;
    case 32768: name = "u8[N]"; break;
    default:
        // These codes carry the length on top of 32768, so 32772 gives a length of 4.
        if (code >= 32769 && code <= 32776) return vorn::tr(String(L"u8[%0]").arg(code - 32768));
        break;
    }
    return vorn::tr(name);
}

String numberText(double value) {
    if (std::isnan(value)) return vorn::tr("invalid");
    return vorn::toString(value);
}

String durationText(TimeValue time) {
    // The magnitude as unsigned, so that the most negative time has one.
    const uint64_t magnitude = time.count < 0 ? uint64_t(0) - uint64_t(time.count) : uint64_t(time.count);
    uint64_t seconds = magnitude / 1000000000u;
    const uint64_t days = seconds / 86400;
    seconds %= 86400;
    const uint64_t hours = seconds / 3600;
    seconds %= 3600;
    const uint64_t minutes = seconds / 60;
    seconds %= 60;

    String out;
    if (time.count < 0) out += L"-";
    // Once a larger part is shown, the smaller ones follow even at 0: 3600 s gives "1h00m00s", but
    // 5 s only "05s".
    if (days != 0) out += String::number(unsigned(days)) + L"d";
    if (days != 0 || hours != 0) out += String::number(unsigned(hours)) + L"h";
    if (days != 0 || hours != 0 || minutes != 0) out += String(L"%0m").arg(unsigned(minutes), 2, 10, vorn::Char(L'0'));
    out += String(L"%0s").arg(unsigned(seconds), 2, 10, vorn::Char(L'0'));
    return out;
}

namespace {

// The leading integer of at most the first 63 characters and where it ends.
int64_t leadingInteger(const std::wstring& text, std::size_t& end) {
    // Digits past the cut stay in the text after end, where serializeTimeValue() takes them for a
    // suffix and throws.
    const std::wstring head = text.substr(0, 63);
    std::size_t i = 0;
    bool negative = false;
    if (i < head.size() && (head[i] == L'-' || head[i] == L'+')) negative = head[i++] == L'-';
    int base = 10;
    // Only a lower-case x switches to base 16: "0x10ms" gives 16 and leaves end at the "m".
    if (head.compare(i, 2, L"0x") == 0) {
        base = 16;
        i += 2;
    }
    uint64_t value = 0;
    // A negative number may reach one further, to 2^63, the magnitude of the least int64_t.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < head.size(); ++i) {
        const wchar_t c = head[i];
        int digit = -1;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        if (digit < 0) break;
        // Saturates, as a C library conversion does.
        value = value > (limit - uint64_t(digit)) / uint64_t(base) ? limit : value * uint64_t(base) + uint64_t(digit);
    }
    end = i;
    // 2^63 has no positive int64_t to negate, so the least value is answered directly.
    if (negative) return value == limit ? std::numeric_limits<int64_t>::min() : -int64_t(value);
    return int64_t(value);
}

// Needs a positive factor. The quotients round towards zero, so a value between them can be
// multiplied without overflow, and one beyond them becomes the nearest end of the range.
int64_t scaled(int64_t value, int64_t factor) {
    if (value > std::numeric_limits<int64_t>::max() / factor) return std::numeric_limits<int64_t>::max();
    if (value < std::numeric_limits<int64_t>::min() / factor) return std::numeric_limits<int64_t>::min();
    return value * factor;
}

}  // namespace

void serializeTimeValue(vorn::Archive& archive, const wchar_t* name, TimeValue& time) {
    if (archive.isBinary()) throw vorn::Exception(vorn::tr("Timestamp: binary serialization not implemented"));
    if (!archive.isLoading()) {
        const int64_t v = time.count;
        // A count of 5000 is written as 5 and 1500 as "1500ns"; reading multiplies the plain
        // number by 1000 again.
        if (v == (v / 1000) * 1000) {
            int64_t micro = v / 1000;
            vorn::ArchiveAttribute attribute(archive, String(name));
            if (attribute) archive.writeValue(micro);
        } else {
            String text = String(L"%0ns").arg(v);
            vorn::archiveStringAttribute(archive, name, text);
        }
        return;
    }
    String value;
    if (!vorn::archiveStringAttribute(archive, name, value) || value.empty()) return;
    const std::wstring text = vorn::toStdWString(value);
    std::size_t end = 0;
    const int64_t integer = leadingInteger(text, end);
    // The whole rest must be a known unit, so "5 ms" throws because of its space, while "ms" alone
    // reads as 0.
    const std::wstring suffix = text.substr(end);
    // Units finer than a nanosecond are cut towards zero: "1999ps" becomes 1 ns.
    if (suffix.empty() || suffix == L"us") time = TimeValue(scaled(integer, 1000));
    else if (suffix == L"ns") time = TimeValue(integer);
    else if (suffix == L"ps") time = TimeValue(integer / 1000);
    else if (suffix == L"fs") time = TimeValue(integer / 1000000);
    else if (suffix == L"ms") time = TimeValue(scaled(integer, 1000000));
    else throw vorn::Exception(vorn::tr("Timestamp: unknown suffix '%0'").arg(String(suffix)));
}

bool alarmsSet(const AlarmLimits& limits) { return limits.minimum.set || limits.maximum.set; }

// A NaN fails both comparisons and so gives 0.
int alarmState(const AlarmLimits& limits, double value) {
    if (limits.minimum.set && value < limits.minimum.value) return 1;
    if (limits.maximum.set && value > limits.maximum.value) return 2;
    return 0;
}

bool readItemText(QX5_Item* item, std::string& out) {
    constexpr int kTextValue = 2005;
    // Cleared first, so that a false answer leaves no earlier text behind.
    out.clear();
    if (!item) return false;
    const uint64_t size = QX5_getValueSize(item, kTextValue);
    if (size == 0) return QX5_valueHandle(item, kTextValue) != nullptr;
    // The size is passed on as 32 bits below, and a larger one would be cut by the cast.
    if (size > std::numeric_limits<uint32_t>::max()) return false;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    const uint32_t copied = QX5_getValue(item, kTextValue, buffer.data(), uint32_t(size));
    // The search stops at the bytes copied and at the buffer's end, so a text without a zero byte
    // is taken whole.
    std::size_t length = 0;
    while (length < copied && length < buffer.size() && buffer[length] != '\0') ++length;
    out.assign(buffer.data(), length);
    return true;
}

}  // namespace yev
