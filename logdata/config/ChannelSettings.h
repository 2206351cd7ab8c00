#pragma once
// What a user sets for a channel by its name, and the rules the channels
// model computes them with. A setting made for a name holds for every
// channel of that name in every open log, and outlives the logs.

#include "framework/core/Signal.h"
#include "framework/core/SmartColour.h"
#include "framework/core/String.h"
#include "framework/services/units/UnitId.h"

#include <cstdint>
#include <map>

namespace yev {

class Palette;

using ChannelName = vorn::String;

// A limit that may be unset: alarm limits, view bounds and the computed
// limits. For view bounds the mode picks the source of a set bound: 0 the
// recorded range, 1 the sensor range, 2 the type range, 3 the fixed value,
// 4 the rounded data range, anything else the channel's own limit.
struct BoundSetting {
    bool set = false;
    double value = 0.0;
    int32_t mode = 0;

    friend bool operator==(const BoundSetting&, const BoundSetting&) = default;
};

enum class Interpolation : int32_t {
    Undefined = -1,
    Default = -2,
    MultiSelect = -3,
    Hold = 0,
    Linear = 1,
    Cosine = 2,
    Cubic = 3,
};
// "Undefined", "Default", "MultiSelect", "Hold", "Linear", "Cosine",
// "Cubic"; empty for any other value.
vorn::String interpolationName(Interpolation value);

struct ChannelSettings {
    vorn::SmartColour colour;
    bool useGlobalColour = false;
    BoundSetting alarmMinimum;
    BoundSetting alarmMaximum;
    BoundSetting limitMinimum;
    BoundSetting limitMaximum;
    BoundSetting viewMinimum;
    BoundSetting viewMaximum;
    BoundSetting dataMinimum;
    BoundSetting dataMaximum;
    int32_t decimalPlaces = -1;  // -1: automatic
    vorn::units::UnitID baseUnits;
    vorn::units::UnitID displayUnits;
    // By the text form of the units the log file gives.
    std::map<vorn::String, vorn::units::UnitID> baseUnitsBySource;
    bool combineFirst = true;
    vorn::units::UnitID combinedUnits;
    Interpolation interpolation = Interpolation::Default;
    bool zeroOffset = true;
};

// The step of the nice-range rule: 1, 2, 5 or 10 times a power of ten, the
// sign of x (1 for x = 0).
double niceStep(double x);
// Rounds the range outward to nice steps, ends swapped first when the wrong
// way round: (-3.7, 7.2) gives (-5, 10), (12, 37) gives (0, 50).
void niceRange(double& low, double& high);

// The limits of one channel that the merge reads, in display units.
struct ChannelLimits {
    double recordedMinimum = 0.0;
    double recordedMaximum = 0.0;
    double sensorMinimum = 0.0;
    double sensorMaximum = 0.0;
    double typeMinimum = 0.0;
    double typeMaximum = 0.0;
    double ownMinimum = 0.0;
    double ownMaximum = 0.0;
};

// The settings by name. A new name takes the next palette colour at layer
// position 0, in the order names are first asked for, wrapping after the
// palette's last channel slot. Every setter compares first and changes
// nothing (and tells nobody) when the value is the same.
class ChannelSettingsTable {
public:
    // The palette is not owned and may be null (new names then stay
    // without a colour).
    explicit ChannelSettingsTable(const Palette* palette = nullptr) : m_palette(palette) {}

    ChannelSettings& settings(const ChannelName& name);
    const std::map<ChannelName, ChannelSettings>& all() const { return m_settings; }
    // For passes over every record; records are never removed, so their
    // addresses stay valid.
    std::map<ChannelName, ChannelSettings>& records() { return m_settings; }

    bool setColour(const ChannelName& name, const vorn::SmartColour& colour);
    bool setUseGlobalColour(const ChannelName& name, bool on);
    bool setGlobalColourOnAll(bool on);
    bool globalColourOnAll() const { return m_globalColourOnAll; }
    // Whether the name is drawn in the global colour.
    bool usesGlobalColour(const ChannelName& name);
    bool setAlarmLimits(const ChannelName& name, const BoundSetting& minimum, const BoundSetting& maximum);
    bool setViewRange(const ChannelName& name, const BoundSetting& minimum, const BoundSetting& maximum);
    bool setDecimalPlaces(const ChannelName& name, int32_t places);
    bool setInterpolation(const ChannelName& name, Interpolation value);
    bool setZeroOffset(const ChannelName& name, bool on);
    bool setGlobalZeroOffset(bool on);
    bool globalZeroOffset() const { return m_globalZeroOffset; }

    // Starts a limits pass over the given records: their data and limit
    // bounds count as not yet merged.
    void beginLimits();
    // Merges one channel of the name: the data range becomes the rounded
    // union of the recorded ranges, the limits the union of the view bounds.
    void mergeLimits(const ChannelName& name, const ChannelLimits& limits);
    static void mergeLimits(ChannelSettings& record, const ChannelLimits& limits);

    vorn::Signal<> propertiesChanged;
    vorn::Signal<> alarmsChanged;
    vorn::Signal<bool> globalColourChanged;
    vorn::Signal<const ChannelName&> interpolationChanged;

private:
    const Palette* m_palette;
    std::map<ChannelName, ChannelSettings> m_settings;
    uint32_t m_colourCounter = 0;
    bool m_globalColourOnAll = false;
    bool m_globalZeroOffset = true;
};

}  // namespace yev
