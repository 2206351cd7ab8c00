/*
 * Turns a short format picture into a scale, digit counts, time fields or a system label, and
 * renders raw 8-byte values with them. The constructor runs parse and stores its result in valid;
 * format reads that flag first, then the label, then the kind. Decimal output has two paths:
 * floating values with a scale of 1 or more are printed in fixed point, while integers and
 * pictures that round to tens or fives go through whole-number rounding. formatText wraps format
 * for callers that hold the payload as one integer.
 */
#include "logdata/logger/DisplayFormat.h"

#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace yev {

namespace {

// Type codes carry the byte size in their low four bits, which the binary display uses: 0x48 is 8
// bytes and 0x44 is 4.
constexpr uint8_t kSignedBit = 0x80;
constexpr uint8_t kFloatBit = 0x40;
constexpr uint8_t kDoubleType = 0x48;
constexpr uint8_t kFloatType = 0x44;

// Appends one printf piece, sized by a first print into no buffer.
void appendPrinted(std::string& out, const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    // The first print uses up args, so the second one needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    if (length > 0) {
        const size_t at = out.size();
        // The extra byte takes the terminator that vsnprintf writes; the resize after it cuts that
        // byte off again.
        out.resize(at + size_t(length) + 1);
        std::vsnprintf(&out[at], size_t(length) + 1, pattern, again);
        out.resize(at + size_t(length));
    }
    va_end(again);
}

// Joins the bytes with the lowest first, independent of the host's byte order: 34 12 followed by
// zeros gives 0x1234.
uint64_t payloadBits(const uint8_t payload[8]) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | payload[i];
    return bits;
}

bool isFloating(uint8_t type) { return type == kDoubleType || type == kFloatType; }

double floatingValue(uint64_t bits, uint8_t type) {
    if (type == kDoubleType) {
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    float f;
    // A float occupies the first four payload bytes; the upper four are ignored.
    const uint32_t low = uint32_t(bits);
    std::memcpy(&f, &low, 4);
    return double(f);
}

double valueAsDouble(uint64_t bits, uint8_t type) {
    if (isFloating(type)) return floatingValue(bits, type);
    // Signed values are taken as full 64-bit numbers, so a narrow one must arrive sign-extended:
    // FF followed by seven zero bytes reads as 255, not -1.
    if ((type & kSignedBit) != 0) return double(int64_t(bits));
    return double(bits);
}

// A floating value cut toward zero to a signed 64-bit integer; NaN gives 0
// and values beyond the range their nearest end.
int64_t truncatedInteger(double d) {
    if (std::isnan(d)) return 0;
    // The limits are tested before the cast, because casting a double outside the range is
    // undefined. The constant here rounds to 2^63 as a double, the first value that no longer
    // fits.
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return int64_t(d);
}

int64_t valueAsInteger(uint64_t bits, uint8_t type) {
    return isFloating(type) ? truncatedInteger(floatingValue(bits, type)) : int64_t(bits);
}

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct LabelLetter {
    char letter;
    uint8_t label;
};
// The numbers index the table in labelPreview, less one, so both must keep the same order.
const LabelLetter kLabelLetters[] = {{'V', 1}, {'S', 2}, {'L', 3}, {'D', 4}, {'N', 5}, {'F', 6},
                                     {'U', 7}, {'R', 8}, {'C', 9}, {'A', 10}, {'P', 11}};

// Ignores case; 0 means that the letter names no label.
uint8_t labelOfLetter(char c) {
    const char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    for (const LabelLetter& l : kLabelLetters)
        if (l.letter == upper) return l.label;
    return 0;
}

}  // namespace

DisplayFormat::DisplayFormat(const std::string& text) {
    // parse leaves the label alone, so it is cleared here before the text is read.
    label = 0;
    valid = false;
    valid = parse(text.c_str());
}

bool DisplayFormat::parse(const char* text) {
    kind = Decimal;
    scale = 1.0;
    hasPoint = false;
    explicitSign = false;
    minDigits = 0;
    decimals = 0;
    lastStep = 1;
    timeFields = 0;
    // parse only clears valid and never sets it. After a direct call, format prints plain numbers
    // until the caller stores the result in valid, as the constructor does.
    valid = false;
    rounding = false;
    error.clear();
    // A null text is accepted like an empty one and leaves the plain decimal defaults.
    if (!text) return true;

    const char* fault = nullptr;
    size_t at = 0;
    bool prefix = false;
    // Returns false so that a rule can record its message and end the parse in one statement. A
    // rule that returns false without it ends the parse successfully, and the rest of the text is
    // not looked at.
    const auto fail = [&](const char* message) {
        fault = message;
        return false;
    };
    // One character's rule: true to go on, false when the parse ends (fault
    // set when it failed).
    const auto step = [&](char c) -> bool {
        switch (c) {
        case '#':
        case '9':
            if (!hasPoint) {
                // A '#' counts toward the minimum width only after a '9': "##99" asks for two
                // digits, "#9#" also for two.
                if (c == '9' || minDigits > 0) ++minDigits;
                // Places after the rounding digit widen the step tenfold each: "#0#" has a scale
                // of 0.1 * 0.1 and rounds to hundreds.
                if (rounding) scale *= 0.1;
                return true;
            }
            if (rounding) return fail("Rounding mode already specified before '%0'");
            ++decimals;
            scale *= 10;
            return true;
        case '0':
            if (rounding) return fail("Rounding mode already specified before '%0'");
            rounding = true;
            if (hasPoint) return fail("'%0': floating point already specified earlier in the format text");
            if (minDigits > 0) ++minDigits;
            scale *= 0.1;
            return true;
        case '5':
            if (rounding) return fail("Rounding mode already specified before '%0'");
            rounding = true;
            if (!hasPoint) {
                if (minDigits > 0) ++minDigits;
                scale *= 0.2;
            } else {
                // After the point a '5' adds a decimal that moves in fives. "#.#5" gives scale 10
                // * 2 = 20, two decimals and lastStep 5, so values round to 0.05.
                ++decimals;
                scale *= 2;
                lastStep *= 5;
            }
            return true;
        case '.':
            if (hasPoint) return fail("'%0': floating point already specified earlier in the format text");
            if (rounding) return fail("Rounding mode already specified before '%0'");
            hasPoint = true;
            return true;
        case '-':
            if (at != 0) return fail("'%0' may only be placed at the start of the format text");
            // Negative values show their sign without this; the flag adds "+" to positive ones.
            explicitSign = true;
            return true;
        case 'X':
        case 'x':
        case 'B':
        case 'b':
            if (at != 0) return fail("'%0' may only be placed at the start of the format text");
            kind = (c == 'X' || c == 'x') ? Hexadecimal : Binary;
            return false;
        case 'V':
        case 'v':
            // A leading 'V' announces a label letter, so "vN" gives label 5. Without a letter that
            // names a label the prefix changes nothing, and a later 'V' with no prefix is skipped.
            if (at == 0) {
                prefix = true;
                return true;
            }
            if (prefix) {
                label = 1;
                return false;
            }
            return true;
        case 'H':
            // An hour letter brings the minutes with it, so "H" alone shows hours and minutes.
            timeFields |= Hours24 | Minutes;
            kind = TimeAndDate;
            return true;
        case 'h':
            timeFields |= Hours12 | Minutes;
            kind = TimeAndDate;
            return true;
        case 'M':
        case 'm':
            timeFields |= Minutes;
            kind = TimeAndDate;
            return true;
        case 'S':
        case 's':
        case 'F':
        case 'f':
            // After the prefix these letters name labels, so this test has to come before the time
            // fields. The other label letters, apart from 'V', reach the default case.
            if (prefix) {
                label = labelOfLetter(c);
                return false;
            }
            kind = TimeAndDate;
            if (c == 'S' || c == 's')
                timeFields |= Seconds;
            else if ((timeFields & Tenths) == 0)
                timeFields |= Tenths;
            else if ((timeFields & Hundredths) == 0)
                timeFields |= Hundredths;
            else
                timeFields |= Thousandths;
            return true;
        case 'Y':
        case 'y':
            timeFields |= DayMonthYear;
            kind = TimeAndDate;
            return true;
        case 'Z':
        case 'z':
            timeFields |= DayMonthName;
            kind = TimeAndDate;
            return true;
        default:
            if (prefix && labelOfLetter(c) != 0) {
                label = labelOfLetter(c);
                return false;
            }
            return fail("Unexpected character '%0'");
        }
    };
    // The break skips the increment, so at still points to the faulty character: "#.x" fails at
    // index 2 and is reported as column 3.
    for (; text[at] != '\0'; ++at)
        if (!step(text[at])) break;
    if (!fault) return true;

    // One byte is quoted as Latin-1, where a single byte is a whole character, so a lone byte of a
    // UTF-8 sequence can be decoded too.
    const char offending[2] = {text[at], '\0'};
    const vorn::String message = vorn::tr(fault).arg(vorn::DecodeString(offending, 28591));
    error = vorn::tr("Error at column %0: %1.").arg(unsigned(at + 1)).arg(message);
    return false;
}

void DisplayFormat::labelPreview(std::string& out) const {
    static const char* const kPreviews[11] = {"Version x.xx",
                                              "Serial number 25xxx",
                                              "Logging status",
                                              "CANDrv x.xx",
                                              "Network 255.255.255.255",
                                              "FRAM OK",
                                              "Used: 0 Hrs",
                                              "Reset Count: XXXXXX",
                                              "Current File Name",
                                              "fps:20",
                                              "CPU: 132, BUS: 396 MHz"};
    // The text depends on the label alone, not on the value being shown.
    out = label >= 1 && label <= 11 ? kPreviews[label - 1] : "Bad label format";
}

void DisplayFormat::format(std::string& out, const uint8_t payload[8], uint8_t type) const {
    out.clear();
    const uint64_t bits = payloadBits(payload);
    if (!valid) {
        appendPrinted(out, "%.7g", valueAsDouble(bits, type));
        return;
    }
    if (label != 0) {
        labelPreview(out);
        return;
    }
    switch (kind) {
    case Hexadecimal:
        // Fractions are cut off first, and negative values show all 64 bits: -1 becomes
        // 0xffffffffffffffff.
        appendPrinted(out, "0x%llx", static_cast<unsigned long long>(valueAsInteger(bits, type)));
        return;
    case Binary: {
        const uint64_t value = uint64_t(valueAsInteger(bits, type));
        // The size bits can ask for up to 120 digits. Positions from 64 up print as 0, since
        // shifting a 64-bit value that far is undefined.
        for (int bit = (type & 0x0F) * 8 - 1; bit >= 0; --bit)
            out += (bit < 64 && ((value >> bit) & 1) != 0) ? '1' : '0';
        return;
    }
    case TimeAndDate: {
        // Here the payload is eight separate one-byte fields and the type is not used. Bytes 30,
        // 14, 25, 7 under "HMSFF" give "14:30: 7.25", as the fields are padded with blanks.
        const int minutes = payload[0], hours = payload[1], hundredths = payload[2], seconds = payload[3];
        const int day = payload[4], month = payload[5], year = payload[6], thousandths = payload[7];
        if (timeFields & Hours24)
            appendPrinted(out, "%2d:", hours);
        else if (timeFields & Hours12)
            appendPrinted(out, "%2d:", hours % 12 + 1);
        if (timeFields & Minutes) appendPrinted(out, "%2d%s", minutes, (timeFields & Seconds) ? ":" : "");
        if (timeFields & Seconds) appendPrinted(out, "%2d%s", seconds, (timeFields & Tenths) ? "." : "");
        if (timeFields & Tenths) appendPrinted(out, "%d", hundredths / 10);
        if (timeFields & Hundredths) appendPrinted(out, "%d", hundredths % 10);
        if (timeFields & Thousandths) appendPrinted(out, "%d", thousandths);
        // The mask covers the time fields up to hundredths. Thousandths lie outside it, but the
        // parse sets them only after tenths and hundredths.
        const char* lead = (timeFields & 0x3F) ? " " : "";
        if (timeFields & DayMonthYear) appendPrinted(out, "%s%02d-%02d-%02d", lead, day, month, year);
        if (timeFields & DayMonthName)
            appendPrinted(out, "%s%02d %s %02d", lead, day, month >= 1 && month <= 12 ? kMonthNames[month - 1] : "???",
                          year);
        return;
    }
    default:
        break;
    }

    // Decimal.
    const bool floating = isFloating(type);
    const double asFloating = floating ? floatingValue(bits, type) : 0.0;
    // An unsigned 64-bit value above the signed range is still positive.
    const bool unsignedInteger = !floating && (type & kSignedBit) == 0;
    const bool negative = floating ? asFloating < 0 : !unsignedInteger && int64_t(bits) < 0;
    const bool positive = floating ? asFloating > 0 : (unsignedInteger ? bits != 0 : int64_t(bits) > 0);
    const char* sign = negative ? "-" : (positive && explicitSign ? "+" : "");
    // Only a '0' or '5' before the point brings the scale below 1, and such a picture can have no
    // decimals.
    const bool integerRounding = scale < 1.0;
    if (floating && !integerRounding) {
        // Half a step is added to the absolute value, so rounding goes away from zero on both
        // sides: 3.14159 under "#.##" gives 314.659, n = 314 and "3.14".
        const double scaled = scale * std::fabs(asFloating) + 0.5;
        // Beyond what the fixed-point fields hold, the value shows as a number.
        if (!(scaled < 2147483648.0)) {
            appendPrinted(out, "%.7g", asFloating);
            return;
        }
        const int32_t n = int32_t(scaled);
        const int32_t whole = int32_t(double(n) / scale);
        // A scale past 32 bits (many decimals) leaves n below it: n is its
        // own remainder.
        const long long scaleWhole = scale < 2147483648.0 ? static_cast<long long>(scale) : LLONG_MAX;
        // The remainder counts steps, and lastStep turns them into digits. With "#.#5", 1.23 gives
        // n = 25, whole 1 and remainder 5, and 5 * 5 = 25 shows "1.25".
        const long long fraction = (n % scaleWhole) * lastStep;
        appendPrinted(out, "%s%0*d.%0*lld", sign, minDigits, whole, decimals, fraction);
        return;
    }
    const int64_t v = floating ? truncatedInteger(asFloating) : int64_t(bits);
    // Negating in unsigned arithmetic also works for INT64_MIN, whose positive counterpart does
    // not fit int64_t.
    uint64_t magnitude = unsignedInteger ? bits : (v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v));
    // The step of 1 / scale, kept from a product of tenths landing just
    // above a whole number.
    const double inverse = 1.0 / scale;
    const double nearest = std::round(inverse);
    // A step past 64 bits (or a scale that underflowed to 0) rounds every
    // value to 0.
    if (!(inverse < 18446744073709551616.0)) {
        appendPrinted(out, "%s%0*llu", "", minDigits, 0ULL);
        return;
    }
    const uint64_t stepSize = uint64_t(std::fabs(inverse - nearest) < 1e-9 ? nearest : std::ceil(inverse));
    // A scale of 1 or more gives a step of 1 or 0, so integers pass unchanged and the modulo never
    // divides by zero.
    if (stepSize > 1) {
        const uint64_t half = stepSize / 2;
        // With step 10, 27 becomes 32 and is cut to 30. Close to the 64-bit limit the half is left
        // out so that the sum cannot wrap, and the value is cut down to the multiple below.
        if (magnitude <= UINT64_MAX - half) magnitude += half;
        magnitude -= magnitude % stepSize;
    }
    appendPrinted(out, "%s%0*llu", sign, minDigits, static_cast<unsigned long long>(magnitude));
}

vorn::String DisplayFormat::formatText(uint64_t payload, uint8_t type) const {
    uint8_t bytes[8];
    // Splits the payload in the order that payloadBits joins it, lowest byte first.
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(payload >> (8 * i));
    std::string text;
    format(text, bytes, type);
    return vorn::DecodeString(text, 65001);
}

}  // namespace yev
