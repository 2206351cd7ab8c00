/*
 * Works out the limits a view shows from three stored pairs (full range, defined range, present
 * values) and the user's own bounds. The setters only store and mark the result dirty; shown()
 * gets the mode in force from effectiveMode() and recomputes when its cached result is stale.
 * widenDataRange() clamps to the full range, so setLimits() and setValues() have to come before
 * it.
 */
#include "app/base/browser/DisplayRange.h"

#include "ecu/definition/MetaObject.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Indexed by mode number, so the order has to follow the RangeMode values; rangeModeFromText()
// turns a position back into a mode.
const wchar_t* const kModeTexts[] = {L"Default", L"Preferred", L"None", L"Auto", L"Fixed", L"User"};

RangePair ordered(double a, double b) { return a <= b ? RangePair{a, b} : RangePair{b, a}; }

double attributeOr(const vorncom::MetaObject& object, const wchar_t* key, double fallback) {
    const vorn::String& text = object.getAttribute(vorn::String(key));
    double value = 0.0;
    if (!text.IsEmpty() && text.ToCDouble(&value)) return value;
    return fallback;
}

}  // namespace

vorn::String rangeModeText(int mode) {
    if (mode < 0 || mode > kRangeUser) return vorn::String();
    return vorn::String(kModeTexts[mode]);
}

int rangeModeFromText(const vorn::String& text) {
    for (int mode = 0; mode <= kRangeUser; ++mode)
        if (text == kModeTexts[mode]) return mode;
    return kRangeDefault;
}

void DisplayRange::setMode(int mode) {
    m_mode = mode;
    m_dirty = true;
}

void DisplayRange::setDefaultMode(int mode) {
    m_defaultMode = mode;
    m_dirty = true;
}

void DisplayRange::setUserMinimum(double value) {
    m_userMinimum = value;
    m_dirty = true;
}

void DisplayRange::setUserMaximum(double value) {
    m_userMaximum = value;
    m_dirty = true;
}

void DisplayRange::setLimits(double a, double b) {
    m_limits = ordered(a, b);
    m_dirty = true;
}

void DisplayRange::setDefined(double a, double b) {
    m_defined = ordered(a, b);
    m_hasDefined = true;
    m_dirty = true;
}

void DisplayRange::setValues(double a, double b) {
    m_values = ordered(a, b);
    m_dirty = true;
}

// Changes the values' range in place, so a second call widens it further; setValues() starts
// afresh. With limits 0 to 100, values 20 to 70 have a span of 50 and become 15 to 75; a raw span
// of 30 then gives -15 to 105, cut to 0 to 100.
void DisplayRange::widenDataRange(const vorncom::MetaObject* object, vorncom::ICalibration* calibration) {
    RangePair& v = m_values;
    const double span = std::fabs(v.upper - v.lower);
    const double d = span * 1.1 - span;
    v.upper += d;
    v.lower -= d;
    // The values may lie wholly outside the full range, so each end is tested against both limits.
    // After the second widening an end can only have passed its own limit.
    if (v.upper > m_limits.upper) v.upper = m_limits.upper;
    if (v.upper < m_limits.lower) v.upper = m_limits.lower;
    if (v.lower < m_limits.lower) v.lower = m_limits.lower;
    if (v.lower > m_limits.upper) v.lower = m_limits.upper;
    if (object) {
        const vorncom::Var high = object->realFromRaw(vorncom::Var(uint8_t(255)), vorncom::SiteIndex::empty(), calibration);
        const vorncom::Var low = object->realFromRaw(vorncom::Var(uint8_t(0)), vorncom::SiteIndex::empty(), calibration);
        if (high.isDefined() && low.isDefined()) {
            const double m = std::fabs(high.toDouble() - low.toDouble());
            v.upper += m;
            v.lower -= m;
            if (v.upper > m_limits.upper) v.upper = m_limits.upper;
            if (v.lower < m_limits.lower) v.lower = m_limits.lower;
        }
    }
    m_dirty = true;
}

void DisplayRange::takeStepData(const vorncom::MetaObject& object) {
    m_smallStep = attributeOr(object, L"small_inc", 1.0);
    m_largeStep = attributeOr(object, L"large_inc", 16.0);
    m_decimalPlaces = object.decimalPlaces();
}

int DisplayRange::effectiveMode(int userSetting) const {
    if (m_mode != kRangeDefault) return m_mode;
    if (userSetting != kRangeDefault) return userSetting;
    if (m_defaultMode != kRangeDefault) return m_defaultMode;
    return kRangeFixed;
}

const RangePair& DisplayRange::shown(int userSetting) const {
    const int mode = effectiveMode(userSetting);
    // The user's setting comes with the call and sets no dirty flag, so the mode the cached limits
    // were made for is compared too.
    if (!m_dirty && m_shownFor == mode) return m_shown;
    switch (mode) {
        case kRangePreferred: {
            const RangePair& fixed = defined();
            RangePair r = m_values;
            // A defined end counts only when it lies inside the full range and beyond the values:
            // with limits 0 to 255, defined 10 to 100 and values 20 to 120, the result is 10 to
            // 120.
            if (fixed.lower > m_limits.lower && fixed.lower < m_values.lower) r.lower = fixed.lower;
            if (fixed.upper < m_limits.upper && fixed.upper > m_values.upper) r.upper = fixed.upper;
            m_shown = r;
            break;
        }
        case kRangeNone:
            m_shown = m_limits;
            break;
        case kRangeAuto:
            m_shown = m_values;
            break;
        case kRangeUser:
            m_shown = RangePair{m_userMinimum, m_userMaximum};
            break;
        case kRangeFixed:
            m_shown = RangePair{std::max(defined().lower, m_limits.lower), std::min(defined().upper, m_limits.upper)};
            break;
        default:
            break;
    }
    m_shownFor = mode;
    m_dirty = false;
    return m_shown;
}
