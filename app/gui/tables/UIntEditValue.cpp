/*
 * Keeps a whole number and its knob position in step. Text, value and step changes set m_value and
 * derive m_fraction from it; setNormalized() goes the other way.
 */
#include "app/gui/tables/UIntEditValue.h"

#include "framework/core/FromString.h"

#include <algorithm>
#include <cmath>

UIntEditValue::UIntEditValue(uint32_t minimum, uint32_t maximum)
    : m_minimum(minimum), m_range(maximum - minimum), m_lower(int32_t(minimum)), m_upper(int32_t(maximum)) {
    recomputeFraction();
}

void UIntEditValue::recomputeFraction() {
    const uint32_t difference = m_value - m_minimum;
    // With equal limits the range is 0, and the plain difference avoids a division by zero.
    m_fraction = m_range == 0 ? double(difference) : double(difference) / double(m_range);
}

void UIntEditValue::setText(const vorn::String& text) {
    bool ok = false;
    const int number = vorn::fromWholeString<int>(text, &ok);
    if (!ok) return;
    m_value = uint32_t(number);
    recomputeFraction();
}

void UIntEditValue::setNormalized(double fraction) {
    if (fraction == m_fraction) return;
    m_fraction = fraction;
    // With limits 10 and 20, a fraction of 0.55 gives 15.5, so 15. m_fraction stays 0.55 instead
    // of becoming 0.5, so the knob does not jump back.
    m_value = uint32_t(int64_t(std::trunc(double(m_range) * fraction + double(m_minimum))));
}

void UIntEditValue::setValue(double value) {
    m_value = uint32_t(int64_t(std::trunc(value)));
    recomputeFraction();
}

vorn::String UIntEditValue::text() { return vorn::String::Format(wxT("%u"), unsigned(m_value)); }

void UIntEditValue::step(int n) {
    // The 64-bit sum cannot wrap below zero: with limits 1 and 9, stepping 2 by -5 gives -3, which
    // is clamped to 1.
    const int64_t next = std::clamp(int64_t(m_value) + int64_t(n), int64_t(m_lower), int64_t(m_upper));
    m_value = uint32_t(next);
    recomputeFraction();
}

vorn::gui::wx::Buddyable::Range UIntEditValue::range() {
    return vorn::gui::wx::Buddyable::Range{double(m_minimum), double(m_minimum) + double(m_range), 1.0};
}
