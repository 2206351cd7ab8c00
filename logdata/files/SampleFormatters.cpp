/*
 * Turns sample values into the texts shown for log times and lap numbers. The time path scales a
 * double of seconds to nanoseconds and hands it to timeText(); the lap path works on a 32-bit
 * integer and picks one of three texts by its sign.
 */
#include "logdata/files/SampleFormatters.h"

#include "framework/core/Translator.h"
#include "logdata/files/TimeValue.h"

#include <cmath>
#include <cstdint>

namespace yev {

double sampleValueAsDouble(const vorncom::Var& value) {
    const vorncom::DataType type = value.type();
    if (type == vorncom::kTypeDouble || type == vorncom::kTypeFloat) return value.toDouble();
    if ((type & 0x80) != 0) return double(int64_t(value.payload()));
    return double(value.payload());
}

vorn::String TimeFormatter::format(const vorncom::Var& value) const {
    const double ns = sampleValueAsDouble(value) * 1e9;
    if (std::isnan(ns)) return vorn::String();
    // Beyond the nanosecond range the time saturates instead of wrapping.
    int64_t count;
    // As a double this literal is 2^63, one more than an int64_t can hold, so whatever falls
    // through to the cast fits.
    if (ns >= 9223372036854775807.0)
        count = INT64_MAX;
    else if (ns <= -9223372036854775808.0)
        count = INT64_MIN;
    else
        count = int64_t(ns);
    return timeText(TimeValue(count), 3);
}

vorn::String LapFormatter::format(const vorncom::Var& value) const {
    int32_t n;
    if (value.type() == vorncom::kTypeDouble || value.type() == vorncom::kTypeFloat) {
        const double d = value.toDouble();
        // Out of range (or NaN) is no lap number.
        n = d > -2147483649.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : -1;
    } else
        n = static_cast<int32_t>(static_cast<uint32_t>(value.payload()));
    // Integers came in by their low 32 bits, so a payload of 0xFFFFFFFF is -1 here.
    if (n < 0) return vorn::tr("Lap ?");
    if (n == 0) return vorn::tr("Out Lap");
    vorn::String text = vorn::tr("Lap %0");
    text.Replace("%0", vorn::String::Format("%d", n));
    return text;
}

}  // namespace yev
