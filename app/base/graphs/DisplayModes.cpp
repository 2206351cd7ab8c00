/*
 * Builds the text tables of the view modes, holds the keys and defaults of the map's render
 * options, and turns a stored mode into the behaviour in force. Each table is a static inside its
 * instance() function, built on the first call and shared from then on. The orientation functions
 * use the ModelOrient table in both directions, to write a set of flags as one text and to parse
 * it again. The resolve functions at the end take plain ints; where a mode defers to a user
 * preference, the setting is read at the time of the call and not cached.
 */
#include "app/base/graphs/DisplayModes.h"

#include "app/base/settings/AppSettings.h"
#include "app/base/settings/UserSettings.h"

#include <initializer_list>
#include <utility>

using vorn::String;

namespace {

// Adds the pairs in the order given, then sets the default. Each caller also lists its fallback
// among the entries, so the default has a text of its own.
template <class E>
vorn::EnumTable<E> makeTable(std::initializer_list<std::pair<E, const wchar_t*>> entries, E fallback) {
    vorn::EnumTable<E> table;
    for (const auto& [value, text] : entries) table.add(value, String(text));
    table.setDefault(fallback);
    return table;
}

// The keys are string literals, so a pointer handed out by mapRenderOptionKey() stays valid for
// the whole run.
struct RenderOptionEntry {
    const char* key;
    bool on;
};

// Indexed by MapRenderOption, so the rows must keep the order of that enum: index 4 is
// kRenderBoundingBox and gives "bounding_box", off by default. A surplus row does not compile, but
// a lacking one would leave a null key and false at the end.
constexpr RenderOptionEntry kRenderOptions[kMapRenderOptionCount] = {
    {"lighting", true},          {"perspective", true},         {"fill", true},
    {"wireframe", true},         {"bounding_box", false},       {"shadow", true},
    {"colour", true},            {"smooth_shading", true},      {"antialiasing", true},
    {"show_normals", false},     {"show_axes", true},           {"show_grid", true},
    {"show_ecu_position", true}, {"translucent_cursor", false}, {"specular", true},
    {"cursor_sphere", false},    {"cursor_lines", false},       {"cursor_cross", true},
    {"selection_lines", true},   {"trails_on_fill", false},
};

// A Default stored in the preference itself counts as on.
bool yesNoOn(int mode, vorn::YesNoDefault preference) {
    if (mode == vorn::YesNoDefaultYes) return true;
    if (mode == vorn::YesNoDefaultNo) return false;
    // Reached with Default, and also with a number that is neither Yes nor No; both follow the
    // preference.
    return preference != vorn::YesNoDefaultNo;
}

}  // namespace

const char* mapRenderOptionKey(int option) {
    return option >= 0 && option < kMapRenderOptionCount ? kRenderOptions[option].key : nullptr;
}

const MapRenderOptions& defaultMapRenderOptions() {
    // Filled once from the table above; callers share this one array by const reference.
    static const MapRenderOptions options = [] {
        MapRenderOptions out{};
        for (int i = 0; i < kMapRenderOptionCount; ++i) out[std::size_t(i)] = kRenderOptions[i].on;
        return out;
    }();
    return options;
}

namespace vorn {

template <>
EnumTable<DecimalPlaces>& EnumRegistry<DecimalPlaces>::instance() {
    static EnumTable<DecimalPlaces> table = [] {
        EnumTable<DecimalPlaces> t;
        t.add(DecimalPlacesAuto, String(L"Auto"));
        // The texts are the plain digits "0" to "8", which with Auto at -1 makes ten entries.
        for (int i = 0; i <= DecimalPlacesMost; ++i) t.add(DecimalPlaces(i), String::Format(L"%d", i));
        t.setDefault(DecimalPlacesAuto);
        return t;
    }();
    return table;
}

template <>
EnumTable<SelectionLinkMode>& EnumRegistry<SelectionLinkMode>::instance() {
    static EnumTable<SelectionLinkMode> table = makeTable<SelectionLinkMode>(
        {{kSelectionLinkDefault, L"Default"}, {kSelectionLinkEnabled, L"Enabled"}, {kSelectionLinkDisabled, L"Disabled"}},
        kSelectionLinkDefault);
    return table;
}

template <>
EnumTable<FollowMode>& EnumRegistry<FollowMode>::instance() {
    static EnumTable<FollowMode> table = makeTable<FollowMode>(
        {{kFollowDisabled, L"Disabled"}, {kFollowHardSelection, L"Hard Selection"}, {kFollowSoftSelection, L"Soft Selection"}},
        kFollowDisabled);
    return table;
}

template <>
EnumTable<TrailMode>& EnumRegistry<TrailMode>::instance() {
    static EnumTable<TrailMode> table =
        makeTable<TrailMode>({{kTrailDefault, L"Default"}, {kTrailYes, L"Yes"}, {kTrailNo, L"No"}}, kTrailDefault);
    return table;
}

template <>
EnumTable<PositionBoxMode>& EnumRegistry<PositionBoxMode>::instance() {
    static EnumTable<PositionBoxMode> table = makeTable<PositionBoxMode>(
        {{kPositionBoxDefault, L"Default"}, {kPositionBoxShow, L"Show"}, {kPositionBoxHide, L"Hide"}}, kPositionBoxDefault);
    return table;
}

template <>
EnumTable<TextContrastMode>& EnumRegistry<TextContrastMode>::instance() {
    static EnumTable<TextContrastMode> table = makeTable<TextContrastMode>(
        {{kTextContrastDefault, L"Default"}, {kTextContrastAuto, L"Auto"}, {kTextContrastDisabled, L"Disabled"}},
        kTextContrastDefault);
    return table;
}

template <>
EnumTable<UserTextAlign>& EnumRegistry<UserTextAlign>::instance() {
    // The default is Center although Left has the value 0, so an unknown text and a zeroed number
    // do not mean the same alignment.
    static EnumTable<UserTextAlign> table = makeTable<UserTextAlign>(
        {{kTextAlignLeft, L"Left"}, {kTextAlignCenter, L"Center"}, {kTextAlignRight, L"Right"}}, kTextAlignCenter);
    return table;
}

template <>
EnumTable<ScalingMode>& EnumRegistry<ScalingMode>::instance() {
    // The texts are the object models' own.
    static EnumTable<ScalingMode> table = [] {
        EnumTable<ScalingMode> t;
        // Relies on the ScalingMode values running without a gap from kScalingNormal to
        // kScalingDutyTwo. A mode added beyond the last one stays out of the table until this
        // bound moves.
        for (int mode = kScalingNormal; mode <= kScalingDutyTwo; ++mode) t.add(ScalingMode(mode), scalingModeText(mode));
        t.setDefault(kScalingNormal);
        return t;
    }();
    return table;
}

template <>
EnumTable<ScaleMode>& EnumRegistry<ScaleMode>::instance() {
    // These texts carry the "Scale" prefix, unlike the plain "Default" of other tables. Since they
    // are compared exactly, "Fit" does not match "ScaleFit".
    static EnumTable<ScaleMode> table = makeTable<ScaleMode>({{kScaleDefault, L"ScaleDefault"},
                                                              {kScaleFit, L"ScaleFit"},
                                                              {kScaleEvenSpace, L"ScaleEvenSpace"},
                                                              {kScaleNonLinear, L"ScaleNonLinear"}},
                                                             kScaleDefault);
    return table;
}

template <>
EnumTable<ColourGraphMode>& EnumRegistry<ColourGraphMode>::instance() {
    // Default and Gradient keep separate texts although they colour alike, so a layout preserves
    // which of the two was chosen.
    static EnumTable<ColourGraphMode> table = makeTable<ColourGraphMode>({{kColourGraphDefault, L"Default"},
                                                                          {kColourGraphSolid, L"Solid"},
                                                                          {kColourGraphState, L"State"},
                                                                          {kColourGraphGradient, L"Gradient"},
                                                                          {kColourGraphStateAndGradient, L"State and Gradient"}},
                                                                         kColourGraphDefault);
    return table;
}

template <>
EnumTable<ModelOrient>& EnumRegistry<ModelOrient>::instance() {
    // Holds single flags only; a combination has no entry and goes through modelOrientText() and
    // modelOrientFromText(). Normal is zero, so it never shows up as a bit there.
    static EnumTable<ModelOrient> table = makeTable<ModelOrient>({{kModelOrientNormal, L"ModelOrientNormal"},
                                                                  {kModelOrientSwapped, L"ModelOrientSwapped"},
                                                                  {kModelOrientInvertX, L"ModelOrientInvertX"},
                                                                  {kModelOrientInvertY, L"ModelOrientInvertY"}},
                                                                 kModelOrientNormal);
    return table;
}

}  // namespace vorn

String modelOrientText(uint32_t flags) {
    const auto& table = vorn::EnumRegistry<ModelOrient>::instance();
    String out;
    // Tests one bit at a time from the lowest. When the top bit of flags is set, the shift finally
    // drops the bit out and leaves 0, and the test against 0 is what ends the loop. With flags 0
    // the body never runs.
    for (uint32_t bit = 1; bit != 0 && bit <= flags; bit <<= 1) {
        if (!(flags & bit)) continue;
        const String name = table.text(ModelOrient(bit));
        if (name.empty()) continue;
        // The separator depends on what has been written, not on the bit number, so a skipped bit
        // leaves no stray "|". Swapped with InvertX gives both names with one "|" between them.
        if (!out.empty()) out += L"|";
        out += name;
    }
    return out;
}

uint32_t modelOrientFromText(const String& text) {
    const auto& table = vorn::EnumRegistry<ModelOrient>::instance();
    uint32_t flags = 0;
    size_t start = 0;
    // The bound includes the length itself, so an empty text or one ending in "|" yields one last
    // empty part, which matches no name and adds nothing.
    while (start <= size_t(text.length())) {
        size_t end = text.find(L'|', start);
        if (end == String::npos) end = text.length();
        String part = text.substr(start, end - start);
        part.Trim(true).Trim(false);
        // The comparison is exact once the blanks are trimmed. Unknown parts are passed over, a
        // repeated name changes nothing, and "ModelOrientNormal" matches but contributes 0.
        for (const auto& [value, name] : table.entries())
            if (name == part) flags |= uint32_t(value);
        // Steps over the separator. For the last part, end is the length, so start passes it and
        // the loop ends.
        start = end + 1;
    }
    return flags;
}

// A mode other than Default decides alone: only Enabled links, and an out-of-range number counts
// as not linked.
bool selectionLinked(int mode) {
    return mode != kSelectionLinkDefault ? mode == kSelectionLinkEnabled : appSettings().user.enableLinkSelection;
}

bool trailsShown(int mode) { return mode != kTrailDefault ? mode == kTrailYes : appSettings().user.enableGridTrails; }

bool textContrastAutomatic(int mode) {
    return mode != kTextContrastDefault ? mode == kTextContrastAuto : appSettings().user.textContrastAuto;
}

// Default is the same as Show here. A number outside the enum hides the box.
bool positionBoxShown(int mode) { return mode == kPositionBoxDefault || mode == kPositionBoxShow; }

// An explicit mode is passed through unchecked; only ColourModeDefault is replaced by the user's
// choice.
int effectiveColourMode(int mode) { return mode != vorn::ColourModeDefault ? mode : int(appSettings().user.gridColourMode); }

bool autoSizeGridsOn(int mode) { return yesNoOn(mode, appSettings().user.autoSizeGrids); }

bool autoStretchGridAxesOn(int mode) { return yesNoOn(mode, appSettings().user.autoStretchGridAxes); }
