#pragma once
// The value axis of a bar gauge: the channel it shows, the scale's minimum
// and maximum, the number of major ticks and the tick labels' font size,
// with the five properties that edit them, and where a value lies on the
// scale. Every change is told to the owner's callback. GUI thread only.

#include "ecu/definition/Var.h"
#include "framework/core/String.h"

#include <functional>

namespace vorn {
class PropertyModel;
class PropertyCategory;
}  // namespace vorn
namespace vorncom {
class ICalibration;
class MetaObject;
}  // namespace vorncom

class BarAxisSettings {
public:
    using Changed = std::function<void(BarAxisSettings&)>;
    // The vertical resolution of the screen, asked on every conversion.
    using ScreenDpi = std::function<double()>;

    explicit BarAxisSettings(Changed changed = {}, ScreenDpi dpi = {});

    // The object's limits become the scale (nothing else changes them but
    // the setters); then the owner is told.
    void setObject(vorncom::MetaObject* object, vorncom::ICalibration* calibration);
    vorncom::MetaObject* object() const { return m_object; }

    double minimum() const { return m_minimum.toDouble(); }
    double maximum() const { return m_maximum.toDouble(); }
    void setMinimum(double value);
    void setMaximum(double value);
    int majorTicks() const { return m_majorTicks; }
    void setMajorTicks(int count);
    // Pixels.
    double labelFontSize() const { return m_labelFontSize; }
    void setLabelFontSize(double pixels);
    // The same size in points at the screen's resolution.
    double labelFontPoints() const;
    void setLabelFontPoints(double points);

    // (value - minimum) / (maximum - minimum) kept within 0..1; 0 when the
    // two ends are equal. The flag tells whether the value lay outside the
    // scale (always set without an object).
    double position(const vorncom::Var& value, bool* outOfRange = nullptr) const;

    // "minimum", "maximum", "ticks_major", "label_font_size" and
    // "label_font_size_pts", into the category.
    void defineProperties(vorn::PropertyModel& model, vorn::PropertyCategory* category);

private:
    void notify();
    double dpi() const;

    Changed m_changed;
    ScreenDpi m_dpi;
    vorncom::MetaObject* m_object = nullptr;
    vorncom::Var m_minimum{int32_t(0)};
    vorncom::Var m_maximum{int32_t(1)};
    int m_majorTicks = 0;
    double m_labelFontSize = 11;
};
