#include "app/base/instruments/BarAxisSettings.h"

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"

#include <algorithm>

using vorn::String;
using vorncom::Var;

BarAxisSettings::BarAxisSettings(Changed changed, ScreenDpi dpi) : m_changed(std::move(changed)), m_dpi(std::move(dpi)) {}

void BarAxisSettings::notify() {
    if (m_changed) m_changed(*this);
}

double BarAxisSettings::dpi() const {
    const double d = m_dpi ? m_dpi() : 96.0;
    return d > 0 ? d : 96.0;
}

void BarAxisSettings::setObject(vorncom::MetaObject* object, vorncom::ICalibration* calibration) {
    m_object = object;
    if (object) {
        Var low, high;
        // The object's own limits (its defined range, else its raw range).
        object->limits(&low, &high, calibration);
        m_minimum = low;
        m_maximum = high;
    }
    notify();
}

void BarAxisSettings::setMinimum(double value) {
    m_minimum = Var(value);
    notify();
}

void BarAxisSettings::setMaximum(double value) {
    m_maximum = Var(value);
    notify();
}

void BarAxisSettings::setMajorTicks(int count) {
    m_majorTicks = count;
    notify();
}

void BarAxisSettings::setLabelFontSize(double pixels) {
    m_labelFontSize = pixels;
    notify();
}

double BarAxisSettings::labelFontPoints() const { return m_labelFontSize * 72.0 / dpi(); }

void BarAxisSettings::setLabelFontPoints(double points) {
    m_labelFontSize = points * dpi() / 72.0;
    notify();
}

double BarAxisSettings::position(const Var& value, bool* outOfRange) const {
    if (!m_object || value.isUndefined()) {
        if (outOfRange) *outOfRange = true;
        return 0.0;
    }
    const double f = Var::interpolationFraction(value, m_minimum, m_maximum);
    if (outOfRange) *outOfRange = f < 0.0 || f > 1.0;
    return std::clamp(f, 0.0, 1.0);
}

void BarAxisSettings::defineProperties(vorn::PropertyModel& model, vorn::PropertyCategory* category) {
    using vorn::makeFunctionProperty;
    using vorn::PropertyPolicy;
    using vorn::RealPropertyPolicy;
    using vorn::tr;
    const auto real = [](double defaultValue, int decimals) {
        RealPropertyPolicy policy(defaultValue, PropertyPolicy::SaveAlways);
        policy.maxDecimals = decimals;
        return policy;
    };
    Var low, high;
    if (m_object) m_object->limits(&low, &high, nullptr);
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
                          "minimum", tr("Minimum"), tr("Minimum value."), real(m_object ? low.toDouble() : 0.0, 2),
                          [this] { return minimum(); }, [this](const double& v) { setMinimum(v); }),
                      category);
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
                          "maximum", tr("Maximum"), tr("Maximum value."), real(m_object ? high.toDouble() : 0.0, 2),
                          [this] { return maximum(); }, [this](const double& v) { setMaximum(v); }),
                      category);
    model.addProperty(makeFunctionProperty<int, vorn::IntPolicy>(
                          "ticks_major", tr("Major Ticks"), tr("Number of major ticks.  Use '0' for automatic handling."),
                          vorn::IntPolicy(PropertyPolicy::SaveAlways), [this] { return m_majorTicks; },
                          [this](const int& v) { setMajorTicks(v); }),
                      category);
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
                          "label_font_size", tr("Label Font Size"),
                          tr("Size of the font used to draw the major tick labels."), real(11, 1),
                          [this] { return m_labelFontSize; }, [this](const double& v) { setLabelFontSize(v); }),
                      category);
    // The same stored size in points: the archive keeps the pixels only.
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
                          "label_font_size_pts", tr("Label Font PointSize"),
                          tr("Size of the font used to draw the major tick labels."),
                          [] {
                              RealPropertyPolicy policy(9, PropertyPolicy::SaveNever);
                              policy.maxDecimals = 1;
                              return policy;
                          }(),
                          [this] { return labelFontPoints(); }, [this](const double& v) { setLabelFontPoints(v); }),
                      category);
}
