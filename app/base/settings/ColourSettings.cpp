/*
 * Turns a static table of named colour preferences into live colour objects, with defaults chosen
 * for dark or light mode. Each object is registered by name in the preferences group, so that one
 * colour can follow another, and references between colours are resolved only once all names are
 * registered. A change to an entry arrives in colourChanged and becomes a broadcast, unless a
 * Quiet guard is open; resets and reads open one and broadcast once at their end. Archives hold
 * just the entries that differ from their default, so reading starts from a full reset. Outside
 * code gets at the colours by name, by calibration state code or through a property model.
 */
#include "app/base/settings/ColourSettings.h"

#include "framework/core/Archive.h"
#include "framework/core/ChannelPalettes.h"
#include "framework/core/ColourGroups.h"
#include "framework/core/Exception.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/SmartColourProperty.h"
#include "framework/core/Translator.h"

#include <map>

namespace vorn {

namespace {

// A default as a short text: "" none, "=Name" follows the preference of
// that name, "sys:Name" a live system colour, "tint:A,B,t" the tint of two
// preferences, "#RRGGBB" a fixed colour, anything else a named colour.
// Preference defaults are applied once every entry is registered.
struct ColourRow {
    // Serves three ends: the name registered in the preferences group, the target of "=Name" and
    // "tint:" texts, and the element name in the archive. Renaming a row therefore cuts off values
    // stored under the old name and references in other rows.
    const char* name;
    // Used for the property model only, never for storage. It is not unique across the table:
    // "background" occurs under map_graph, gauge and others.
    const char* id;
    const char* label;
    // May be empty but not null, since build reads its first character before translating it.
    const char* description;
    // Must not be null, because it also serves light mode whenever light is null.
    const char* dark;
    const char* light;  // null: as dark
};

// The ids "layers" and "palette" are matched by build, which generates their entries in loops and
// does not look at rows for them.
struct ColourCategory {
    const char* id;
    const char* label;
    std::vector<ColourRow> rows;  // empty for the generated categories
};

const char* const kTabStripText = "colour for tab strip of windows within tabbed areas.";
// Used by the StateUndone row. StateTextUndone holds its own full copy behind a mode prefix, so a
// change of wording has to be made in both places.
const char* const kUndoneText =
    "Colour for undone items. Not set by QVv4, but this may be present in calibrations that were edited with RIv3. "
    "Colour to display for items in the calibration that have been undone.";

// Built on the first call and kept until exit; the rows point at string literals, so copying them
// is cheap. A row may refer to one further down: GraphMinorGrid tints with GraphAxis, which is
// listed later. References may also chain, as TachoTick follows TachoLabel, then GaugeText,
// BaseText and ThemeText. A chain must not lead back to itself.
const std::vector<ColourCategory>& colourTable() {
    static const std::vector<ColourCategory> kTable = {
        {"base", "Base", {
            {"BaseWorkspace", "base_workspace", "Workspace", "Base workspace colour, inherited by other colours", "=ThemeWorkspace", nullptr},
            {"BaseBackground", "base_bg", "Background", "Base background colour, inherited by other colours.", "=ThemeBackground", nullptr},
            {"BaseBackgroundAlt", "base_bg_alt", "Background Alternate", "Base alternate background colour, inherited by other colours.", "=ThemeBackgroundAlt", nullptr},
            {"BaseBorder", "base_border", "Border", "Base border colour, inherited by other colours.", "=ThemeBorder", nullptr},
            {"BaseBorderInactive", "base_border_inactive", "Border Inactive", "Base inactive border colour, inherited by other colours.", "=ThemeBorderInactive", nullptr},
            {"BaseBorderLine", "base_border_line", "Border Line", "Base border line colour, inherited by other colours.", "=ThemeBorderLine", nullptr},
            {"BaseBorderLineInner", "base_border_line_inner", "Border Line Inner", "Base inner border line colour, inherited by other colours.", "=ThemeBorderLineInner", nullptr},
            {"BaseOutline", "base_outline", "Outline", "Base outline colour, inherited by other colours.", "=ThemeOutline", nullptr},
            {"BaseText", "base_text", "Text", "Base text colour, inherited by other colours.", "=ThemeText", nullptr},
            {"BaseLine", "base_line", "Line", "Base line colour (e.g. for grids), inherited by other colours.", "=ThemeLine", nullptr},
        }},
        {"frame", "Frame", {
            {"FrameCaptionBackground", "caption_bg", "Caption Background", "Title bar background colour for active (focused) docked frames.", "DodgerBlue", nullptr},
            {"FrameCaptionText", "caption_text", "Caption Text", "Title bar text colour for active (focused) docked frames.", "White", nullptr},
            {"FrameCaptionBackgroundInactive", "caption_bg_inactive", "Caption Background Inactive", "Title bar background colour for inactive docked frames.", "=BaseBackground", nullptr},
            {"FrameCaptionTextInactive", "caption_text_inactive", "Caption Text Inactive", "Title bar text colour for inactive docked frames.", "=BaseText", nullptr},
            {"FrameBorder", "border", "Border", "Border colour for active (focused) docked frames.", "=BaseBorder", nullptr},
            {"FrameBorderInactive", "border_inactive", "Border Inactive", "Border colour for inactive docked frames.", "=BaseBorderInactive", nullptr},
        }},
        {"mdi_frame", "MDI Frame", {
            {"FrameMdiBorderOuter", "border_outer", "Border Outer", "Outer border colour of tabbed areas.", "=BaseBorderLine", nullptr},
            {"FrameMdiBorderInner", "border_inner", "Border Inner", "Inner border colour of tabbed areas.", "=BaseBorderLineInner", nullptr},
            {"FrameMdiBackground", "background", "Background", "Background colour of tabbed areas.", "=BaseBackground", nullptr},
            {"FrameMdiWorkspace", "workspace", "Workspace", "Workspace colour behind the windows of tabbed areas.", "=BaseWorkspace", nullptr},
            {"FrameSidebar", "sidebar", "Sidebar", "Background colour of the side bars.", "=BaseBorderLineInner", nullptr},
            {"FrameMdiTabsBackground", "tab_bg", "Tab Background", kTabStripText, "=BaseBackground", nullptr},
            {"FrameMdiTabsOutline", "tab_outline", "Tab Outline", kTabStripText, "=BaseOutline", nullptr},
            {"FrameMdiTabsText", "tab_text", "Tab Text", kTabStripText, "=BaseText", nullptr},
            {"FrameMdiTabsTextInactive", "tab_text_inactive", "Tab Text Inactive", kTabStripText, "", nullptr},
            {"FrameMdiTabsTopLine", "tab_top_line", "Tab Top Line", kTabStripText, "sys:ButtonFace", nullptr},
            {"FrameMdiTabsInactive1", "tab_inactive1", "Tab Inactive 1", kTabStripText, "sys:ButtonFace", nullptr},
            {"FrameMdiTabsInactive2", "tab_inactive2", "Tab Inactive 2", kTabStripText, "sys:ButtonFace", nullptr},
            {"FrameMdiTabsActive", "tab_active", "Tab Active", kTabStripText, "sys:Highlight", nullptr},
            {"FrameMdiTabsActiveLine1", "tab_active_line1", "Tab Active Line 1", kTabStripText, "sys:Highlight", nullptr},
            {"FrameMdiTabsActiveLine2", "tab_active_line2", "Tab Active Line 2", kTabStripText, "sys:Highlight", nullptr},
            {"VerticalTabBackground", "vertical_tab_bg", "Vertical Tab Background", "colour for vertical tabs.", "=BaseBackground", nullptr},
        }},
        {"map_graph", "Map Graph", {
            {"MapGraphBackground", "background", "Background", "3D map view background colour.", "=BaseBackground", nullptr},
            {"MapGraphFill", "fill", "Fill", "3D map view fill colour.", "White", nullptr},
            {"MapGraphWireframe", "wireframe", "Wireframe", "3D map view wireframe colour.", "Black", nullptr},
            {"MapGraphWireNoFill", "wire_no_fill", "Wire No Fill", "3D map view wireframe colour without fill.", "White", nullptr},
            {"MapGraphText", "text", "Text", "3D map view text colour.", "#E6E6E6", nullptr},
            {"MapGraphTextShadow", "text_shadow", "Text Shadow", "3D map view text shadow colour.", "Black", nullptr},
            {"MapGraphTextX", "text_x", "Text X", "3D map view X axis text colour.", "Tomato", "Red"},
            {"MapGraphTextY", "text_y", "Text Y", "3D map view Y axis text colour.", "DodgerBlue", "Blue"},
            {"MapGraphTextZ", "text_z", "Text Z", "3D map view Z axis text colour.", "SpringGreen", "Green"},
            {"MapGraphAxisLine", "axis_line", "Axis Line", "3D map view axis line colour.", "sys:ButtonText", nullptr},
            {"MapGraphWireframeSelected", "selected_wire", "Selected Wireframe", "3D map view wireframe colour of selected cells.", "White", nullptr},
            {"MapGraphWireframeNoTexture", "solid_fill_wire", "Solid Fill Wireframe", "3D map view wireframe colour with a solid fill.", "Black", nullptr},
            {"MapGraphWireframeSelectedNoTexture", "selected_solid_fill_wire", "Selected Solid Fill Wireframe", "3D map view wireframe colour of selected cells with a solid fill.", "Red", nullptr},
            {"MapGraphBoundingBoxLine", "bounding_box_line", "Bounding Box Line", "3D map view bounding box line colour (30% transparebnt).", "sys:ButtonText", nullptr},
        }},
        {"map_target", "Map Target", {
            {"TargetProgrammable", "programmable", "Programmable", "Colour of map targets that can be programmed.", "GoldenYellow", nullptr},
            {"TargetNotProgrammable", "not_programmable", "Not Programmable", "Colour of map targets that cannot be programmed.", "Red", nullptr},
        }},
        {"table_graph", "Table Graph", {
            {"TableGraphBackground", "background", "Background", "Table graph background colour.", "=BaseBackground", nullptr},
            {"TableGraphText", "text", "Text", "Table graph text colour.", "=BaseText", nullptr},
            {"TableGraphAxis", "axis", "Axis", "Table graph axis colour.", "DarkGray", nullptr},
            {"TableGraphMinorAxis", "minor_axis", "Minor Axis", "Table graph minor axis colour.", "Gray", nullptr},
            {"TableGraphLine", "line", "Line", "Table graph line colour.", "GoldenYellow", nullptr},
            {"TableGraphPreviewLine", "preview_line", "Preview Line", "Table graph preview line colour.", "Lime", nullptr},
            {"TableGraphSelectedLine", "selected_line", "Selected Line", "Table graph selected line colour.", "Red", nullptr},
            {"TableGraphSelectedBackground", "selected_background", "Selected Background", "Table graph selected background colour.", "Red", nullptr},
            {"TableGraphHoverLine", "hover_line", "Hover Line", "Table graph line colour under the mouse.", "White", nullptr},
            {"TableGraphEcuPosition", "ecu_position", "ECU Position", "Table graph colour of the ECU's position.", "White", nullptr},
        }},
        {"graphs", "Graphs", {
            {"GraphBackground", "background", "Background", "Graph background colour.", "=BaseBackground", nullptr},
            {"GraphMarginBackground", "margin_bg", "Margin Background", "Graph margin background colour.", "=BaseBackground", nullptr},
            {"GraphText", "text", "Text", "Graph text colour.", "=BaseText", nullptr},
            {"GraphMinorGrid", "minor_grid", "Minor Grid", "Graph minor grid colour.", "tint:GraphBackground,GraphAxis,0.05", nullptr},
            {"GraphMajorGrid", "major_grid", "Major Grid", "Graph major grid colour.", "tint:GraphBackground,GraphAxis,0.1", nullptr},
            {"GraphZeroGrid", "zero_grid", "Zero Grid", "Graph zero line colour.", "=BaseLine", nullptr},
            {"GraphCursor", "cursor", "Cursor", "Graph cursor colour.", "DodgerBlue", nullptr},
            {"GraphLegend", "legend", "Legend", "Graph legend background colour.", "=GraphBackground", nullptr},
            {"GraphLegendText", "legend_text", "Legend Text", "Graph legend text colour.", "=BaseText", nullptr},
            {"GraphLaneHighlight", "lane_highlight", "Lane Highlight", "Graph highlighted lane colour.", "sys:Highlight", nullptr},
            {"GraphFlashChannel", "flash_channel", "Flash Channel", "Graph colour of a flashing channel.", "White", nullptr},
            {"GraphNonPrimaryHighlight", "non_pri_hlight", "Non-Primary Highlight", "Graph highlight colour of non-primary channels.", "Gainsboro", nullptr},
            {"GraphSeparatorLine", "separator_line", "Separator Line", "Graph separator line colour.", "Gray", nullptr},
            {"GraphMarginText", "margin_text", "Margin Text", "Graph margin text colour.", "White", nullptr},
            {"GraphAxis", "axis", "Axis", "Graph axis colour.", "=BaseLine", nullptr},
            {"GraphSelection", "selection", "Selection", "Graph selection colour.", "#0053A6", nullptr},
            {"GraphAlarm", "alarm", "Alarm", "Graph alarm colour.", "Red", nullptr},
            {"GraphAlarmBounds", "alarm_bounds", "Alarm Bounds", "Graph alarm bounds colour.", "IndianRed", nullptr},
            {"GraphViewBox", "view_box", "View Box", "Graph view box colour.", "ForestGreen", nullptr},
            {"GraphXYSolid", "xy_solid", "XY Solid", "XY graph solid colour.", "GoldenYellow", nullptr},
            {"GraphXYRegressionLine", "xy_regression", "XY Regression Line", "XY graph regression line colour.", "Red", nullptr},
            {"Undefined", "undefined", "Undefined", "Colour for undefined items", "Magenta", nullptr},
        }},
        {"markers", "Markers", {
            {"MarkerLap", "lap", "Lap", "Lap Marker Colour.", "Red", nullptr},
        }},
        {"layers", "Layers", {}},
        {"palette", "Palette", {}},
        {"gauge", "Gauge", {
            {"GaugeBackground", "background", "Background", "Gauge background colour.", "=BaseBackground", nullptr},
            {"GaugeAlarmBackground", "alarm_background", "Alarm Background", "Gauge background colour in alarm.", "Red", nullptr},
            {"GaugeText", "text", "Text", "Gauge text colour.", "=BaseText", nullptr},
            {"GaugeAlarmText", "alarm_text", "Alarm Text", "Gauge text colour in alarm.", "White", nullptr},
            {"GaugeAxis", "axis", "Axis", "Gauge axis colour.", "=BaseLine", nullptr},
            {"GaugeMinorAxis", "minor_axis", "Minor Axis", "Gauge minor axis colour.", "Gray", nullptr},
            {"GaugeLine", "line", "Line", "Gauge line colour.", "GoldenYellow", nullptr},
            {"GaugeLimitLine", "limit_line", "Limit Line", "Gauge limit line colour.", "Red", nullptr},
        }},
        {"calstate", "Calibration State", {
            {"StateUnchanged", "unchanged", "Unchanged", "Colour for unchanged items.", "sys:ButtonFace", nullptr},
            {"StateCalibrated", "calibrated", "Calibrated", "Colour for calibrated items.", "DarkCyan", nullptr},
            {"StateChanged", "changed", "Changed", "Colour for changed items.", "Green", nullptr},
            {"StateCalculated", "calculated", "Calculated", "Colour for calculated items.", "DodgerBlue", nullptr},
            {"StatePasted", "pasted", "Pasted", "Colour for pasted items.", "SlateGray", nullptr},
            {"StateOptimized", "optimized", "Optimized", "Colour for optimized items.", "MediumOrchid", nullptr},
            {"StateUndone", "undone", "Undone", kUndoneText, "Orange", nullptr},
            {"StateBad", "bad", "Bad", "Colour for bad items.", "Red", nullptr},
            {"StateTextUnchanged", "text_unchanged", "Text Unchanged", "[ColourStateText mode] Colour for unchanged items.", "sys:ButtonText", nullptr},
            {"StateTextCalibrated", "text_calibrated", "Text Calibrated", "[ColourStateText mode] Colour for calibrated items.", "DarkCyan", nullptr},
            {"StateTextChanged", "text_changed", "Text Changed", "[ColourStateText mode] Colour for changed items.", "Green", nullptr},
            {"StateTextCalculated", "text_calculated", "Text Calculated", "[ColourStateText mode] Colour for calculated items.", "DodgerBlue", nullptr},
            {"StateTextPasted", "text_pasted", "Text Pasted", "[ColourStateText mode] Colour for pasted items.", "SlateGray", nullptr},
            {"StateTextOptimized", "text_optimized", "Text Optimized", "[ColourStateText mode] Colour for optimized items.", "MediumOrchid", nullptr},
            {"StateTextUndone", "text_undone", "Text Undone", "[ColourStateText mode] Colour for undone items. Not set by QVv4, but this may be present in calibrations that were edited with RIv3. Colour to display for items in the calibration that have been undone.", "Orange", nullptr},
            {"StateTextBad", "text_bad", "Text Bad", "[ColourStateText mode] Colour for bad items.", "Red", nullptr},
        }},
        {"grids", "Grids", {
            {"GridCursorColour", "cursor_colour", "Cursor", "Grid cursor colour.", "Green", nullptr},
            {"GridCursorOutlineColour", "cursor_outline", "Cursor Outline", "Grid cursor outline colour.", "Black", nullptr},
            {"GridLockColour", "lock_colour", "Lock", "Grid colour of locked cells.", "Red", nullptr},
            {"GridLineColour", "line_colour", "Line", "Grid line colour.", "Black", nullptr},
            {"GridAxisBackground", "axis_background", "Axis Background", "Grid axis background colour.", "=BaseBackground", nullptr},
            {"GridAxisText", "axis_text", "Axis Text", "Grid axis text colour.", "=BaseText", nullptr},
            {"GridAxisGaugeBackground", "axis_gauge_background", "Axis Gauge Background", "Grid axis gauge background colour.", "Black", nullptr},
            {"GridSolidBgColour", "solid_bg", "Solid Background", "Grid solid background colour.", "sys:ButtonFace", nullptr},
        }},
        {"tacho_base", "Tacho", {
            {"TachoBackground", "bg", "Background", "", "=GaugeBackground", nullptr},
            {"TachoArmature", "arm", "Armature", "", "Red", nullptr},
            {"TachoArmatureGlow", "arm_glow", "Armature Glow", "", "Black", nullptr},
            {"TachoLabel", "label", "Label", "", "=GaugeText", nullptr},
            {"TachoInnerLabel", "inner_label", "Inner Label", "", "=TachoLabel", nullptr},
            {"TachoTick", "tick", "Tick", "", "=TachoLabel", nullptr},
            {"TachoGloss", "gloss", "Gloss", "", "LightCyan", nullptr},
            {"TachoValueText", "vaue_text", "Value Text", "", "=TachoLabel", nullptr},
        }},
        {"audit", "Audit", {
            {"AuditBg", "bg", "Background", "", "sys:ControlLight", nullptr},
            {"AuditEdge", "edge", "Edge", "", "DimGray", nullptr},
            {"AuditOutput", "output", "Output", "", "MediumSeaGreen", nullptr},
            {"AuditInput", "input", "Input", "", "GoldenYellow", nullptr},
            {"AuditInOutHover", "inout_hover", "In/Out Hover", "", "White", nullptr},
            {"AuditShadow", "shadow", "Shadow", "", "Black", nullptr},
            {"AuditTitleBg", "title_bg", "Title Bg", "", "sys:AppWorkspace", nullptr},
            {"AuditNodeFill", "node_fill", "Node Fill", "", "=GaugeBackground", nullptr},
            {"AuditModuleFill", "module_fill", "Module Fill", "", "sys:ButtonFace", nullptr},
            {"AuditNodeOutline", "node_outline", "Node Outline", "", "Black", nullptr},
            {"AuditNodeText", "node_text", "Node Text", "", "White", nullptr},
            {"AuditInOutText", "inout_text", "In/Out Text", "", "White", nullptr},
            {"AuditInOutTextBg", "inout_text_bg", "In/Out Text Bg", "", "DimGray", nullptr},
        }},
    };
    return kTable;
}

// Position t names theme[t], so the order has to match the enumeration. An enumerator added
// without a name here still compiles and leaves a null pointer, which build would hand to String.
constexpr const wchar_t* kThemeNames[ColourSettings::ThemeColourCount] = {
    L"ThemeBackground", L"ThemeBackgroundAlt", L"ThemeWorkspace", L"ThemeBorder", L"ThemeBorderInactive",
    L"ThemeBorderLine", L"ThemeBorderLineInner", L"ThemeOutline", L"ThemeText", L"ThemeLine",
};

// The position is the state code that stateColourIndex returns. Joined to "State" or "StateText"
// each name must give a row of colourTable, because build fills the slots of m_state and
// m_stateText from those rows and the lookups dereference them unchecked.
constexpr const wchar_t* kStateNames[8] = {
    L"Unchanged", L"Calibrated", L"Changed", L"Calculated", L"Pasted", L"Optimized", L"Undone", L"Bad",
};

// Gives a source to follow, so the colour using it tracks the system; systemColourValue takes a
// copy of the current value instead.
IColourSource* systemColourSource(const wchar_t* name) { return systemGroup().findEntry(String(name)); }

// An unknown name yields opaque black, the value the result starts with.
ColourRgba systemColourValue(const wchar_t* name) {
    ColourRgba value = kOpaqueBlack;
    if (IColourSource* source = systemColourSource(name)) source->colour(value);
    return value;
}

// Takes 0xRRGGBB and sets full opacity; bits above the lower 24 are dropped. For example 0x252526
// becomes red 37, green 37, blue 38, alpha 255.
ColourRgba colourRgb(uint32_t v) { return ColourRgba{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255}; }

// The source goes in first because makeDefault records what the colour holds at that moment. A
// null source, such as a name that was not found, leaves the colour as it was, with neither a new
// value nor a new default.
void setColourDefault(SmartColour& colour, IColourSource* source) {
    if (!source) return;
    colour.setSource(source);
    colour.makeDefault();
}

// Same order as above, but with a fixed value: the colour then follows nothing.
void setColourDefault(SmartColour& colour, const ColourRgba& value) {
    colour.setColour(value);
    colour.makeDefault();
}

// A named colour, or "#RRGGBB".
void setNamedColourDefault(SmartColour& colour, const char* text) { setDefaultFromNamedOrHex(colour, String(text)); }

// True for texts that need other preferences, such as "=BaseText" or
// "tint:GraphBackground,GraphAxis,0.1". An empty text is fine here, as its first character is the
// terminator, and gives false.
bool isLateDefault(const char* text) { return text[0] == '=' || String(text).StartsWith(L"tint:"); }

// Compares whole names, so "StateTextPasted" does not match under the prefix "State", which would
// need "StatePasted"; under "StateText" it gives index 4. The index is written only on a match.
bool isStateEntry(const String& name, const wchar_t* prefix, int& index) {
    for (int i = 0; i < 8; ++i)
        if (name == String(prefix) + kStateNames[i]) {
            index = i;
            return true;
        }
    return false;
}

// Every state code names one of the eight colours; codes wrap at 32.
int stateColourIndex(int code) {
    // Keeps the low five bits, then sends 0 and everything from 8 to 31 to 0, the unchanged
    // colour. Code 35 becomes 3, Calculated; code 12 stays 12 and so ends at 0. The result is
    // within 0 to 7 for every input, which lets callers index the eight slots without a check.
    const int c = code & 31;
    return c >= 1 && c <= 7 ? c : 0;
}

}  // namespace

// Entry notifications during a reset or a read come as one broadcast after it.
class ColourSettings::Quiet {
public:
    // A counter rather than a flag, because guards nest: serialize holds one while resetEntries
    // opens a second, so the count goes 1, 2, 1, 0. With a flag, the end of the inner guard would
    // let notifications through for the rest of the read.
    explicit Quiet(ColourSettings& owner) : m_owner(owner) { ++m_owner.m_quiet; }
    // Also runs when an exception leaves the scope, so a failed read does not leave the object
    // silent for good.
    ~Quiet() { --m_owner.m_quiet; }

private:
    ColourSettings& m_owner;
};

// The guard covers build because colours are observed before their late defaults are set, and each
// of those settings could otherwise reach colourChanged. No broadcast follows construction.
ColourSettings::ColourSettings(bool dark) : m_dark(dark) {
    Quiet quiet(*this);
    build();
}

// Observation ends before the registrations are removed, so a change notice raised while they go
// can no longer reach colourChanged on an object being destroyed.
ColourSettings::~ColourSettings() {
    m_observed.clear();
    // The newest registrations may follow older ones: they go first.
    for (auto it = m_registered.rbegin(); it != m_registered.rend(); ++it) preferencesGroup().remove(*it);
    m_registered.clear();
}

// Must run just once per object: it appends to m_colours, the entries and m_registered, and a
// second run would register the same names again. The order of its steps matters, since "=Name"
// texts can be resolved only after the registrations, and the mode's fixed colours at the end
// replace some of the first theme values.
void ColourSettings::build() {
    // First defaults of the theme colours.
    setColourDefault(theme[ThemeBackground], systemColourSource(L"ButtonFace"));
    setColourDefault(theme[ThemeText], systemColourSource(L"ButtonText"));
    setColourDefault(theme[ThemeBorderLineInner], systemColourSource(L"ButtonFace"));
    setColourDefault(theme[ThemeOutline], systemColourSource(L"ButtonShadow"));
    // These two take a value but keep no default.
    theme[ThemeBackgroundAlt].setSource(new ColourSourceTint(0.05, systemColourSource(L"ButtonFace"), systemColourSource(L"ButtonText")));
    theme[ThemeLine].setSource(new ColourSourceTint(0.5, systemColourSource(L"ButtonFace"), systemColourSource(L"ButtonText")));
    // In dark mode the workspace and border colours set here are provisional: the end of build
    // gives both a fixed 0x1E1E1E. The inactive border and the border line keep following
    // ControlLight.
    if (m_dark) {
        for (int t : {ThemeBorder, ThemeBorderInactive, ThemeBorderLine, ThemeWorkspace})
            setColourDefault(theme[std::size_t(t)], systemColourSource(L"ControlLight"));
    } else {
        setColourDefault(theme[ThemeBorder], systemColourSource(L"ControlLight"));
        setColourDefault(theme[ThemeBorderInactive], systemColourSource(L"ButtonFace"));
        setColourDefault(theme[ThemeBorderLine], systemColourSource(L"ButtonShadow"));
        setColourDefault(theme[ThemeWorkspace], systemColourSource(L"AppWorkspace"));
    }
    // Theme colours are registered so that rows can follow them, but they are not passed to
    // addEntry. The loops over m_entries therefore pass them by: they are not reset, stored or
    // offered as properties there.
    for (int t = 0; t < ThemeColourCount; ++t) {
        auto* entry = new ColourSourcePreference(&theme[std::size_t(t)], String(kThemeNames[t]));
        preferencesGroup().add(entry);
        m_registered.push_back(entry);
    }

    // The entries with their first defaults; preference defaults wait until
    // every entry is registered.
    std::vector<std::pair<SmartColour*, const char*>> late;
    // Depends on the mode, so the generated palette entries have different defaults in dark and
    // light.
    const auto& palette = channelPalette(m_dark);
    for (const ColourCategory& category : colourTable()) {
        const String categoryId(category.id);
        const String categoryLabel = tr(category.label);
        if (categoryId == L"layers") {
            // Translated once with the placeholder still in place; each pass then puts its number
            // into a fresh copy, so a translation can place the number where its grammar needs it.
            const String label = tr("Layer %0 Default");
            const String description = tr("Default colour for layer %0.");
            for (int i = 0; i < kLayerCount; ++i) {
                const String n = String::Format(L"%d", i);
                // Layer colours are given no default at all. Numbering starts at 0 here
                // ("LayerDefault0"), while the palette below starts at 1.
                SmartColour& colour = m_colours.emplace_back();
                String l = label, d = description;
                l.Replace(L"%0", n);
                d.Replace(L"%0", n);
                addEntry(colour, String(L"LayerDefault") + n, String(L"layer_default") + n, l, d, categoryId, categoryLabel);
                observe(colour);
            }
            continue;
        }
        if (categoryId == L"palette") {
            const String description = tr("Default palette colour for graphs / charts.");
            for (int i = 0; i < kPaletteSize; ++i) {
                // Two digits counted from 1, so i = 0 gives "Palette01". These names are also the
                // archive element names, so the format has to stay stable for stored files to be
                // found.
                const String n = String::Format(L"%02d", i + 1);
                SmartColour& colour = m_colours.emplace_back();
                // Wraps round when the palette has fewer colours than kPaletteSize: with eight
                // colours, i = 9 would take index 1 again. The palette must not be empty, as its
                // size is the divisor.
                setColourDefault(colour, colourRgb(palette[std::size_t(i) % palette.size()]));
                addEntry(colour, String(L"Palette") + n, String(L"palette") + n, String(L"Palette ") + n, description,
                         categoryId, categoryLabel);
                observe(colour);
            }
            continue;
        }
        for (const ColourRow& row : category.rows) {
            // Pointers to this element are kept in the entry, in late, in the state arrays and by
            // the observer, so m_colours has to be a container whose elements stay put as it
            // grows.
            SmartColour& colour = m_colours.emplace_back();
            // MapGraphTextX, for instance, is Tomato in dark mode and Red in light, while
            // FrameCaptionText has no light text and is White in both.
            const char* text = m_dark || !row.light ? row.dark : row.light;
            const String name(row.name);
            // References are tested first, since the last branch would take "=BaseText" for a
            // colour name. A "sys:" text loses its four-character prefix, so "sys:Highlight" looks
            // up "Highlight". An empty text matches no branch and leaves the colour without a
            // default.
            if (isLateDefault(text))
                late.emplace_back(&colour, text);
            else if (String(text).StartsWith(L"sys:"))
                setColourDefault(colour, systemGroup().findEntry(String(text + 4)));
            else if (text[0])
                setNamedColourDefault(colour, text);
            // Keeps direct pointers for the state lookups, so that stateColour needs no search by
            // name. StateChanged, for example, lands in m_state[2], and StateTextChanged in
            // m_stateText[2].
            int state = 0;
            if (isStateEntry(name, L"StateText", state))
                m_stateText[std::size_t(state)] = &colour;
            else if (isStateEntry(name, L"State", state))
                m_state[std::size_t(state)] = &colour;
            // An empty description, as in the tacho and audit rows, stays empty and does not go
            // through the translator.
            addEntry(colour, name, String(row.id), tr(row.label), row.description[0] ? tr(row.description) : String(),
                     categoryId, categoryLabel);
            observe(colour);
        }
    }
    // Kept as a member because resetEntries has to treat this colour specially too. The pointer is
    // used at once, so the row must stay in colourTable under this name.
    m_tabTextInactive = findItem(String(L"FrameMdiTabsTextInactive"));
    // It has no default: its value is the live button text.
    m_tabTextInactive->setSource(systemColourSource(L"ButtonText"));

    // Registers the rows in a pass of their own; from here on preference() finds every theme
    // colour and every row, wherever it stands in the table.
    for (const Entry& entry : m_entries) {
        auto* source = new ColourSourcePreference(entry.item, entry.name);
        preferencesGroup().add(source);
        m_registered.push_back(source);
    }

    // The order within this list does not matter, because a reference binds to the registered
    // entry and not to the value it has now. "=BaseText" drops its first character and looks up
    // "BaseText"; a name that is not registered gives null, and the colour then stays without a
    // default.
    for (const auto& [colour, text] : late) {
        const String s(text);
        if (s.StartsWith(L"=")) {
            setColourDefault(*colour, preference(s.Mid(1)));
            continue;
        }
        // A tint text needs exactly two names and a number, as the pieces are taken without a
        // check. "tint:GraphBackground,GraphAxis,0.05" loses its five-character prefix and splits
        // into GraphBackground, GraphAxis and 0.05.
        StringList pieces;
        String::split(pieces, s.Mid(5), L',', false);
        auto piece = pieces.begin();
        IColourSource* a = preference(*piece++);
        IColourSource* b = preference(*piece++);
        double t = 0;
        piece->ToCDouble(&t);
        setColourDefault(*colour, new ColourSourceTint(t, a, b));
    }

    // Dark mode fixes these as values and as defaults. Replacing the workspace and border this
    // late still reaches BaseWorkspace and BaseBorder, since they follow the theme colours instead
    // of holding a copy.
    if (m_dark) {
        setColourDefault(windowFace, colourRgb(0x2D2D2D));
        setColourDefault(windowFaceText, colourRgb(0xF1F1F1));
        setColourDefault(window, colourRgb(0x252526));
        setColourDefault(windowText, colourRgb(0xF1F1F1));
        setColourDefault(windowShadow, colourRgb(0x3F3F46));
        setColourDefault(theme[ThemeWorkspace], colourRgb(0x1E1E1E));
        setColourDefault(theme[ThemeBorder], colourRgb(0x1E1E1E));
    } else {
        // Light mode copies the current system colours and records no default from them. For the
        // workspace and border this replaces just the value; the defaults made from system sources
        // earlier in build are not touched by a makeDefault here.
        windowFace.setColour(systemColourValue(L"ButtonFace"));
        windowFaceText.setColour(systemColourValue(L"ButtonText"));
        window.setColour(systemColourValue(L"Window"));
        windowText.setColour(systemColourValue(L"WindowText"));
        windowShadow.setColour(systemColourValue(L"ButtonShadow"));
        theme[ThemeWorkspace].setColour(systemColourValue(L"AppWorkspace"));
        theme[ThemeBorder].setColour(systemColourValue(L"ControlLight"));
    }

    // Code-editor colours: a window colour (by pointer), a named colour or "#".
    struct EditorColour {
        // When set, dark mode follows this colour and dark may be null; when null, dark must hold
        // a text. Light mode does not look at it.
        SmartColour* darkRef;
        const char* dark;
        const char* light;
    };
    // The position is the index into codeEditor, so rows must not be reordered or removed without
    // adapting the code that reads that array.
    const EditorColour editor[16] = {
        {&window, nullptr, "White"}, {&windowFace, nullptr, "Black"}, {&windowText, nullptr, "Black"},
        {nullptr, "MediumAquamarine", "DodgerBlue"}, {nullptr, "#D69D85", "Green"}, {nullptr, "#9CDCFE", "DarkSlateGray"},
        {nullptr, "#B5CEA8", "Orchid"}, {nullptr, "#F14C4C", "Red"}, {nullptr, "Gold", "SlateGray"},
        {nullptr, "#6A9955", "DarkGray"}, {nullptr, "#DCDCAA", "Teal"}, {nullptr, "#BEB7FF", "DarkGoldenRod"},
        {nullptr, "#8CDCFE", "Orange"}, {nullptr, "#F14C4C", "Red"}, {&windowFace, nullptr, "DarkGray"},
        {nullptr, "Gray", "Gray"},
    };
    for (std::size_t i = 0; i < 16; ++i) {
        // Element 0, for example, follows window in dark mode and is plain White in light mode.
        if (m_dark && editor[i].darkRef)
            setColourDefault(codeEditor[i], editor[i].darkRef);
        else
            setNamedColourDefault(codeEditor[i], m_dark ? editor[i].dark : editor[i].light);
    }
}

// Searches this object's own registrations, not the whole group, for an exact name. Theme colours
// come first in the list. Null means not found, which setColourDefault accepts.
IColourSource* ColourSettings::preference(const String& name) const {
    for (ColourSourcePreference* entry : m_registered)
        if (entry->entryName() == name) return entry;
    return nullptr;
}

// An unknown name is treated as a programming error and throws, so callers need no null check.
SmartColour& ColourSettings::colour(const String& name) {
    if (SmartColour* colour = findItem(name)) return *colour;
    throw InternalException(String(L"Unknown preference colour: ") + name);
}

// The cast only shares the lookup, which changes nothing; the result is const again for the
// caller.
const SmartColour& ColourSettings::colour(const String& name) const {
    return const_cast<ColourSettings*>(this)->colour(name);
}

// Build calls this for the elements of m_colours. Theme, window and code-editor colours are not
// observed themselves.
void ColourSettings::observe(SmartColour& colour) { m_observed.add(&colour); }

// Which colour changed is not passed on. A notification during a quiet phase is dropped and not
// remembered, so whoever opens a Quiet guard has to call broadcast afterwards if listeners should
// hear of it.
void ColourSettings::colourChanged(IColourSource*) {
    if (m_quiet == 0) broadcast();
}

// Does not look at m_quiet; just colourChanged does. Without a callback set, nothing happens.
void ColourSettings::broadcast() {
    if (m_broadcast) m_broadcast();
}

// Broadcasts after the inner guard has closed, and does so even when no colour differed from its
// default.
void ColourSettings::reset() {
    resetEntries();
    broadcast();
}


// Leaves the broadcast to its callers, because serialize needs the reset as a first step and must
// not announce the state in between.
void ColourSettings::resetEntries() {
    Quiet quiet(*this);
    for (const Entry& entry : m_entries) {
        SmartColour& colour = *entry.item;
        // A colour without a default goes back to unset, not to a fixed
        // black that would then be stored.
        if (colour.defaultSource() == invalidColourSource())
            colour.setSource(invalidColourSource());
        else
            colour.reset();
    }
    // This entry has no default, so the loop above has just unset it; it must be tied to the
    // button text again afterwards, as build did.
    m_tabTextInactive->setSource(systemColourSource(L"ButtonText"));
}

void ColourSettings::serialize(Archive& archive) {
    if (!archive.isLoading()) {
        for (const Entry& entry : m_entries) {
            // Leaving defaults out keeps the file small and lets a user who never changed a colour
            // pick up a new default from the table. Reading relies on it: a missing element means
            // the default.
            if (entry.item->isDefault()) continue;
            ArchiveElement element(archive, entry.name);
            if (element) entry.item->serialize(archive);
        }
        // Storing changes no colour and so sends no broadcast.
        return;
    }
    {
        // The block closes the guard before the broadcast below. If an entry throws, the guard is
        // still released but the broadcast is skipped; entries already read keep their new values
        // and the later ones stay reset.
        Quiet quiet(*this);
        // Without this, an entry missing from the archive would keep the value it had before the
        // read instead of its default.
        resetEntries();
        // An unreadable text leaves the colour unset; a circular reference
        // throws out of here and ends the read.
        for (const Entry& entry : m_entries) {
            ArchiveElement element(archive, entry.name);
            if (element) entry.item->serialize(archive);
        }
    }
    broadcast();
}

void ColourSettings::defineProperties(PropertyModel& model) {
    for (const Entry& entry : m_entries) {
        // The category is created by its first entry and found again by the rest; an entry without
        // a category label goes to the top level through a null parent.
        Property* parent = entry.categoryLabel.isEmpty() ? nullptr : model.findOrAddCategory(entry.categoryId, entry.categoryLabel);
        // The property is given the pointer to the colour itself, not a copy of its value.
        model.addProperty(RCPtr<Property>(new SmartColourProperty(entry.id, entry.label, entry.item, entry.description)), parent);
    }
}

// Packs the current value, user changes included. Code 34 becomes index 2 and gives StateChanged,
// which is Green by default.
uint32_t ColourSettings::stateColour(int code) const { return packRgba(m_state[std::size_t(stateColourIndex(code))]->value()); }

// Same mapping with the second set of colours. The sets differ by default for unchanged items: the
// button text here, the button face in stateColour.
uint32_t ColourSettings::stateTextColour(int code) const {
    return packRgba(m_stateText[std::size_t(stateColourIndex(code))]->value());
}

}  // namespace vorn
