#pragma once
// The table of the gradients the user can change (map and table fills, the
// tachometer's face, armature and bezel, bar gauges): each entry is
// registered in the preference gradient group, so that a gradient bound to
// "Preferences/<name>" follows it; only entries away from their default are
// stored. The same defaults hold in both themes. GUI thread only.

#include "app/base/settings/ItemSettings.h"
#include "framework/core/SmartGradient.h"

#include <array>
#include <functional>
#include <vector>

namespace vorn {

class Archive;
class GradientSourcePreference;
class PropertyModel;

class GradientSettings : public IGradientObserver, public ItemSettingsBase<GradientSettings, SmartGradient> {
public:
    static constexpr int kCount = 12;

    // The same defaults hold in both themes; the flag keeps the colour
    // table's shape.
    explicit GradientSettings(bool dark = false);
    ~GradientSettings() override;

    // The store's settings-changed broadcast (see ColourSettings).
    void setChangeBroadcast(std::function<void()> broadcast) { m_broadcast = std::move(broadcast); }

    void reset();
    void resetToDefaults() { reset(); }
    // Inside the element the caller has entered ("gradients").
    void serialize(Archive& archive);
    void defineProperties(PropertyModel& model);

    // The entry of that name; InternalException when there is none.
    SmartGradient& gradient(const String& name);

    void observe(SmartGradient& gradient);

    // IGradientObserver
    void gradientChanged(IGradientSource* source) override;
    void sourceReplaced(IGradientSource*, IGradientSource*) override {}

private:
    class Quiet;
    void broadcast();

    std::array<SmartGradient, kCount> m_gradients;
    std::vector<GradientSourcePreference*> m_registered;  // owned by the group
    std::vector<IGradientSource*> m_observed;
    std::function<void()> m_broadcast;
    int m_quiet = 0;
};

}  // namespace vorn
