/*
 * Keeps one settings record per channel name, made on first request, and computes the rounded
 * ranges and limits that go with it. The setters for a name fetch the record, compare, store, and
 * then raise the signal that fits the change; the zero offset setters raise none, so their callers
 * act on the returned bool. Limits come from a pass: beginLimits marks the bounds of the records
 * as unset, then mergeLimits runs once per channel and widens the record of its name. Merging
 * without that reset keeps widening the earlier result.
 */
#include "logdata/config/ChannelSettings.h"

#include "logdata/config/Palette.h"

#include <algorithm>
#include <cmath>
#include <utility>

using vorn::String;

namespace yev {

String interpolationName(Interpolation value) {
    switch (value) {
    case Interpolation::Undefined: return String(L"Undefined");
    case Interpolation::Default: return String(L"Default");
    case Interpolation::MultiSelect: return String(L"MultiSelect");
    case Interpolation::Hold: return String(L"Hold");
    case Interpolation::Linear: return String(L"Linear");
    case Interpolation::Cosine: return String(L"Cosine");
    case Interpolation::Cubic: return String(L"Cubic");
    }
    return String();
}

double niceStep(double x) {
    double m = std::fabs(x);
    // Zero, infinities and NaN cannot be scaled into 1 to 10, so they get a step of one; NaN
    // counts as positive because its comparison with zero is false.
    if (m == 0 || !std::isfinite(m)) return x < 0 ? -1.0 : 1.0;
    double scale = 1.0;
    // Powers of ten by repeated steps, so that the scale is exact for the
    // usual ranges; bounded for denormals and huge values.
    for (int i = 0; i < 400 && m > 10; ++i) {
        m /= 10;
        scale *= 10;
    }
    for (int i = 0; i < 400 && m < 1; ++i) {
        m *= 10;
        scale /= 10;
    }
    // m now lies between 1 and 10 and is raised to the next of 1, 2, 5 and 10. For 25, m is 2.5
    // and scale 10, giving 50; for 0.3, m is 3 and scale 0.1, giving 0.5. An exact 2 stays 2.
    double step = m > 5 ? 10 : m > 2 ? 5 : m > 1 ? 2 : 1;
    step *= scale;
    return x < 0 ? -step : step;
}

void niceRange(double& low, double& high) {
    if (low > high) std::swap(low, high);
    if (!std::isfinite(low) || !std::isfinite(high)) return;
    // A range across zero rounds each side with its own step, so a small side is not blown up by a
    // large one: (-0.3, 80) gives (-0.5, 100). A range that only touches zero takes the common
    // step below.
    if (low < 0 && 0 < high) {
        const double s1 = niceStep(-low);
        const double s2 = niceStep(high);
        low = std::floor(low / s1) * s1;
        high = std::ceil(high / s2) * s2;
        return;
    }
    // The step comes from the span: 12 to 37 spans 25, so the step is 50, and the ends become 0
    // and 50. Equal ends have span 0 and step 1, so 5.5 to 5.5 becomes 5 to 6.
    const double s = niceStep(high - low);
    low = std::floor(low / s) * s;
    high = std::ceil(high / s) * s;
}

// Asking for an unknown name creates its record and uses up a palette colour, so even a read has
// this effect. The returned reference stays valid while other names are added, since map nodes do
// not move.
ChannelSettings& ChannelSettingsTable::settings(const ChannelName& name) {
    auto it = m_settings.find(name);
    if (it != m_settings.end()) return it->second;
    ChannelSettings& record = m_settings[name];
    if (m_palette) {
        // The wrap is checked before use, so the counter may rest at channelCount() between calls.
        if (m_colourCounter >= m_palette->channelCount()) m_colourCounter = 0;
        record.colour.assign(m_palette->colour(m_colourCounter, 0));
        record.colour.makeDefault();
        ++m_colourCounter;
    }
    return record;
}

bool ChannelSettingsTable::setColour(const ChannelName& name, const vorn::SmartColour& colour) {
    ChannelSettings& s = settings(name);
    if (s.colour.source() == colour.source() && s.colour.value() == colour.value()) return false;
    s.colour.assign(colour);
    propertiesChanged();
    return true;
}

bool ChannelSettingsTable::setUseGlobalColour(const ChannelName& name, bool on) {
    ChannelSettings& s = settings(name);
    if (s.useGlobalColour == on) return false;
    s.useGlobalColour = on;
    propertiesChanged();
    return true;
}

bool ChannelSettingsTable::setGlobalColourOnAll(bool on) {
    if (m_globalColourOnAll == on) return false;
    m_globalColourOnAll = on;
    // Listeners for the global colour hear of the switch before the general signal. The records
    // are left alone, so each name's own choice returns when the switch goes off.
    globalColourChanged(on);
    propertiesChanged();
    return true;
}

bool ChannelSettingsTable::usesGlobalColour(const ChannelName& name) {
    // With the global switch on, the name is not looked up, and no record is made for it.
    return m_globalColourOnAll || settings(name).useGlobalColour;
}

bool ChannelSettingsTable::setAlarmLimits(const ChannelName& name, const BoundSetting& minimum,
                                          const BoundSetting& maximum) {
    ChannelSettings& s = settings(name);
    if (s.alarmMinimum == minimum && s.alarmMaximum == maximum) return false;
    s.alarmMinimum = minimum;
    s.alarmMaximum = maximum;
    // Raises alarmsChanged only; propertiesChanged stays silent for alarm limits.
    alarmsChanged();
    return true;
}

bool ChannelSettingsTable::setViewRange(const ChannelName& name, const BoundSetting& minimum,
                                        const BoundSetting& maximum) {
    ChannelSettings& s = settings(name);
    if (s.viewMinimum == minimum && s.viewMaximum == maximum) return false;
    s.viewMinimum = minimum;
    s.viewMaximum = maximum;
    // Only the view bounds are stored here. The computed limits follow at the next limits pass,
    // which the caller has to run.
    propertiesChanged();
    return true;
}

bool ChannelSettingsTable::setDecimalPlaces(const ChannelName& name, int32_t places) {
    ChannelSettings& s = settings(name);
    if (s.decimalPlaces == places) return false;
    s.decimalPlaces = places;
    propertiesChanged();
    return true;
}

bool ChannelSettingsTable::setInterpolation(const ChannelName& name, Interpolation value) {
    ChannelSettings& s = settings(name);
    if (s.interpolation == value) return false;
    s.interpolation = value;
    interpolationChanged(name);
    return true;
}

bool ChannelSettingsTable::setZeroOffset(const ChannelName& name, bool on) {
    ChannelSettings& s = settings(name);
    if (s.zeroOffset == on) return false;
    s.zeroOffset = on;
    return true;
}

bool ChannelSettingsTable::setGlobalZeroOffset(bool on) {
    if (m_globalZeroOffset == on) return false;
    m_globalZeroOffset = on;
    return true;
}

void ChannelSettingsTable::beginLimits() {
    for (auto& [name, s] : m_settings) {
        // Only the flags are cleared; the old numbers remain until a merge replaces them.
        s.dataMinimum.set = false;
        s.dataMaximum.set = false;
        s.limitMinimum.set = false;
        s.limitMaximum.set = false;
    }
}

namespace {

double viewBound(const BoundSetting& bound, double rounded, double recorded, double sensor, double type, double own) {
    // The mode counts only for a set bound, so a fresh record with mode 0 yields the rounded range
    // and not the recorded one.
    if (!bound.set) return rounded;
    switch (bound.mode) {
    case 0: return recorded;
    case 1: return sensor;
    case 2: return type;
    case 3: return bound.value;
    case 4: return rounded;
    default: return own;
    }
}

}  // namespace

void ChannelSettingsTable::mergeLimits(const ChannelName& name, const ChannelLimits& limits) {
    // An empty name would otherwise create a record and take a palette colour.
    if (name.empty()) return;
    mergeLimits(settings(name), limits);
}

void ChannelSettingsTable::mergeLimits(ChannelSettings& s, const ChannelLimits& limits) {
    double low = limits.recordedMinimum;
    double high = limits.recordedMaximum;
    // The stored value is the first argument on purpose: std::min and std::max return it when the
    // other is NaN, so a later channel without a range leaves the union as it is.
    if (s.dataMinimum.set) low = std::min(s.dataMinimum.value, low);
    if (s.dataMaximum.set) high = std::max(s.dataMaximum.value, high);
    // Rounding follows the union. If 12 to 37 has been stored as 0 to 50 and a channel with 40 to
    // 62 follows, the union 0 to 62 becomes 0 to 100.
    niceRange(low, high);
    s.dataMinimum = BoundSetting{true, low, 0};
    s.dataMaximum = BoundSetting{true, high, 0};

    double vl = viewBound(s.viewMinimum, low, limits.recordedMinimum, limits.sensorMinimum, limits.typeMinimum,
                          limits.ownMinimum);
    double vh = viewBound(s.viewMaximum, high, limits.recordedMaximum, limits.sensorMaximum, limits.typeMaximum,
                          limits.ownMaximum);
    // One flag stands for both ends, because beginLimits clears them together and the lines below
    // set them together.
    if (s.limitMinimum.set) {
        vl = std::min(s.limitMinimum.value, vl);
        vh = std::max(s.limitMaximum.value, vh);
        s.limitMinimum.mode = s.viewMinimum.mode;
        s.limitMaximum.mode = s.viewMaximum.mode;
    }
    s.limitMinimum.set = true;
    s.limitMinimum.value = vl;
    s.limitMaximum.set = true;
    s.limitMaximum.value = vh;
}

}  // namespace yev
