/*
 * Turns knob positions, real values, typed text and steps into one raw rate kept in memory, and
 * turns that rate back into text, a real value or a position between the limits. The constructor
 * fixes the limits, which are real values, while m_value is raw. Conversions go through the
 * guarded object, and once that is gone the setters do nothing.
 */
#include "app/gui/tables/BaudRateEditorTarget.h"

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "framework/core/Translator.h"

#include <cmath>

using vorn::String;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {
const Var kZero{uint32_t(0)};
}

BaudRateEditorTarget::BaudRateEditorTarget(MetaObject* object, const Var& currentRate)
    : m_object(object), m_low(kZero), m_high(kZero), m_value(kZero) {
    if (!object) return;
    if (isOption()) {
        m_low = currentRate;
        m_high = object->rawToReal(Var(uint32_t(1)));
        return;
    }
    Var lo, hi;
    object->limits(&lo, &hi, nullptr);
    // One missing limit leaves the pair either equal or without a defined lo, so the next test
    // sends that case to realLimits just like a pair missing altogether.
    if (!lo.isDefined() || !hi.isDefined()) lo = hi;
    if (!lo.isDefined() || lo.toDouble() == hi.toDouble()) object->realLimits(&lo, &hi, SiteIndex::empty(), 0, nullptr);
    m_low = lo;
    m_high = hi;
    const double rate = currentRate.toDouble();
    // A current rate on or outside the limits leaves them alone: with limits of 100 and 1000, a
    // rate of 500 raises the bottom to 500, but 1000 changes nothing.
    if (currentRate.isDefined() && rate > m_low.toDouble() && rate < m_high.toDouble()) m_low = currentRate;
}

bool BaudRateEditorTarget::isOption() const {
    MetaObject* o = m_object.get();
    return o && o->asOption() != nullptr;
}

void BaudRateEditorTarget::setText(const String& text) {
    MetaObject* o = m_object.get();
    if (!o) return;
    if (text.empty()) {
        m_value = kZero;
        return;
    }
    bool ok = false;
    const Var raw = o->textToRaw(text, SiteIndex::empty(), &ok, nullptr);
    if (ok) m_value = raw;
}

void BaudRateEditorTarget::setNormalized(double position) {
    const double lo = m_low.toDouble();
    setValue(lo + position * (m_high.toDouble() - lo));
}

void BaudRateEditorTarget::setValue(double real) {
    MetaObject* o = m_object.get();
    if (!o || !std::isfinite(real)) return;
    m_value = o->realToRaw(Var(real));
}

String BaudRateEditorTarget::text() {
    MetaObject* o = m_object.get();
    if (!o) return String();
    if (isOption() && m_value.toDouble() == 0.0) return vorn::tr("");
    String out;
    o->rawToText(out, m_value, SiteIndex::empty(), 0, nullptr);
    return out;
}

double BaudRateEditorTarget::value() {
    MetaObject* o = m_object.get();
    return o ? o->rawToReal(m_value).toDouble() : 0.0;
}

double BaudRateEditorTarget::normalized() {
    const double lo = m_low.toDouble(), hi = m_high.toDouble();
    if (lo == hi) return 0.0;
    return (value() - lo) / (hi - lo);
}

void BaudRateEditorTarget::step(int n) {
    MetaObject* o = m_object.get();
    if (!o || n == 0) return;
    if (isOption()) {
        // The count is negated because a smaller divisor is faster: step(2) asks for a change of
        // -2, and a result of 0 is replaced by 1.
        Var next = o->increment(m_value, -n);
        if (next.toDouble() == 0.0) next = Var(uint32_t(1));
        m_value = next;
        return;
    }
    m_value = o->increment(m_value, n);
}

vorn::gui::wx::Buddyable::Range BaudRateEditorTarget::range() {
    vorn::gui::wx::Buddyable::Range r;
    r.minimum = m_low.toDouble();
    r.maximum = m_high.toDouble();
    r.step = 1.0;
    return r;
}
