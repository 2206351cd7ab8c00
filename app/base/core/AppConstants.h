#pragma once
// The constants the program reads from start to exit: the shared colour
// palette, the trace colour cycle of new scope channels, the identity texts,
// fixed texts of several windows and the unit tables of the injector-resize
// tool. All of them are built during static initialisation, before the
// application object exists, and never change afterwards.

#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

class wxBitmap;

namespace vorn {

// A colour from up to four bytes taken in the order red, green, blue,
// alpha over opaque black: three bytes give an opaque colour. Bytes past
// the fourth are ignored.
constexpr ColourRgba colourFromBytes(std::initializer_list<uint8_t> bytes) {
    uint8_t b[4] = {0, 0, 0, 255};
    std::size_t i = 0;
    for (uint8_t byte : bytes)
        if (i < 4) b[i++] = byte;
    return ColourRgba{b[0], b[1], b[2], b[3]};
}

namespace palette {
inline constexpr ColourRgba Black = colourFromBytes({0, 0, 0});
inline constexpr ColourRgba White = colourFromBytes({255, 255, 255});
inline constexpr ColourRgba Teal = colourFromBytes({0, 128, 128});
inline constexpr ColourRgba Cyan = colourFromBytes({0, 255, 255});
inline constexpr ColourRgba Red = colourFromBytes({255, 0, 0});
inline constexpr ColourRgba PureOrange = colourFromBytes({255, 127, 0});
inline constexpr ColourRgba Yellow = colourFromBytes({255, 255, 0});
inline constexpr ColourRgba Blue = colourFromBytes({0, 0, 255});
inline constexpr ColourRgba Green = colourFromBytes({0, 128, 0});
inline constexpr ColourRgba Lime = colourFromBytes({0, 255, 0});
inline constexpr ColourRgba Silver = colourFromBytes({192, 192, 192});
inline constexpr ColourRgba Magenta = colourFromBytes({255, 0, 255});
inline constexpr ColourRgba CharcoalDark = colourFromBytes({22, 29, 31});
inline constexpr ColourRgba GoldenYellow = colourFromBytes({253, 184, 19});
inline constexpr ColourRgba DodgerBlue = colourFromBytes({30, 144, 255});
inline constexpr ColourRgba DimGrey = colourFromBytes({105, 105, 105});
}  // namespace palette

// The 26 colours offered in turn to new scope channels.
inline constexpr std::size_t kTraceColourCount = 26;
extern const ColourRgba kTraceColours[kTraceColourCount];
// The colour for a new channel: the cycle's entry that the fewest existing
// channels use exactly, the earliest of several such entries.
ColourRgba proposeTraceColour(const std::vector<ColourRgba>& existingChannels);

// Identity texts.
// The running program's file version from its version block, "4.5.27.6042"
// ("0.0.0.0" for a program built without one).
const String& appVersionText();
const String& appDisplayName();      // "Calvix", in texts that name the program
const String& appFolderName();       // "Calvix", in folder names
const String& makerShortName();      // "Zol"

// Fixed texts.
// The direction column of the comms monitor, by direction kind: "TX", "RX",
// "ERR", "ERX", "ETX" and the empty label.
inline constexpr std::size_t kTraceDirectionCount = 6;
const String& traceDirectionLabel(std::size_t kind);
// The picture chooser of the bitmap view: its default extension and its
// file-type filter.
const String& pictureDefaultExtension();
const String& pictureFileFilter();
// What the grid editors show for a field whose selected items disagree.
// Passed through the translation hook before any translation exists, so it
// is always shown as written.
const String& multipleValuesText();
// The marks of value-difference texts: greater, less, higher-order and equal.
const String& differenceMark(char which);

// A unit of the injector-resize tool: the amount in this unit that equals
// one of its table's first unit.
struct UnitFactor {
    String name;
    double factor;
};
const std::vector<UnitFactor>& injectorFlowUnits();
const std::vector<UnitFactor>& fuelPressureUnits();
// The figure in from's unit expressed in to's; the same row leaves it as it
// is, with no rounding through the factor.
double convertUnit(double figure, const UnitFactor& from, const UnitFactor& to);

// The picture of actions that have none: 16 x 16, alpha channel, fully
// transparent. Made on first use on the GUI thread.
const wxBitmap& blankActionBitmap();

}  // namespace vorn
