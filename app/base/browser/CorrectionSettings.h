#pragma once
// The correction options of one log map: which sites a correction touches
// (the preview, the selected sites only, interpolation of sites without
// readings, whether applied sites lose their readings, the weight limit)
// and how the error between target and reading becomes a change of the
// base map (as a percentage of the target or absolute, the multiplier, by
// percentage of the base value or absolute). The log map's object model
// owns them, the apply-corrections dialog edits them through their
// property model, and the views' correction value modes follow them.
// GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Signal.h"

#include <memory>

namespace vorn {
class Archive;
}
namespace vorncom {
class MetaObject;
}

class CorrectionSettings : public vorn::GuardedObject {
public:
    // The defaults of the table, not yet those of an object.
    CorrectionSettings();
    ~CorrectionSettings() override;
    CorrectionSettings(const CorrectionSettings&) = delete;
    CorrectionSettings& operator=(const CorrectionSettings&) = delete;

    // Every field to its default; for a log map the defaults of its name
    // ("Oxygen Feedback...": an absolute error that cannot be switched, and
    // multiplier -0.01; "Lambda...": multiplier -1.0), then the object's
    // attributes "correction_mul", "error_as_percentage",
    // "enable_error_as_percentage" and "adjust_by_percentage" (one that is
    // missing or does not parse leaves its field). One notification.
    void resetDefaults(const vorncom::MetaObject* object);

    bool preview() const { return m_preview; }
    bool selectedOnly() const { return m_selectedOnly; }
    bool interpolateMissing() const { return m_interpolateMissing; }
    bool resetAppliedSites() const { return m_resetAppliedSites; }
    bool errorAsPercent() const { return m_errorAsPercent; }
    bool errorAsPercentEnabled() const { return m_errorAsPercentEnabled; }
    double multiplier() const { return m_multiplier; }
    bool adjustByPercent() const { return m_adjustByPercent; }
    double weightLimit() const { return m_weightLimit; }

    void setPreview(bool on);
    void setSelectedOnly(bool on);
    void setInterpolateMissing(bool on);
    void setResetAppliedSites(bool on);
    // Changes the value only while the property is enabled.
    void setErrorAsPercent(bool on);
    void setErrorAsPercentEnabled(bool on);
    void setMultiplier(double value);
    void setAdjustByPercent(bool on);
    void setWeightLimit(double value);

    // Counts changes (each notification).
    int changeCount() const { return m_changeCount; }
    // Raised after every change.
    vorn::Signal<> changed;

    // Categories "sites" and "correction", built on first use.
    vorn::PropertyModel& propertyModel();
    // The properties, inside the element the caller opened.
    void serialize(vorn::Archive& archive);

private:
    template <class T>
    void store(T& field, const T& value);
    void notify();

    bool m_preview = true;
    bool m_selectedOnly = true;
    bool m_interpolateMissing = true;
    bool m_resetAppliedSites = true;
    bool m_errorAsPercent = true;
    bool m_errorAsPercentEnabled = true;
    double m_multiplier = -1.0;
    bool m_adjustByPercent = true;
    double m_weightLimit = 0.0;
    int m_changeCount = 0;
    bool m_batching = false;
    vorn::RefCountedGuardedPtr<vorn::PropertyModel> m_properties;
};
