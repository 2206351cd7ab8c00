#pragma once
// Display formats of logger displays and user channels: a short picture such
// as "#.##", "x", "HMS" or "vN" parsed once, then used to render raw values.
// A text that does not parse keeps its message (with the column) and still
// renders values, as plain numbers.
#include "framework/core/String.h"

#include <cstdint>
#include <string>

namespace yev {

class DisplayFormat {
public:
    enum Kind : int { Decimal = 1, Hexadecimal = 2, Binary = 3, TimeAndDate = 5 };
    enum TimeField : int {
        Hours24 = 0x01,
        Hours12 = 0x02,
        Minutes = 0x04,
        Seconds = 0x08,
        Tenths = 0x10,
        Hundredths = 0x20,
        DayMonthYear = 0x40,
        DayMonthName = 0x80,
        Thousandths = 0x100,
    };

    DisplayFormat() = default;
    // The format text as UTF-8 bytes.
    explicit DisplayFormat(const std::string& text);

    // Reads the text afresh (the label stays unless the text sets one);
    // false with the message in error on the first fault.
    bool parse(const char* text);
    // One value, its 8 payload bytes (lowest first) and its type code.
    void format(std::string& out, const uint8_t payload[8], uint8_t type) const;
    vorn::String formatText(uint64_t payload, uint8_t type) const;
    void labelPreview(std::string& out) const;

    int kind = Decimal;
    // A value is rounded to a multiple of 1 / scale.
    double scale = 1.0;
    bool hasPoint = false;
    // Positive values show a "+".
    bool explicitSign = false;
    int minDigits = 0;
    int decimals = 0;
    // The multiplier of the last fraction digit: 5 after a "5".
    int lastStep = 1;
    int timeFields = 0;
    // 0 none, else the logger's system label 1 to 11.
    uint8_t label = 0;
    bool valid = false;
    bool rounding = false;
    vorn::String error;
};

}  // namespace yev
