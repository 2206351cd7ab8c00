#include "framework/core/ColourGroups.h"

#include "framework/core/Exception.h"

#include <cstring>

namespace vorn {

namespace {

struct SystemEntry {
    const wchar_t* name;
    uint32_t classic;  // 0xRRGGBB: the Windows default, used without a reader
};

// Indexed by the platform's system-colour index (wxSystemColour).
constexpr SystemEntry kSystemTable[ColourGroupSystem::kCount] = {
    {L"Scrollbar", 0xC8C8C8},
    {L"Desktop", 0x000000},
    {L"ActiveCaption", 0x99B4D1},
    {L"InactiveCaption", 0xBFCDDB},
    {L"Menu", 0xF0F0F0},
    {L"Window", 0xFFFFFF},
    {L"WindowFrame", 0x646464},
    {L"MenuText", 0x000000},
    {L"WindowText", 0x000000},
    {L"CaptionText", 0x000000},
    {L"ActiveBorder", 0xB4B4B4},
    {L"InactiveBorder", 0xF4F7FC},
    {L"AppWorkspace", 0xABABAB},
    {L"Highlight", 0x0078D7},
    {L"HighlightText", 0xFFFFFF},
    {L"ButtonFace", 0xF0F0F0},
    {L"ButtonShadow", 0xA0A0A0},
    {L"GrayText", 0x6D6D6D},
    {L"ButtonText", 0x000000},
    {L"InactiveCaptionText", 0x000000},
    {L"ButtonHighlight", 0xFFFFFF},
    {L"ControlDark", 0x696969},
    {L"ControlLight", 0xE3E3E3},
    {L"InfoText", 0x000000},
    {L"InfoBackground", 0xFFFFE1},
    {L"ListBox", 0xFFFFFF},
    {L"HotLight", 0x0066CC},
    {L"ActiveCaptionGradient", 0xB9D1EA},
    {L"InactiveCaptionGradient", 0xD7E4F2},
    {L"MenuHighlight", 0x3399FF},
    {L"MenuBar", 0xF0F0F0},
};

struct NamedEntry {
    const wchar_t* name;
    uint32_t rgb;
};

// The CSS colour keywords (DarkSeaGreen excepted) and six colours of the
// house style, in the order users see them.
constexpr NamedEntry kNamedTable[] = {
    {L"AliceBlue", 0xF0F8FF},
    {L"AntiqueWhite", 0xFAEBD7},
    {L"Aqua", 0x00FFFF},
    {L"Aquamarine", 0x7FFFD4},
    {L"Azure", 0xF0FFFF},
    {L"Beige", 0xF5F5DC},
    {L"Bisque", 0xFFE4C4},
    {L"Black", 0x000000},
    {L"BlanchedAlmond", 0xFFEBCD},
    {L"Blue", 0x0000FF},
    {L"BlueViolet", 0x8A2BE2},
    {L"Brown", 0xA52A2A},
    {L"Burlywood", 0xDEB887},
    {L"CadetBlue", 0x5F9EA0},
    {L"Chartreuse", 0x7FFF00},
    {L"Chocolate", 0xD2691E},
    {L"Coral", 0xFF7F50},
    {L"CornflowerBlue", 0x6495ED},
    {L"Cornsilk", 0xFFF8DC},
    {L"Crimson", 0xDC143C},
    {L"Cyan", 0x00FFFF},
    {L"DarkBlue", 0x00008B},
    {L"DarkCyan", 0x008B8B},
    {L"DarkGoldenRod", 0xB8860B},
    {L"DarkGray", 0xA9A9A9},
    {L"DarkGreen", 0x006400},
    {L"DarkKhaki", 0xBDB76B},
    {L"DarkMagenta", 0x8B008B},
    {L"DarkOliveGreen", 0x556B2F},
    {L"DarkOrange", 0xFF8C00},
    {L"DarkOrchid", 0x9932CC},
    {L"DarkRed", 0x8B0000},
    {L"DarkSalmon", 0xE9967A},
    {L"DarkSeaGreen", 0x8FBC8B},
    {L"DarkSlateBlue", 0x483D8B},
    {L"DarkSlateGray", 0x2F4F4F},
    {L"DarkTurquoise", 0x00CED1},
    {L"DarkViolet", 0x9400D3},
    {L"DeepPink", 0xFF1493},
    {L"DeepSkyBlue", 0x00BFFF},
    {L"DimGray", 0x696969},
    {L"DodgerBlue", 0x1E90FF},
    {L"FireBrick", 0xB22222},
    {L"FloralWhite", 0xFFFAF0},
    {L"ForestGreen", 0x228B22},
    {L"Fuchsia", 0xFF00FF},
    {L"Gainsboro", 0xDCDCDC},
    {L"Charcoal", 0x2C3B3E},
    {L"CharcoalDark", 0x161D1F},
    {L"CharcoalMediumLight", 0x4A6368},
    {L"CharcoalLight", 0x618289},
    {L"GoldenYellow", 0xFDB813},
    {L"GhostWhite", 0xF8F8FF},
    {L"Gold", 0xFFD700},
    {L"GoldenRod", 0xDAA520},
    {L"Gray", 0x808080},
    {L"Green", 0x008000},
    {L"GreenYellow", 0xADFF2F},
    {L"HoneyDew", 0xF0FFF0},
    {L"HotPink", 0xFF69B4},
    {L"IndianRed", 0xCD5C5C},
    {L"Indigo", 0x4B0082},
    {L"Ivory", 0xFFFFF0},
    {L"Khaki", 0xF0E68C},
    {L"Lavender", 0xE6E6FA},
    {L"LavenderBlush", 0xFFF0F5},
    {L"Lawngreen", 0x7CFC00},
    {L"LemonChiffon", 0xFFFACD},
    {L"LightBlue", 0xADD8E6},
    {L"LightCoral", 0xF08080},
    {L"LightCyan", 0xE0FFFF},
    {L"LightGoldenRodYellow", 0xFAFAD2},
    {L"LightGreen", 0x90EE90},
    {L"LightGray", 0xD3D3D3},
    {L"LightPink", 0xFFB6C1},
    {L"LightSalmon", 0xFFA07A},
    {L"LightSeaGreen", 0x20B2AA},
    {L"LightSkyBlue", 0x87CEFA},
    {L"LightSlateGray", 0x778899},
    {L"LightSteelBlue", 0xB0C4DE},
    {L"LightYellow", 0xFFFFE0},
    {L"Lime", 0x00FF00},
    {L"LimeGreen", 0x32CD32},
    {L"Linen", 0xFAF0E6},
    {L"Magenta", 0xFF00FF},
    {L"Maroon", 0x800000},
    {L"MediumAquamarine", 0x66CDAA},
    {L"MediumBlue", 0x0000CD},
    {L"MediumOrchid", 0xBA55D3},
    {L"MediumPurple", 0x9370DB},
    {L"MediumSeaGreen", 0x3CB371},
    {L"MediumSlateBlue", 0x7B68EE},
    {L"MediumSpringGreen", 0x00FA9A},
    {L"MediumTurquoise", 0x48D1CC},
    {L"MediumVioletRed", 0xC71585},
    {L"MidnightBlue", 0x191970},
    {L"MintCream", 0xF5FFFA},
    {L"MistyRose", 0xFFE4E1},
    {L"Moccasin", 0xFFE4B5},
    {L"NavajoWhite", 0xFFDEAD},
    {L"Navy", 0x000080},
    {L"Navyblue", 0x9FAFDF},
    {L"OldLace", 0xFDF5E6},
    {L"Olive", 0x808000},
    {L"OliveDrab", 0x6B8E23},
    {L"Orange", 0xFFA500},
    {L"OrangeRed", 0xFF4500},
    {L"Orchid", 0xDA70D6},
    {L"PaleGoldenRod", 0xEEE8AA},
    {L"PaleGreen", 0x98FB98},
    {L"PaleTurquoise", 0xAFEEEE},
    {L"PaleVioletRed", 0xDB7093},
    {L"PapayaWhip", 0xFFEFD5},
    {L"PeachPuff", 0xFFDAB9},
    {L"Peru", 0xCD853F},
    {L"Pink", 0xFFC0CB},
    {L"Plum", 0xDDA0DD},
    {L"PowderBlue", 0xB0E0E6},
    {L"Purple", 0x800080},
    {L"Red", 0xFF0000},
    {L"RosyBrown", 0xBC8F8F},
    {L"RoyalBlue", 0x4169E1},
    {L"SaddleBrown", 0x8B4513},
    {L"Salmon", 0xFA8072},
    {L"SandyBrown", 0xF4A460},
    {L"SeaGreen", 0x2E8B57},
    {L"SeaShell", 0xFFF5EE},
    {L"Sienna", 0xA0522D},
    {L"Silver", 0xC0C0C0},
    {L"SkyBlue", 0x87CEEB},
    {L"SlateBlue", 0x6A5ACD},
    {L"SlateGray", 0x708090},
    {L"Snow", 0xFFFAFA},
    {L"SpringGreen", 0x00FF7F},
    {L"SteelBlue", 0x4682B4},
    {L"Tan", 0xD2B48C},
    {L"Teal", 0x008080},
    {L"Thistle", 0xD8BFD8},
    {L"Tomato", 0xFF6347},
    {L"Turquoise", 0x40E0D0},
    {L"Violet", 0xEE82EE},
    {L"Wheat", 0xF5DEB3},
    {L"White", 0xFFFFFF},
    {L"WhiteSmoke", 0xF5F5F5},
    {L"Yellow", 0xFFFF00},
    {L"YellowGreen", 0x9ACD32},
};
static_assert(std::size(kNamedTable) == ColourGroupStatic::kCount);

constexpr ColourRgba opaque(uint32_t rgb) {
    return ColourRgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

// Names of older layouts and settings.
const wchar_t* legacyName(const String& name) {
    static constexpr const wchar_t* kLegacy[][2] = {
        {L"VornCharcoal", L"Charcoal"},
        {L"VornCharcoalDark", L"CharcoalDark"},
        {L"VornCharcoalMediumLight", L"CharcoalMediumLight"},
        {L"VornCharcoalLight", L"CharcoalLight"},
        {L"VornYellow", L"GoldenYellow"},
    };
    for (const auto& pair : kLegacy)
        if (name == pair[0]) return pair[1];
    return nullptr;
}

SystemColourReader g_reader = nullptr;

}  // namespace

// ---- ColourGroup ---------------------------------------------------------------

void ColourGroup::qualifiedName(IColourSource* entry, String& out) const {
    String name;
    if (entry) entry->name(name);
    out = m_name + String(L"/") + name;
}

int ColourGroup::indexOfColour(const ColourRgba& value) const {
    for (int i = 0; i < count(); ++i) {
        ColourRgba c = kOpaqueBlack;
        entry(i)->colour(c);
        if (c == value) return i;
    }
    return -1;
}

int ColourGroup::indexOfName(const String& name) const {
    String entryName;
    for (int i = 0; i < count(); ++i) {
        entry(i)->name(entryName);
        if (entryName.CmpNoCase(name) == 0) return i;
    }
    if (name.StartsWith(L"Vorn"))
        if (const wchar_t* modern = legacyName(name)) return indexOfName(String(modern));
    return -1;
}

IColourSource* ColourGroup::findEntry(const String& name) const {
    const int index = indexOfName(name);
    return index < 0 ? nullptr : entry(index);
}

// ---- System ---------------------------------------------------------------------

ColourGroupSystem::ColourGroupSystem() : ColourGroup(String(L"System")) {
    m_entries.reserve(kCount);
    for (int i = 0; i < kCount; ++i) m_entries.push_back(std::make_unique<ColourSourceSystem>(i, kSystemTable[i].name));
    m_connection = systemColoursChanged().connect([this] { announceChange(); }, this);
}

ColourGroupSystem::~ColourGroupSystem() = default;

IColourSource* ColourGroupSystem::entry(int index) const { return m_entries[std::size_t(index)].get(); }

ColourSourceSystem* ColourGroupSystem::systemEntry(int index) const {
    return index >= 0 && index < kCount ? m_entries[std::size_t(index)].get() : nullptr;
}

void ColourGroupSystem::announceChange() {
    for (auto& entry : m_entries) entry->announceChange();
}

// ---- Named ------------------------------------------------------------------------

ColourGroupStatic::ColourGroupStatic() : ColourGroup(String(L"Named")) {
    m_entries.reserve(kCount);
    for (const NamedEntry& e : kNamedTable) m_entries.push_back(std::make_unique<ColourSourceStatic>(opaque(e.rgb), e.name));
}

ColourGroupStatic::~ColourGroupStatic() = default;

IColourSource* ColourGroupStatic::entry(int index) const { return m_entries[std::size_t(index)].get(); }

// ---- custom groups --------------------------------------------------------------------

ColourGroupCustomBase::~ColourGroupCustomBase() {
    // Entries may follow earlier entries: the newest go first.
    while (!m_entries.empty()) m_entries.pop_back();
}

void ColourGroupCustomBase::append(ColourSourceCustomBase* entry) {
    if (!entry) throw InternalException(String("Null pointer in 'push_back()'"));
    m_entries.emplace_back(entry);
}

bool ColourGroupCustomBase::removeEntry(ColourSourceCustomBase* entry) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->get() != entry) continue;
        m_entries.erase(it);
        return true;
    }
    return false;
}

ColourSourcePreference* ColourGroupPreferences::findFollowing(IColourSource* source) const {
    for (int i = 0; i < count(); ++i)
        if (customEntry(i)->source() == source) return static_cast<ColourSourcePreference*>(customEntry(i));
    return nullptr;
}

// ---- registry ------------------------------------------------------------------------------

Signal<>& systemColoursChanged() {
    static Signal<> signal;
    return signal;
}

ColourGroupSystem& systemGroup() {
    static ColourGroupSystem group;
    return group;
}

ColourGroupStatic& namedGroup() {
    static ColourGroupStatic group;
    return group;
}

ColourGroupPreferences& preferencesGroup() {
    static ColourGroupPreferences group;
    return group;
}

int groupCount() { return 3; }

ColourGroup* group(int index) {
    switch (index) {
    case 0: return &systemGroup();
    case 1: return &namedGroup();
    case 2: return &preferencesGroup();
    default: return nullptr;
    }
}

int findGroup(const String& name) {
    for (int i = 0; i < groupCount(); ++i)
        if (group(i)->name().CmpNoCase(name) == 0) return i;
    return -1;
}

void setSystemColourReader(SystemColourReader reader) { g_reader = reader; }

ColourRgba platformSystemColour(int index) {
    if (index < 0 || index >= ColourGroupSystem::kCount) return kOpaqueBlack;
    if (g_reader) return g_reader(index);
    return opaque(kSystemTable[index].classic);
}

ColourRgba classicSystemColour(int index) {
    if (index < 0 || index >= ColourGroupSystem::kCount) return kOpaqueBlack;
    return opaque(kSystemTable[index].classic);
}

void setSystemColourOverride(int index, const ColourRgba& value) {
    if (ColourSourceSystem* entry = systemGroup().systemEntry(index)) entry->setOverride(value);
}

// ---- the application's colour table --------------------------------------------------------

void definePreference(SmartColour& colour, const String& name) {
    preferencesGroup().add(new ColourSourcePreference(&colour, name));
}

void setDefaultFromSystem(SmartColour& colour, const String& systemName) {
    IColourSource* entry = systemGroup().findEntry(systemName);
    if (!entry) return;
    colour.setSource(entry);
    colour.makeDefault();
}

void setDefaultFromNamedOrHex(SmartColour& colour, const String& text) {
    if (text.StartsWith(L"#")) {
        ColourRgba value = kOpaqueBlack;
        if (!parseHexColour(text, value)) value = kOpaqueBlack;
        colour.setColour(value);
        colour.makeDefault();
        return;
    }
    IColourSource* entry = namedGroup().findEntry(text);
    if (!entry) return;
    colour.setSource(entry);
    colour.makeDefault();
}

void setDefaultRgb(SmartColour& colour, unsigned char r, unsigned char g, unsigned char b) {
    colour.setColour(ColourRgba{r, g, b, 255});
    colour.makeDefault();
}

void setDefaultFromText(const String& text, SmartColour& colour) {
    parseSmartColour(text, colour);
    colour.makeDefault();
}

}  // namespace vorn
