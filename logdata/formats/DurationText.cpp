#include "logdata/formats/DurationText.h"

#include "framework/core/Exception.h"
#include "framework/core/FromString.h"

#include <string>

namespace yev {

void DurationParts::assign(int64_t ns) {
    negative = ns < 0;
    // Through unsigned so that the most negative count has a magnitude too.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(ns) : static_cast<uint64_t>(ns);
    nanoseconds = static_cast<int32_t>(magnitude % 1000000000u);
    const uint64_t s = magnitude / 1000000000u;
    seconds = static_cast<int32_t>(s % 60);
    minutes = static_cast<int32_t>((s / 60) % 60);
    hours = static_cast<int32_t>((s / 3600) % 24);
    days = static_cast<int32_t>(s / 86400);
}

namespace {

void appendTwoDigits(std::string& out, int32_t value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

}  // namespace

vorn::String DurationParts::text(int decimals) const {
    const unsigned places = vorn::narrow_cast<uint8_t>(decimals);
    std::string out;
    if (negative) out += '-';
    if (days != 0) out += std::to_string(days) + 'd';
    if (days != 0 || hours != 0) out += std::to_string(hours) + ':';
    appendTwoDigits(out, minutes);
    out += ':';
    appendTwoDigits(out, seconds);
    if (places != 0) {
        out += '.';
        // The nine digits of the nanoseconds, cut to the places asked for;
        // beyond nine places the fraction only gains zeros (no power of ten
        // to overflow).
        std::string nine = std::to_string(nanoseconds);
        nine.insert(0, 9 - nine.size(), '0');
        if (places <= 9)
            out += nine.substr(0, places);
        else
            out += nine + std::string(places - 9, '0');
    }
    return vorn::String(out.c_str());
}

}  // namespace yev
