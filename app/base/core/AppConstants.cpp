#include "app/base/core/AppConstants.h"

#include "framework/core/Translator.h"
#include "framework/services/system/FileVersionInfo.h"

#include <wx/bitmap.h>
#include <wx/rawbmp.h>

#include <array>
#include <limits>

namespace vorn {

namespace {

constexpr ColourRgba rgb(uint32_t value) {
    return colourFromBytes({uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

struct Texts {
    String displayName = String("Calvix");
    String folderName = String("Calvix");
    String maker = String("Zol");
    std::array<String, kTraceDirectionCount> directions = {String("TX"),  String("RX"),  String("ERR"),
                                                           String("ERX"), String("ETX"), String()};
    String pictureExtension = String("png");
    String pictureFilter = String(
        "All Image Files|*.svg;*.png;*.jpg;*.jpeg;*.gif;*.bmp|Scalable Vector Graphics (SVG) Files (*.svg)|*.svg|"
        "BMP Files (*.bmp)|*.bmp|GIF Files (*.gif)|*.gif|JPEG Files (*.jpg)|*.jpg;*.jpeg|PNG Files (*.png)|*.png");
    String multi = tr("{multi}");
    String greater = String("+"), less = String("-"), higher = String("h"), equal = String("=");
    std::vector<UnitFactor> flow = {{String("cc/min"), 1.0},
                                    {String("fl. oz/min"), 0.03381402},
                                    {String("lb/h"), 0.095238}};
    std::vector<UnitFactor> pressure = {
        {String("bar"), 1.0}, {String("psi"), 14.50377}, {String("lb/ft2"), 2088.543}, {String("kPa"), 100.0}};
};

const Texts& texts() {
    static const Texts t;
    return t;
}

// Built with the other start-up statics, before a translation is installed.
[[maybe_unused]] const Texts& g_texts = texts();

}  // namespace

const ColourRgba kTraceColours[kTraceColourCount] = {
    rgb(0x1E90FF), rgb(0xB22222), rgb(0x228B22), rgb(0xB8860B), rgb(0x696969), rgb(0x008080), rgb(0x6495ED),
    rgb(0x32CD32), rgb(0xD8BFD8), rgb(0xDEB887), rgb(0xFF4500), rgb(0x191970), rgb(0x87CEFA), rgb(0xFF69B4),
    rgb(0xA52A2A), rgb(0x5F9EA0), rgb(0xDC143C), rgb(0x556B2F), rgb(0x8FBC8B), rgb(0x00CED1), rgb(0xDAA520),
    rgb(0xC71585), rgb(0xCD5C5C), rgb(0x6B8E23), rgb(0x8B4513), rgb(0xBC8F8F)};

ColourRgba proposeTraceColour(const std::vector<ColourRgba>& existingChannels) {
    std::size_t best = 0;
    std::size_t bestCount = std::numeric_limits<std::size_t>::max();
    for (std::size_t i = 0; i < kTraceColourCount; ++i) {
        std::size_t count = 0;
        for (const ColourRgba& c : existingChannels)
            if (c == kTraceColours[i]) ++count;
        if (count < bestCount) {
            best = i;
            bestCount = count;
        }
    }
    return kTraceColours[best];
}

const String& appVersionText() {
    static const String text = FileVersionInfoHolder().info().versionText();
    return text;
}
const String& appDisplayName() { return texts().displayName; }
const String& appFolderName() { return texts().folderName; }
const String& makerShortName() { return texts().maker; }

const String& traceDirectionLabel(std::size_t kind) {
    const auto& labels = texts().directions;
    return labels[kind < labels.size() ? kind : labels.size() - 1];
}

const String& pictureDefaultExtension() { return texts().pictureExtension; }
const String& pictureFileFilter() { return texts().pictureFilter; }
const String& multipleValuesText() { return texts().multi; }

const String& differenceMark(char which) {
    const Texts& t = texts();
    switch (which) {
    case '+': return t.greater;
    case '-': return t.less;
    case 'h': return t.higher;
    default: return t.equal;
    }
}

const std::vector<UnitFactor>& injectorFlowUnits() { return texts().flow; }
const std::vector<UnitFactor>& fuelPressureUnits() { return texts().pressure; }

double convertUnit(double figure, const UnitFactor& from, const UnitFactor& to) {
    if (&from == &to || (from.name == to.name && from.factor == to.factor)) return figure;
    return figure * to.factor / from.factor;
}

const wxBitmap& blankActionBitmap() {
    static const wxBitmap bitmap = [] {
        wxBitmap b(16, 16, 32);
        b.UseAlpha();
        wxAlphaPixelData data(b);
        if (data) {
            wxAlphaPixelData::Iterator p(data);
            for (int y = 0; y < 16; ++y) {
                wxAlphaPixelData::Iterator row = p;
                for (int x = 0; x < 16; ++x, ++p) {
                    p.Red() = p.Green() = p.Blue() = 0;
                    p.Alpha() = 0;
                }
                p = row;
                p.OffsetY(data, 1);
            }
        }
        return b;
    }();
    return bitmap;
}

}  // namespace vorn
