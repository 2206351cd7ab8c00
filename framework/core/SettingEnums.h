#pragma once
// The enumerations of the user settings that are stored by name, with their
// name tables (value, name in declaration order, default). The combos and
// property editors of the preferences list them; the settings archive them
// by name (EnumArchive.h).
#include "framework/core/EnumPolicy.h"
#include "framework/core/String.h"

#include <initializer_list>
#include <utility>

namespace vorn {

// "tabs_save_mode2": what closing the layout does with changed tabs.
enum TabsSaveMode : int { TabsSaveAlwaysAsk = 0, TabsSaveAlwaysSave = 1, TabsSaveAlwaysDiscard = 2 };
// "range_mode": the value range a view shows.
enum RangeMode : int {
    RangeModeDefault = 0,
    RangeModePreferred = 1,
    RangeModeNone = 2,
    RangeModeAuto = 3,
    RangeModeFixed = 4,
    RangeModeUser = 5
};
// "grid_colour_mode": how grid cells are coloured.
enum ColourMode : int {
    ColourModeDefault = 0,
    ColourModeSolid = 1,
    ColourModeState = 2,
    ColourModeStateText = 3,
    ColourModeGradient = 4,
    ColourModeStateAndGradient = 5
};
// "percentage_change_mode": how a percentage change applies.
enum PercentageChangeMode : int { PercentageChangeAdditive = 0, PercentageChangeAbsolute = 1 };
// "canid_style": how CAN identifiers are shown.
enum CanIdStyle : int { CanIdStyle16And32Bit = 0, CanIdStyle11And29Bit = 1 };
// "ethernet_toaster_mode": which addresses the Ethernet search covers.
enum EthernetToasterMode : int { EthernetToasterLinkLocalOnly = 0, EthernetToasterAllAddresses = 1 };

namespace setting_enums_detail {

template <class E>
EnumTable<E> makeTable(std::initializer_list<std::pair<E, const wchar_t*>> entries, E defaultValue) {
    EnumTable<E> table;
    for (const auto& [value, name] : entries) table.add(value, String(name));
    table.setDefault(defaultValue);
    return table;
}

}  // namespace setting_enums_detail

// Each table is built once, on first use, by whichever thread asks first.
template <>
inline EnumTable<TabsSaveMode>& EnumRegistry<TabsSaveMode>::instance() {
    static EnumTable<TabsSaveMode> table = setting_enums_detail::makeTable<TabsSaveMode>(
        {{TabsSaveAlwaysAsk, L"Always Ask"}, {TabsSaveAlwaysSave, L"Always Save"},
         {TabsSaveAlwaysDiscard, L"Always Discard"}},
        TabsSaveAlwaysAsk);
    return table;
}

template <>
inline EnumTable<RangeMode>& EnumRegistry<RangeMode>::instance() {
    static EnumTable<RangeMode> table = setting_enums_detail::makeTable<RangeMode>(
        {{RangeModeDefault, L"Default"}, {RangeModeNone, L"None"}, {RangeModeAuto, L"Auto"},
         {RangeModePreferred, L"Preferred"}, {RangeModeFixed, L"Fixed"}, {RangeModeUser, L"User"}},
        RangeModeDefault);
    return table;
}

template <>
inline EnumTable<ColourMode>& EnumRegistry<ColourMode>::instance() {
    static EnumTable<ColourMode> table = setting_enums_detail::makeTable<ColourMode>(
        {{ColourModeDefault, L"Default"}, {ColourModeSolid, L"Solid"}, {ColourModeState, L"State"},
         {ColourModeStateText, L"StateText"}, {ColourModeGradient, L"Gradient"},
         {ColourModeStateAndGradient, L"State and Gradient"}},
        ColourModeDefault);
    return table;
}

template <>
inline EnumTable<PercentageChangeMode>& EnumRegistry<PercentageChangeMode>::instance() {
    static EnumTable<PercentageChangeMode> table = setting_enums_detail::makeTable<PercentageChangeMode>(
        {{PercentageChangeAdditive, L"Additive"}, {PercentageChangeAbsolute, L"Absolute"}},
        PercentageChangeAdditive);
    return table;
}

template <>
inline EnumTable<CanIdStyle>& EnumRegistry<CanIdStyle>::instance() {
    // The default is the 11/29-bit style, not the first entry.
    static EnumTable<CanIdStyle> table = setting_enums_detail::makeTable<CanIdStyle>(
        {{CanIdStyle16And32Bit, L"16/32 Bit"}, {CanIdStyle11And29Bit, L"11/29 Bit"}}, CanIdStyle11And29Bit);
    return table;
}

template <>
inline EnumTable<EthernetToasterMode>& EnumRegistry<EthernetToasterMode>::instance() {
    static EnumTable<EthernetToasterMode> table = setting_enums_detail::makeTable<EthernetToasterMode>(
        {{EthernetToasterLinkLocalOnly, L"Link Local Only"}, {EthernetToasterAllAddresses, L"All IP Addresses"}},
        EthernetToasterLinkLocalOnly);
    return table;
}

}  // namespace vorn
