/*
 * Parses a format text once into base, sign rule, minimum integer digits, decimals and rounding
 * step, then applies them to values. For example "-00.05" gives an explicit sign, two integer
 * digits, two decimals and a step of 0.05, so 3.14 becomes 63 steps and prints as "+03.15".
 */
#include "ecu/definition/NumberFormat.h"

#include <cmath>
#include <string>

namespace vorncom {

NumberFormat::NumberFormat(const vorn::String& text) : m_text(text) {
    std::wstring t = text.ToStdWstring();
    std::size_t pos = 0;
    if (pos < t.size() && (t[pos] == L'x' || t[pos] == L'X')) {
        m_base = 16;
        // The rest of the text is ignored, leaving decimals at 0 and the step at 1.
        return;
    }
    if (pos < t.size() && (t[pos] == L'b' || t[pos] == L'B')) {
        m_base = 2;
        return;
    }
    if (pos < t.size() && t[pos] == L'-') {
        m_explicitSign = true;
        ++pos;
    }
    bool afterPoint = false;
    wchar_t last = 0;
    for (; pos < t.size(); ++pos) {
        const wchar_t c = t[pos];
        if (c == L'.') {
            afterPoint = true;
            continue;
        }
        // Other characters are skipped and do not count as the last place.
        if (c != L'#' && c != L'0' && c != L'9' && c != L'5') continue;
        if (afterPoint)
            ++m_decimals;
        else if (c == L'0')
            ++m_minIntegerDigits;
        last = c;
    }
    // Without decimals a final "5" still applies: "##5" rounds to steps of 5.
    m_step = std::pow(10.0, -m_decimals) * (last == L'5' ? 5.0 : 1.0);
}

vorn::String NumberFormat::format(const Var& value) const {
    if (m_base == 16 || m_base == 2) return value.toString(m_base);
    const double v = value.toDouble();
    if (std::isnan(v)) return vorn::String(L"nan");
    if (std::isinf(v)) return vorn::String(v < 0 ? L"-inf" : L"+inf");
    const double rounded = roundHalfAwayFromZero(v / m_step) * m_step;
    vorn::String digits = vorn::formatDouble(std::fabs(rounded), 'f', m_decimals);
    std::wstring text = digits.ToStdWstring();
    const std::size_t point = text.find(L'.');
    const int integerDigits = static_cast<int>(point == std::wstring::npos ? text.size() : point);
    if (integerDigits < m_minIntegerDigits) text.insert(0, std::size_t(m_minIntegerDigits - integerDigits), L'0');
    // The sign comes from the rounded value, after zero padding so that it stays in front. With
    // step 0.05, -0.02 rounds to zero and gets no minus.
    const bool negative = rounded < 0;
    if (negative)
        text.insert(0, 1, L'-');
    else if (m_explicitSign)
        text.insert(0, 1, L'+');
    return vorn::String(text);
}

}  // namespace vorncom
