#pragma once
// The display range of one object model, shared by every grid and graph of
// the object: the range mode the user chose, the user's own bounds, and the
// pairs of limits the shown range is worked out from (the object's full
// range, the range defined for it, the range of its present values). Every
// pair is kept ordered. The shown limits are worked out again on the first
// read after any change.

#include "framework/core/String.h"

namespace vorn {
class Archive;
}
namespace vorncom {
class ICalibration;
class MetaObject;
}  // namespace vorncom

// Range modes, by their stored numbers.
enum RangeMode : int {
    kRangeDefault = 0,
    kRangePreferred = 1,
    kRangeNone = 2,
    kRangeAuto = 3,
    kRangeFixed = 4,
    kRangeUser = 5,
};

// The stored text of a range mode ("Default", "None", "Auto", "Preferred",
// "Fixed", "User"); the empty text for an unknown value.
vorn::String rangeModeText(int mode);
// The mode of a stored text, compared exactly; Default for an unknown text.
int rangeModeFromText(const vorn::String& text);

struct RangePair {
    double lower = 0.0;
    double upper = 0.0;
    bool operator==(const RangePair&) const = default;
};

class DisplayRange {
public:
    int mode() const { return m_mode; }
    void setMode(int mode);
    // The mode in force when neither the view nor the user's setting picks
    // one: Preferred unless set otherwise, so that a view left at Default
    // follows values beyond the defined range instead of clipping them.
    int defaultMode() const { return m_defaultMode; }
    void setDefaultMode(int mode);
    double userMinimum() const { return m_userMinimum; }
    double userMaximum() const { return m_userMaximum; }
    void setUserMinimum(double value);
    void setUserMaximum(double value);

    // The object's full range, the range defined for it and its values'
    // range; each stored with its smaller end first.
    void setLimits(double a, double b);
    void setDefined(double a, double b);
    void setValues(double a, double b);
    // Widens the values' range by a tenth of its span at each end, inside
    // the full range; with an object also by the real span of
    // its one-byte raw range (raw 0 to raw 255), again inside the full
    // range, so that a nearly flat map does not fill the gradient with
    // noise.
    void widenDataRange(const vorncom::MetaObject* object, vorncom::ICalibration* calibration = nullptr);
    const RangePair& limits() const { return m_limits; }
    // The full range until a defined range is given: an object without one
    // is scaled as if its whole range were defined.
    const RangePair& defined() const { return m_hasDefined ? m_defined : m_limits; }
    const RangePair& values() const { return m_values; }

    // The object's steps: its "small_inc" and "large_inc" attributes when
    // they read as numbers, else 1 and 16; decimal places as the object's.
    void takeStepData(const vorncom::MetaObject& object);
    double smallStep() const { return m_smallStep; }
    double largeStep() const { return m_largeStep; }
    int decimalPlaces() const { return m_decimalPlaces; }

    bool isDirty() const { return m_dirty; }
    void markDirty() { m_dirty = true; }

    // The mode in force: the own mode when not Default, else the user's
    // setting when not Default, else the default mode when not Default,
    // else Fixed.
    int effectiveMode(int userSetting) const;
    // The shown limits for the mode in force (worked out again when dirty);
    // a mode without a rule leaves them as they were.
    const RangePair& shown(int userSetting) const;

    // Whether something other than the defaults would be saved: a mode or
    // a user bound other than zero.
    bool hasUserState() const { return m_mode != 0 || m_userMinimum != 0.0 || m_userMaximum != 0.0; }

private:
    int m_mode = kRangeDefault;
    int m_defaultMode = kRangePreferred;
    double m_userMinimum = 0.0;
    double m_userMaximum = 0.0;
    RangePair m_limits, m_defined, m_values;
    bool m_hasDefined = false;
    double m_smallStep = 1.0;
    double m_largeStep = 16.0;
    int m_decimalPlaces = 0;
    mutable RangePair m_shown;
    mutable int m_shownFor = -1;
    mutable bool m_dirty = true;
};
