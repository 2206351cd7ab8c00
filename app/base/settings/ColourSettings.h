#pragma once
// The table of the interface colours the user can change: each entry is
// registered in the "Preferences" colour group under its name, so that any
// colour bound to "Preferences/<name>" follows it. Defaults form a tree (the
// theme colours, the Base colours, then the specific ones), some of them
// differ between the dark and the light theme, and only entries away from
// their default are stored. GUI thread only.

#include "app/base/settings/ItemSettings.h"
#include "framework/core/SmartColour.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>

namespace vorn {

class Archive;
class ColourSourcePreference;
class PropertyModel;

class ColourSettings : public IColourObserver, public ItemSettingsBase<ColourSettings, SmartColour> {
public:
    static constexpr int kPaletteSize = 30;
    static constexpr int kLayerCount = 8;

    // The theme's defaults are fixed here for the object's life.
    explicit ColourSettings(bool dark);
    ~ColourSettings() override;

    // The store's settings-changed broadcast; called once per change of an
    // entry, and once after a reset or a load.
    void setChangeBroadcast(std::function<void()> broadcast) { m_broadcast = std::move(broadcast); }

    // Every entry back to its theme default; the inactive tab text, which has
    // no default, back to the system's button text.
    void reset();
    void resetToDefaults() { reset(); }
    // Inside the element the caller has entered ("colours"): writing skips
    // entries at their default; reading resets first, then reads the entries
    // present. A stored reference that would make a colour follow itself
    // throws CircularReferenceError and ends the read.
    void serialize(Archive& archive);
    // One colour property per entry, in categories.
    void defineProperties(PropertyModel& model);

    // The packed colour (packRgba) of a calibration cell state, the code
    // taken modulo 32: 1 calibrated, 2 changed, 3 calculated, 4 pasted,
    // 5 optimized, 6 undone, 7 bad, anything else unchanged.
    uint32_t stateColour(int code) const;
    uint32_t stateTextColour(int code) const;

    bool isDark() const { return m_dark; }
    // The entry of that name; InternalException when there is none.
    SmartColour& colour(const String& name);
    const SmartColour& colour(const String& name) const;

    // Attaches this table as observer of the colour.
    void observe(SmartColour& colour);

    // IColourObserver
    void colourChanged(IColourSource* source) override;
    void sourceReplaced(IColourSource*, IColourSource*) override {}

    // Not entries: the theme colours the Base entries inherit from
    // (registered as preferences, never stored), the window colours and the
    // code editor's colours (neither registered nor stored).
    enum ThemeColour {
        ThemeBackground, ThemeBackgroundAlt, ThemeWorkspace, ThemeBorder, ThemeBorderInactive,
        ThemeBorderLine, ThemeBorderLineInner, ThemeOutline, ThemeText, ThemeLine, ThemeColourCount
    };
    std::array<SmartColour, ThemeColourCount> theme;
    SmartColour windowFace;
    SmartColour windowFaceText;
    SmartColour window;
    SmartColour windowText;
    SmartColour windowShadow;
    std::array<SmartColour, 16> codeEditor;

private:
    class Quiet;
    void build();
    void resetEntries();
    void broadcast();
    IColourSource* preference(const String& name) const;

    bool m_dark;
    std::deque<SmartColour> m_colours;  // one per entry, addresses stable
    std::vector<ColourSourcePreference*> m_registered;  // owned by the group
    ColourSubscriptions m_observed{this};
    SmartColour* m_tabTextInactive = nullptr;
    std::array<SmartColour*, 8> m_state{};
    std::array<SmartColour*, 8> m_stateText{};
    std::function<void()> m_broadcast;
    int m_quiet = 0;
};

}  // namespace vorn
