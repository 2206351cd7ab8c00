#pragma once
// The limits a channel row carries (view range of its value bar, alarm
// range, zero at centre), the window-free state of the limits dialog that
// edits them for one or many rows at once, and the geometry of a bar cell.
// GUI thread only; no window here.

#include "ecu/definition/Var.h"
#include "framework/core/String.h"

#include <vector>

namespace vorn {
class Archive;
}
namespace vorncom {
class MetaObject;
class ICalibration;
}  // namespace vorncom

struct LimitValue {
    vorncom::Var value;
    bool enabled = false;

    bool operator==(const LimitValue& other) const = default;
};

struct ParamLimits {
    LimitValue viewMinimum, viewMaximum;
    LimitValue alarmMinimum, alarmMaximum;
    bool zeroAtCenter = true;

    // Outside an enabled alarm bound.
    bool isInAlarm(const vorncom::Var& value) const;
    // The "view" or "alarm" element: "min" and "max" children with the
    // attributes "value" and "enabled".
    static void serializeRange(vorn::Archive& archive, LimitValue& minimum, LimitValue& maximum);
};

// The limits dialog's sections (bit values).
enum LimitsSections : int {
    kLimitsZeroAtCenter = 1,
    kLimitsViewRange = 2,
    kLimitsAlarmRange = 4,
    kLimitsViewEnableFixed = 8,
    kLimitsAll = 1 | 2 | 4,
};

// One line of the dialog ("Min" or "Max" of a section).
struct LimitField {
    vorn::String text;
    bool textChanged = false;
    // 0 off, 1 on, 2 undetermined (the rows differ).
    int enabled = 0;
    bool enabledChanged = false;
    bool setOnAll = false;

    void type(const vorn::String& t) {
        text = t;
        textChanged = true;
    }
    void check(bool on) {
        enabled = on ? 1 : 0;
        enabledChanged = true;
    }
};

// The rows the dialog edits: their limits and (may be null) their objects.
struct LimitsRow {
    ParamLimits* limits = nullptr;
    const vorncom::MetaObject* object = nullptr;
    vorncom::ICalibration* calibration = nullptr;
};

class LimitsForm {
public:
    explicit LimitsForm(int sections = kLimitsAll) : m_sections(sections) {}

    // The common settings of the rows: fields whose rows differ are empty
    // (texts) or undetermined (flags). Rows without object are skipped.
    void load(const std::vector<LimitsRow>& rows);
    // Writes the edited settings into each row.
    void apply(const std::vector<LimitsRow>& rows) const;

    int sections() const { return m_sections; }
    bool coversSeveralRows() const { return m_several; }

    LimitField viewMinimum, viewMaximum, alarmMinimum, alarmMaximum;
    // 0, 1, or 2 undetermined.
    int zeroAtCenter = 0;
    bool zeroAtCenterChanged = false;

private:
    int m_sections;
    bool m_several = false;
};

// The scale a bar cell spans: the object's real limits, replaced by the
// enabled view bounds, missing ones from the object's default minimum and
// maximum, ordered, and made symmetric round 0 with zero at centre when the
// scale straddles 0.
struct BarScale {
    vorncom::Var minimum, maximum;
};
BarScale barScale(const vorncom::Var& objectMinimum, const vorncom::Var& objectMaximum,
                  const vorncom::Var& defaultMinimum, const vorncom::Var& defaultMaximum, const ParamLimits& limits);
BarScale barScaleOf(const vorncom::MetaObject& object, vorncom::ICalibration* calibration, const ParamLimits& limits);
// (value - minimum) / (maximum - minimum); 1 when the two are equal.
double barFraction(const vorncom::Var& value, const BarScale& scale);

struct BarLayout {
    int barLeft = 0, barWidth = 0;
    // -1 when the bound is not enabled.
    int alarmMinimumX = -1, alarmMaximumX = -1;
};
BarLayout barLayout(int cellLeft, int cellWidth, const vorncom::Var& value, const BarScale& scale,
                    const ParamLimits& limits);
