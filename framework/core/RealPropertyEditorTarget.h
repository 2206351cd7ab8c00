#pragma once
// The model side of the spin-knob editor of real properties.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <algorithm>
#include <cmath>

namespace vorn {

// How a spin-knob editor reads and drives a real property (P has a double
// value). Every operation does nothing once the property is gone.
template <class P>
class RealPropertyEditorTarget {
public:
    RealPropertyEditorTarget(P* property, double minimum, double range, int decimals)
        : m_property(property), m_minimum(minimum), m_range(range), m_decimals(decimals) {}
    virtual ~RealPropertyEditorTarget() = default;

    virtual void setText(const String& text) {
        if (P* p = m_property.get()) p->setValue(text);
    }
    virtual void setPosition(double position) {
        m_position = position;
        store(m_minimum + m_range * position);
    }
    virtual void setValue(double value) { store(value); }
    virtual String text() const {
        P* p = m_property.get();
        return p ? p->valueText() : String();
    }
    virtual double position() const {
        P* p = m_property.get();
        if (!p || m_range == 0.0) return 0.0;
        const double value = p->value();
        if (m_position >= 0.0 && std::fabs(limited(m_minimum + m_range * m_position) - value) <= 1e-6)
            return m_position;
        m_position = (value - m_minimum) / m_range;
        return m_position;
    }
    virtual double value() const {
        P* p = m_property.get();
        return p ? p->value() : 0.0;
    }
    virtual void step(int n) {
        // A step is a tenth of the range's leading digit, whatever the range.
        if (!m_property || !(m_range > 0.0) || !std::isfinite(m_range)) return;
        double s = m_range;
        while (s < 10.0) s *= 10.0;
        setPosition(position() + n / s);
    }

private:
    double limited(double value) const {
        if (m_decimals >= 0) {
            const double scale = std::pow(10.0, m_decimals);
            value = std::round(value * scale) / scale;
        }
        const double low = std::min(m_minimum, m_minimum + m_range);
        const double high = std::max(m_minimum, m_minimum + m_range);
        return std::clamp(value, low, high);
    }
    void store(double value) {
        P* p = m_property.get();
        if (!p) return;
        const double v = limited(value);
        if (v != p->value()) p->setTypedValue(v);
    }

    GuardedPtr<P> m_property;
    double m_minimum;
    double m_range;
    int m_decimals;
    mutable double m_position = -1.0;
};

}  // namespace vorn
