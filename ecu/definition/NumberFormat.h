#pragma once
// The display format of an ECU object or user scalar, built from its format
// text: digit places "#", "0", "9" and "5", a "." before the decimals, a
// leading "-" for an explicit sign, a leading "x"/"X" or "b"/"B" for
// hexadecimal or binary. "0" places before the point are the minimum number
// of integer digits; the places after it the decimals; a final "5" rounds to
// steps of five in the last place.

#include "ecu/definition/Var.h"
#include "framework/core/String.h"

namespace vorncom {

class NumberFormat {
public:
    explicit NumberFormat(const vorn::String& text);

    const vorn::String& text() const { return m_text; }
    bool isHexadecimal() const { return m_base == 16; }
    bool isBinary() const { return m_base == 2; }
    int decimals() const { return m_decimals; }
    // The rounding step (10 to the power -decimals, times 5 for a final "5").
    double step() const { return m_step; }

    // Hexadecimal and binary formats give the value's base-16 or base-2
    // text; others the decimal text with the sign rule, minimum integer
    // digits, rounding step and decimals. A value that is not finite gives
    // "-inf", "+inf" or "nan".
    vorn::String format(const Var& value) const;

private:
    vorn::String m_text;
    int m_base = 10;
    bool m_explicitSign = false;
    int m_minIntegerDigits = 0;
    int m_decimals = 0;
    double m_step = 1.0;
};

}  // namespace vorncom
